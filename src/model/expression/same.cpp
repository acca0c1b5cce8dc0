/*
 * Decides structural equality of expression and condition trees by walking both in step. Each
 * handle comparison checks kind and node identity first. It then visits the first record and
 * compares it field by field with the second, read as the same record type. Lists, sets, ranges
 * and optional conditions each have a helper that recurses through the same operators, and the
 * first difference ends the walk.
 */
#include "model/expression/same.hpp"

#include <cmath>

#include "model/expression/visit.hpp"

namespace vn {

namespace {

// One comparison of two trees, field by field: every field but `latex` and `description`.
class Comparison {
 public:
  bool operator()(const Expression& a, const Expression& b) const {
    // The kind check also guards as<Record> in nodes, which assumes that both sides hold one
    // record type.
    if (a.kind() != b.kind()) return false;
    // A shared subtree is the same as itself, which keeps comparisons of rebuilt trees cheap.
    if (a.node() == b.node()) return true;
    return nodes(a, b);
  }

  bool operator()(const Condition& a, const Condition& b) const {
    // Conditions test identity before kind; either order gives the same answer, since one node has
    // one kind.
    if (a.node() == b.node()) return true;
    if (a.kind() != b.kind()) return false;
    return nodes(a, b);
  }

  bool operator()(const Range& a, const Range& b) const {
    return (*this)(a.start, b.start) && (*this)(a.end, b.end);
  }

 private:
  // Both handles hold the same kind.
  template <class Handle>
  bool nodes(const Handle& a, const Handle& b) const {
    DepthGuard guard;
    return visit(
        a, [&]<class Record>(const Record& x) { return records(x, b.template as<Record>()); });
  }

  template <class List>
  bool lists(const List& a, const List& b) const {
    // Lengths are compared first, so the paired iterator never runs past the end of b.
    if (a.size() != b.size()) return false;
    auto other = b.begin();
    for (const auto& item : a) {
      if (!(*this)(item, *other++)) return false;
    }
    return true;
  }

  bool sets(const BelongTo& a, const BelongTo& b) const {
    // Because the alternatives must match first, std::get on b cannot throw.
    if (a.index() != b.index()) return false;
    if (const Range* range = std::get_if<Range>(&a)) return (*this)(*range, std::get<Range>(b));
    return (*this)(std::get<Expression>(a), std::get<Expression>(b));
  }

  bool optional_conditions(const Condition& a, const Condition& b) const {
    // Two absent conditions are the same; one absent and one present are not.
    if (!a || !b) return !a && !b;
    return (*this)(a, b);
  }

  // Numerically, except that NaN is the same as NaN: a tree holding one is the same as itself,
  // and a symbol bounded by one is one symbol wherever it is met.
  bool records(const NumberLit& x, const NumberLit& y) const {
    // isnan is asked of real() only when both values are non-integer; any other pair goes to
    // numerically_equal.
    if (!x.value.is_integer() && !y.value.is_integer() && std::isnan(x.value.real()) &&
        std::isnan(y.value.real())) {
      return true;
    }
    return numerically_equal(x.value, y.value);
  }
  bool records(const Placeholder& x, const Placeholder& y) const {
    return x.name == y.name && x.ndim == y.ndim;
  }
  bool records(const Element& x, const Element& y) const {
    return x.name == y.name && x.ndim == y.ndim && sets(x.belong_to, y.belong_to);
  }
  bool records(const DecisionVar& x, const DecisionVar& y) const {
    return x.kind == y.kind && x.name == y.name && lists(x.shape, y.shape) &&
           (*this)(x.lower_bound, y.lower_bound) && (*this)(x.upper_bound, y.upper_bound);
  }
  bool records(const Subscript& x, const Subscript& y) const {
    return x.ndim == y.ndim && (*this)(x.variable, y.variable) && lists(x.subscripts, y.subscripts);
  }
  bool records(const ArrayLength& x, const ArrayLength& y) const {
    return x.axis == y.axis && (*this)(x.array, y.array);
  }
  bool records(const UnaryOp& x, const UnaryOp& y) const {
    return x.kind == y.kind && (*this)(x.operand, y.operand);
  }
  bool records(const BinaryOp& x, const BinaryOp& y) const {
    return x.kind == y.kind && (*this)(x.left, y.left) && (*this)(x.right, y.right);
  }
  bool records(const CommutativeOp& x, const CommutativeOp& y) const {
    // Terms are compared in order, so the same terms in another order make different trees.
    return x.kind == y.kind && lists(x.terms(), y.terms());
  }
  bool records(const ReductionOp& x, const ReductionOp& y) const {
    return x.kind == y.kind && (*this)(x.index, y.index) &&
           optional_conditions(x.condition, y.condition) && (*this)(x.operand, y.operand);
  }
  bool records(const ComparisonOp& x, const ComparisonOp& y) const {
    return x.kind == y.kind && (*this)(x.left, y.left) && (*this)(x.right, y.right);
  }
  bool records(const LogicalOp& x, const LogicalOp& y) const {
    return x.kind == y.kind && lists(x.terms, y.terms);
  }
};

}  // namespace

// Each call uses a fresh Comparison, which holds no state between calls.
bool is_same(const Expression& a, const Expression& b) { return Comparison()(a, b); }
bool is_same(const Condition& a, const Condition& b) { return Comparison()(a, b); }
bool is_same(const Range& a, const Range& b) { return Comparison()(a, b); }

}  // namespace vn
