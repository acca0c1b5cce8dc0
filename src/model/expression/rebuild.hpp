#pragma once

#include <span>
#include <variant>
#include <vector>

#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/visit.hpp"

namespace vn {

// One child of a node as a rebuild takes it: an expression, or a reduction's condition.
using Child = std::variant<Expression, Condition>;

namespace rebuild_detail {

inline const Expression& expression_at(std::span<const Child> c, size_t k) {
  return std::get<Expression>(c[k]);
}

inline std::vector<Expression> expressions_from(std::span<const Child> c, size_t first) {
  std::vector<Expression> items;
  items.reserve(c.size() - first);
  for (size_t k = first; k < c.size(); ++k) items.push_back(expression_at(c, k));
  return items;
}

// A node of the record's kind and sub-kind over `c`, its children in the order of
// for_each_child, built unchecked and without user texts. One per kind: a kind added to the
// list without one here does not compile wherever a rebuild visits it.
inline Expression remade(const NumberLit& n, std::span<const Child>) { return expression_of(n); }
inline Expression remade(const Placeholder& p, std::span<const Child>) {
  return make_expression<Placeholder>(p.name, p.ndim, OptText{}, OptText{});
}
inline Expression remade(const Element& e, std::span<const Child> c) {
  BelongTo set = c.size() == 2 ? BelongTo(Range{expression_at(c, 0), expression_at(c, 1)})
                               : BelongTo(expression_at(c, 0));
  return make_expression<Element>(std::move(set), e.name, e.ndim, OptText{}, OptText{});
}
inline Expression remade(const DecisionVar& v, std::span<const Child> c) {
  const size_t axes = v.shape.size();
  std::vector<Expression> shape;
  shape.reserve(axes);
  for (size_t k = 0; k < axes; ++k) shape.push_back(expression_at(c, k));
  return make_expression<DecisionVar>(expression_at(c, axes), expression_at(c, axes + 1), v.name,
                                      std::move(shape), OptText{}, OptText{}, v.kind);
}
inline Expression remade(const Subscript& s, std::span<const Child> c) {
  return make_expression<Subscript>(expression_at(c, 0), expressions_from(c, 1), s.ndim);
}
inline Expression remade(const ArrayLength& a, std::span<const Child> c) {
  return make_expression<ArrayLength>(expression_at(c, 0), a.axis, OptText{}, OptText{});
}
inline Expression remade(const UnaryOp& op, std::span<const Child> c) {
  return make_expression<UnaryOp>(expression_at(c, 0), OptText{}, op.kind);
}
inline Expression remade(const BinaryOp& op, std::span<const Child> c) {
  return make_expression<BinaryOp>(expression_at(c, 0), expression_at(c, 1), OptText{}, op.kind);
}
inline Expression remade(const CommutativeOp& op, std::span<const Child> c) {
  return make_commutative(expressions_from(c, 0), op.kind);
}
inline Expression remade(const ReductionOp& op, std::span<const Child> c) {
  const bool conditioned = c.size() == 3;
  return make_expression<ReductionOp>(expression_at(c, 0),
                                      conditioned ? std::get<Condition>(c[1]) : Condition(),
                                      expression_at(c, conditioned ? 2 : 1), OptText{}, op.kind);
}
inline Condition remade(const ComparisonOp& op, std::span<const Child> c) {
  return make_condition<ComparisonOp>(expression_at(c, 0), expression_at(c, 1), OptText{}, op.kind);
}
inline Condition remade(const LogicalOp& op, std::span<const Child> c) {
  std::vector<Condition> terms;
  terms.reserve(c.size());
  for (const Child& term : c) terms.push_back(std::get<Condition>(term));
  return make_condition<LogicalOp>(std::move(terms), OptText{}, op.kind);
}

}  // namespace rebuild_detail

// The node with each child replaced by `map(child)`, children in the order of for_each_child
// (`map` gives an Expression for an expression and a Condition for a condition). When every
// child maps to itself the node itself is the answer, so unchanged subtrees stay shared and a
// pass that changes nothing allocates nothing; `fresh` asks for a new node even then (one that
// drops the user texts). A new node has the record's kind and sub-kind, is built unchecked and
// carries no user texts: the pass checks what its kind needs of the new children.
template <class Handle, class Record, class Map>
Handle rebuild(const Handle& node, const Record& record, Map&& map, bool fresh = false) {
  std::vector<Child> children;
  bool kept = true;
  for_each_child(record, [&](const auto& child) {
    auto mapped = map(child);
    kept = kept && mapped.node() == child.node();
    children.emplace_back(std::move(mapped));
  });
  if (kept && !fresh) return node;
  return Handle(rebuild_detail::remade(record, children));
}

}  // namespace vn
