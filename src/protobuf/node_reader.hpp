#pragma once

#include <limits>
#include <vector>

#include "model/expression/expression.hpp"
#include "protobuf/fidelity.hpp"
#include "protobuf/messages.hpp"

namespace vn {

// How many nodes the trees of one buffer may hold once every shared node is counted at each of
// its references. Nodes are rebuilt once per table entry and shared, so memory never grows with
// the expansion, but every later walk of a tree (printing, comparing, the checks of constraints
// and problems) goes through it node by node: a table of 65 entries, each referring twice to the
// one before, describes 2^64 nodes. About 67 million nodes is far beyond what any model built
// through the API holds (it would take minutes and gigabytes to build), so any table the writer
// writes fits.
inline constexpr uint64_t kMaxExpandedNodes = uint64_t{1} << 26;

// What is left of the budget of one buffer.
struct ExpansionBudget {
  uint64_t left = kMaxExpandedNodes;
};

// Rebuilds the trees of one node table (of an Expr or a ForallList). Each entry is rebuilt at
// most once per role (arithmetic or condition) and shared by every reference; the walk keeps its
// own stack, so a chain of any depth costs no C stack. Errors come in the order in which a
// depth-first rebuild from the root would meet them.
class NodeReader {
 public:
  NodeReader(const message::NodeTable& table, ExpansionBudget& budget, Fidelity fidelity);

  // The tree or condition at `id`, which the caller has checked against the table's size. The
  // tree's expanded size is charged to the budget before anything is built.
  Expression arithmetic(uint64_t id);
  Condition condition(uint64_t id);
  // The Index rule: an element with its optional condition.
  std::pair<Expression, Condition> index(const message::Index& index);

  // Charges the expanded size of the tree at `id` to the budget, once; the rebuilds above do so
  // themselves.
  void charge(uint64_t id);

  size_t size() const { return nodes_.size(); }

 private:
  enum class Role : uint8_t { Arithmetic, Condition };
  void rebuild(uint64_t id, Role role);
  struct Slot;
  Slot slot(uint64_t id, Role role, size_t k) const;
  void check_node(uint64_t id, Role role) const;
  void check_child(const Slot& slot, uint64_t parent) const;
  struct Texts;
  Texts texts_of(const message::ExprNode& node) const;
  Expression build_arithmetic(uint64_t id) const;
  Expression build_arithmetic(const message::ExprNode& node, const Texts& texts) const;
  Condition build_condition(uint64_t id) const;
  const Expression& built(uint64_t id) const { return arithmetic_[id]; }

  const message::NodeTable& table_;
  const std::vector<message::ExprNode>& nodes_;
  ExpansionBudget& budget_;
  Fidelity fidelity_;
  std::vector<uint64_t> expanded_;  // expanded sizes, computed on first use
  uint64_t charged_ = std::numeric_limits<uint64_t>::max();  // the root charged last
  std::vector<Expression> arithmetic_;
  std::vector<Condition> conditions_;
};

}  // namespace vn
