#include "model/expression/same.hpp"

#include "model/expression/visit.hpp"

namespace vn {

namespace {

bool same_lists(std::span<const Expression> a, std::span<const Expression> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!is_same(a[i], b[i])) return false;
  }
  return true;
}

bool same_terms(const CommutativeOp& a, const CommutativeOp& b) {
  if (a.terms().size() != b.terms().size()) return false;
  auto other = b.terms().begin();
  for (const Expression& term : a.terms()) {
    if (!is_same(term, *other++)) return false;
  }
  return true;
}

bool same_sets(const BelongTo& a, const BelongTo& b) {
  if (a.index() != b.index()) return false;
  if (const Range* range = std::get_if<Range>(&a)) return is_same(*range, std::get<Range>(b));
  return is_same(std::get<Expression>(a), std::get<Expression>(b));
}

bool same_optional_conditions(const Condition& a, const Condition& b) {
  if (!a || !b) return !a && !b;
  return is_same(a, b);
}

// One comparison per record: every field but `latex` and `description`.
bool same_records(const NumberLit& x, const NumberLit& y) {
  return numerically_equal(x.value, y.value);
}
bool same_records(const Placeholder& x, const Placeholder& y) {
  return x.name == y.name && x.ndim == y.ndim;
}
bool same_records(const Element& x, const Element& y) {
  return x.name == y.name && x.ndim == y.ndim && same_sets(x.belong_to, y.belong_to);
}
bool same_records(const DecisionVar& x, const DecisionVar& y) {
  return x.kind == y.kind && x.name == y.name && same_lists(x.shape, y.shape) &&
         is_same(x.lower_bound, y.lower_bound) && is_same(x.upper_bound, y.upper_bound);
}
bool same_records(const Subscript& x, const Subscript& y) {
  return x.ndim == y.ndim && is_same(x.variable, y.variable) &&
         same_lists(x.subscripts, y.subscripts);
}
bool same_records(const ArrayLength& x, const ArrayLength& y) {
  return x.axis == y.axis && is_same(x.array, y.array);
}
bool same_records(const UnaryOp& x, const UnaryOp& y) {
  return x.kind == y.kind && is_same(x.operand, y.operand);
}
bool same_records(const BinaryOp& x, const BinaryOp& y) {
  return x.kind == y.kind && is_same(x.left, y.left) && is_same(x.right, y.right);
}
bool same_records(const CommutativeOp& x, const CommutativeOp& y) {
  return x.kind == y.kind && same_terms(x, y);
}
bool same_records(const ReductionOp& x, const ReductionOp& y) {
  return x.kind == y.kind && is_same(x.index, y.index) &&
         same_optional_conditions(x.condition, y.condition) && is_same(x.operand, y.operand);
}
bool same_records(const ComparisonOp& x, const ComparisonOp& y) {
  return x.kind == y.kind && is_same(x.left, y.left) && is_same(x.right, y.right);
}
bool same_records(const LogicalOp& x, const LogicalOp& y) {
  if (x.kind != y.kind || x.terms.size() != y.terms.size()) return false;
  for (size_t i = 0; i < x.terms.size(); ++i) {
    if (!is_same(x.terms[i], y.terms[i])) return false;
  }
  return true;
}

// Both handles hold the same kind.
template <class Handle>
bool same_nodes(const Handle& a, const Handle& b) {
  DepthGuard guard;
  return visit(
      a, [&]<class Record>(const Record& x) { return same_records(x, b.template as<Record>()); });
}

}  // namespace

bool is_same(const Range& a, const Range& b) {
  return is_same(a.start, b.start) && is_same(a.end, b.end);
}

bool is_same(const Expression& a, const Expression& b) {
  if (a.kind() != b.kind()) return false;
  // A shared subtree is the same as itself, which keeps comparisons of rebuilt trees cheap; a
  // bare NaN literal still differs from itself.
  if (a.node() == b.node() && a.kind() != NodeKind::NumberLit) return true;
  return same_nodes(a, b);
}

bool is_same(const Condition& a, const Condition& b) {
  if (a.node() == b.node()) return true;
  if (a.kind() != b.kind()) return false;
  return same_nodes(a, b);
}

}  // namespace vn
