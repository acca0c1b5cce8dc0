#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "model/problem/problem.hpp"

namespace vn {

// A problem lowered, with its data at hand, to flat arrays that its expansion reads without
// touching a tree: each node once (shared subtrees stay shared), children by position, names
// resolved to ids. Lowering reads the trees, which only the thread holding the model may do;
// the program is the expansion's own, so the expansion may run beside other threads.

enum class Op : uint8_t {
  Number,       // `value`
  Data,         // a placeholder's whole array: `id` indexes Program::arrays
  Element,      // the value of the element `id`
  Variable,     // the decision variable `id`, whole
  Entry,        // a subscript: child 0 the subscripted, then the indices
  Length,       // the length of child 0 along `axis`
  Unary,        // `kind` is a UnaryKind
  Binary,       // `kind` is a BinaryKind: children left, right
  Commutative,  // `kind` is a CommutativeKind
  Reduction,    // `kind` is a ReductionKind; `id` indexes Program::reductions
  Comparison,   // `kind` is a ComparisonKind: children left, right
  Logical,      // `kind` is a LogicalKind
};

using ProgramNodeId = uint32_t;
inline constexpr ProgramNodeId kNoNode = UINT32_MAX;

struct ProgramNode {
  Op op;
  uint8_t kind = 0;
  bool has_variable = false;  // a decision variable lies below
  uint32_t id = 0;
  uint32_t first_child = 0;  // into Program::children
  uint32_t child_count = 0;
  double value = 0;
  uint64_t axis = 0;
  const Node* source = nullptr;  // the tree node, for the texts of errors only
};

// What an element runs over: [start, end), or the rows of an array.
struct ProgramDomain {
  bool is_range = false;
  ProgramNodeId start = kNoNode;  // of a range
  ProgramNodeId end = kNoNode;
  ProgramNodeId array = kNoNode;  // otherwise
};

// An element bound by a sum, a product or a forall list, with what restricts it.
struct ProgramBinding {
  uint32_t element = 0;
  ProgramDomain domain;
  ProgramNodeId condition = kNoNode;
};

struct ProgramReduction {
  ProgramBinding binding;
  ProgramNodeId body = kNoNode;
};

struct ProgramVariable {
  std::string name;
  DecisionVarKind kind = DecisionVarKind::Binary;
  std::vector<ProgramNodeId> shape;
  ProgramNodeId lower = kNoNode;  // a number, or an array of the variable's shape
  ProgramNodeId upper = kNoNode;
  bool lower_is_array = false;
  bool upper_is_array = false;
  const DecisionVar* source = nullptr;
};

struct ProgramArray {
  std::string name;
  const InstanceArray* data = nullptr;
};

// A constraint (left - right, compared by `sense`) or a penalty term (left alone).
struct ProgramPart {
  std::string name;
  ConstraintSense sense = ConstraintSense::Equal;
  std::vector<ProgramBinding> forall;
  ProgramNodeId left = kNoNode;
  ProgramNodeId right = kNoNode;
};

struct Program {
  ProblemSense sense = ProblemSense::Minimize;
  std::vector<ProgramNode> nodes;
  std::vector<ProgramNodeId> children;
  std::vector<ProgramReduction> reductions;
  std::vector<std::string> elements;       // names, by element id
  std::vector<ProgramVariable> variables;  // in name order
  std::vector<ProgramArray> arrays;
  ProgramNodeId objective = kNoNode;
  std::vector<ProgramPart> constraints;  // in name order
  std::vector<ProgramPart> penalties;    // in name order

  const ProgramNode& operator[](ProgramNodeId id) const { return nodes[id]; }
  ProgramNodeId child(const ProgramNode& node, uint32_t k) const {
    return children[node.first_child + k];
  }
};

// Lowers a problem whose data has passed the structural check (every placeholder present with
// its dimensionality). Must run on the thread that holds the model.
Program lower(const Problem& problem, const ProblemSymbols& symbols, const InstanceData& data);

}  // namespace vn
