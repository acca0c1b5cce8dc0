#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instance/buffer.hpp"
#include "model/constraint/constraint.hpp"
#include "model/expression/sub_kinds.hpp"
#include "model/problem/problem.hpp"
#include "sample_set/evaluation.hpp"

namespace vn {

// A problem expanded with its data: every decision variable's entries numbered as columns,
// every part a polynomial in the columns with its numbers filled in, laid out in flat arrays as
// solvers take them. Names appear only where a user reads them; inside, everything is an id.

using ColumnId = int32_t;

// A factor of a monomial: a column (>= 0), or the value of a function node of the instance's
// `nodes` (node n is the factor -1 - n), for the parts that are no polynomial.
using FactorId = int32_t;
inline bool is_node_factor(FactorId f) { return f < 0; }
inline uint32_t node_of(FactorId f) { return static_cast<uint32_t>(-1 - f); }
inline FactorId factor_of_node(uint32_t n) { return -1 - static_cast<FactorId>(n); }

// One decision variable: its entries are the columns first_column + row-major position.
struct InstanceVariable {
  std::string name;
  DecisionVarKind kind;
  std::vector<uint64_t> shape;
  uint64_t first_column = 0;
  uint64_t size = 0;
  friend bool operator==(const InstanceVariable&, const InstanceVariable&) = default;
};

// Monomials with their coefficients: monomial k is coefficients[k] times the product of
// factors[start[k]] .. factors[start[k + 1] - 1], sorted, a factor repeated for its power.
struct Monomials {
  std::vector<uint64_t> start{0};
  std::vector<FactorId> factors;
  std::vector<double> coefficients;
  size_t size() const { return coefficients.size(); }
  friend bool operator==(const Monomials&, const Monomials&) = default;
};

// The functions a part may apply to decision variables beyond a polynomial: a node stands for
// the function of its arguments, each argument a polynomial in columns and earlier nodes.
// `Product` is a product too large to expand, kept as the product of its arguments.
enum class NodeFunction : uint8_t {
  Abs,
  Ceil,
  Floor,
  Ln,
  Log10,
  Log2,
  Pow,
  Mod,
  Min,
  Max,
  Product
};
inline constexpr size_t kNodeFunctionCount = 11;

struct FunctionNodes {
  std::vector<NodeFunction> function;
  std::vector<uint64_t> first_argument{0};  // node n's arguments: [first_argument[n], ..[n + 1])
  std::vector<double> argument_constant;    // each argument's constant term
  std::vector<uint64_t> first_term{0};      // argument a's monomials: [first_term[a], ..[a + 1])
  Monomials terms;
  size_t size() const { return function.size(); }
  friend bool operator==(const FunctionNodes&, const FunctionNodes&) = default;
};

// Terms of degree two: coefficient times column a times column b, a <= b.
struct QuadraticTerms {
  std::vector<ColumnId> a;
  std::vector<ColumnId> b;
  std::vector<double> coefficients;
  size_t size() const { return coefficients.size(); }
  friend bool operator==(const QuadraticTerms&, const QuadraticTerms&) = default;
};

// The objective: a constant, a cost per column, and the terms of higher degree. `nonlinear`
// holds the monomials that have a function node among their factors.
struct InstanceObjective {
  double constant = 0;
  Buffer<double> linear;     // one per column
  QuadraticTerms quadratic;  // each pair once
  Monomials higher;          // degree three and more, in columns only
  Monomials nonlinear;
  friend bool operator==(const InstanceObjective&, const InstanceObjective&) = default;
};

// A constraint or a penalty term, one row per index tuple of its forall list. Each row's value
// is constant[r] + its linear, quadratic, higher and nonlinear terms; for a constraint that
// value is left - right, compared with 0 by `sense`.
struct InstancePart {
  std::string name;
  ConstraintSense sense = ConstraintSense::Equal;  // of a constraint
  uint64_t rows = 0;
  std::vector<std::string> elements;  // of the forall list, in order
  IndexTable forall;                  // rows x elements: each element's value, or its position
  Buffer<double> constant;
  // The linear terms, row by row (compressed sparse rows), each column once in a row.
  Buffer<uint64_t> row_start{0};
  Buffer<ColumnId> columns;
  Buffer<double> coefficients;
  // Terms of higher degree with their rows, grouped by row in order.
  std::vector<uint64_t> quadratic_rows;
  QuadraticTerms quadratic;
  std::vector<uint64_t> higher_rows;
  Monomials higher;
  std::vector<uint64_t> nonlinear_rows;
  Monomials nonlinear;
  friend bool operator==(const InstancePart&, const InstancePart&) = default;
};

struct Instance {
  ProblemSense sense = ProblemSense::Minimize;
  std::vector<InstanceVariable> variables;  // in name order, their columns one after another
  Buffer<double> lower;                     // one bound per column
  Buffer<double> upper;
  InstanceObjective objective;
  std::vector<InstancePart> constraints;  // in name order
  std::vector<InstancePart> penalties;    // in name order
  FunctionNodes nodes;
  uint64_t columns() const { return lower.size(); }
  friend bool operator==(const Instance&, const Instance&) = default;
};

}  // namespace vn
