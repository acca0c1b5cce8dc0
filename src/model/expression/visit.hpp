#pragma once

#include <utility>
#include <variant>

#include "model/depth_guard.hpp"
#include "model/expression/expression.hpp"

namespace vn {

// Lambdas joined into one overloaded callable, for visit.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Calls `f` with the concrete record of an expression node. The dispatch is generated from the
// kind list: `f` must take every record, so a kind it forgets is a compile error.
template <class F>
decltype(auto) visit_expression_node(const Node& node, F&& f) {
  switch (node.node_kind()) {
#define VN_CASE(Kind)  \
  case NodeKind::Kind: \
    return f(static_cast<const Kind&>(node));
    VN_FOR_EACH_EXPRESSION_KIND(VN_CASE)
#undef VN_CASE
#define VN_NOT_AN_EXPRESSION(Kind) case NodeKind::Kind:
    VN_FOR_EACH_CONDITION_KIND(VN_NOT_AN_EXPRESSION)
    VN_NOT_AN_EXPRESSION(TermBuffer)
#undef VN_NOT_AN_EXPRESSION
    break;
  }
  __builtin_unreachable();  // only expression nodes are given
}

template <class F>
decltype(auto) visit(const Expression& e, F&& f) {
  return visit_expression_node(*e.node(), std::forward<F>(f));
}

template <class F>
decltype(auto) visit(const Condition& c, F&& f) {
  switch (c.kind()) {
#define VN_CASE(Kind)  \
  case NodeKind::Kind: \
    return f(c.as<Kind>());
    VN_FOR_EACH_CONDITION_KIND(VN_CASE)
#undef VN_CASE
#define VN_NOT_A_CONDITION(Kind) case NodeKind::Kind:
    VN_FOR_EACH_EXPRESSION_KIND(VN_NOT_A_CONDITION)
    VN_NOT_A_CONDITION(TermBuffer)
#undef VN_NOT_A_CONDITION
    break;
  }
  __builtin_unreachable();  // a Condition holds a condition kind by construction
}

// The children of each kind, in the one order every pass sees them: a range's start then end;
// a decision variable's shape, then lower, then upper bound; the subscripted object, then the
// subscripts; a reduction's index element, then its condition (when it has one), then its
// operand; terms in order. `f` is called with each child, an Expression or a Condition.
template <class F>
void for_each_child(const NumberLit&, F&&) {}

template <class F>
void for_each_child(const Placeholder&, F&&) {}

template <class F>
void for_each_child(const Range& range, F&& f) {
  f(range.start);
  f(range.end);
}

template <class F>
void for_each_child(const Element& element, F&& f) {
  if (const Range* range = std::get_if<Range>(&element.belong_to)) {
    for_each_child(*range, f);
  } else {
    f(std::get<Expression>(element.belong_to));
  }
}

template <class F>
void for_each_child(const DecisionVar& variable, F&& f) {
  for (const Expression& axis : variable.shape) f(axis);
  f(variable.lower_bound);
  f(variable.upper_bound);
}

template <class F>
void for_each_child(const Subscript& subscript, F&& f) {
  f(subscript.variable);
  for (const Expression& index : subscript.subscripts) f(index);
}

template <class F>
void for_each_child(const ArrayLength& length, F&& f) {
  f(length.array);
}

template <class F>
void for_each_child(const UnaryOp& op, F&& f) {
  f(op.operand);
}

template <class F>
void for_each_child(const BinaryOp& op, F&& f) {
  f(op.left);
  f(op.right);
}

template <class F>
void for_each_child(const CommutativeOp& op, F&& f) {
  for (const Expression& term : op.terms()) f(term);
}

template <class F>
void for_each_child(const ReductionOp& op, F&& f) {
  f(op.index);
  if (op.condition) f(op.condition);
  f(op.operand);
}

template <class F>
void for_each_child(const ComparisonOp& op, F&& f) {
  f(op.left);
  f(op.right);
}

template <class F>
void for_each_child(const LogicalOp& op, F&& f) {
  for (const Condition& term : op.terms) f(term);
}

// Which kinds a pass answers for: some (the others fall back to walking their children), or
// every kind itself, for passes whose answer depends on what each kind is (its degree, what it
// binds, which of its children count): such a pass has no fallback, so a kind added to the list
// and left unhandled there does not compile.
enum class Answers { SomeKinds, EveryKind };

// The base of a pass over a tree. `walk` dispatches a node to the derived pass's `on` for its
// record. A pass over some kinds brings in the fallback `on` below with `using Walker::on;`, which
// walks the children of the kinds it does not name. Every walk goes through the depth guard,
// once, here.
template <class Pass, Answers kAnswers = Answers::SomeKinds>
class Walker {
 public:
  void walk(const Expression& e) {
    DepthGuard guard;
    visit(e, [this](const auto& record) { pass().on(record); });
  }
  void walk(const Condition& c) {
    DepthGuard guard;
    visit(c, [this](const auto& record) { pass().on(record); });
  }

  template <class Record>
  requires(kAnswers == Answers::SomeKinds) void on(const Record& record) { walk_children(record); }

 protected:
  template <class Record>
  void walk_children(const Record& record) {
    for_each_child(record, [this](const auto& child) { pass().walk(child); });
  }

 private:
  Pass& pass() { return static_cast<Pass&>(*this); }
};

}  // namespace vn
