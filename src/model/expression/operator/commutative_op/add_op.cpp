/*
 * Builds and extends sums, gathering number literals into one numeric constant kept beside a body
 * of other terms. new_sum starts a sum, sum_plus_number and sum_with_term extend one, and
 * merged_sums joins two. When a literal already sits in a body, the terms go through a flat vector
 * and make_commutative sets a trailing literal aside as the constant again.
 */
#include <optional>

#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"

namespace vn {

namespace {

Expression plain_sum(TermList body, Expression constant) {
  return make_expression<CommutativeOp>(std::move(body), std::move(constant), OptText{},
                                        CommutativeKind::Add);
}

// Zero literals dropped; a single term left stands for itself.
Expression without_zeros(std::vector<Expression> terms) {
  std::erase_if(terms, [](const Expression& t) { return is_zero_literal(t); });
  if (terms.size() == 1) return terms.front();
  // make_commutative moves a trailing literal, such as the total that callers push last, into the
  // constant.
  return make_commutative(std::move(terms), CommutativeKind::Add);
}

// The first number literal removed, the last term moved into its place; its value returned.
std::optional<Number> take_out_number(std::vector<Expression>& terms) {
  // Removal swaps rather than shifts, so order changes: [x, 2, y, z] becomes [x, z, y], with 2
  // returned.
  for (size_t i = 0; i < terms.size(); ++i) {
    if (const NumberLit* n = terms[i].get_if<NumberLit>()) {
      const Number value = n->value;
      terms[i] = terms.back();
      terms.pop_back();
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

Expression new_sum(std::vector<Expression> terms) {
  Number total(int64_t{0});
  // Every literal is folded into total and removed while the other terms keep their order, so [x,
  // 1, y, -1] gives body [x, y] and, since the total is zero, no constant.
  std::erase_if(terms, [&](const Expression& t) {
    const NumberLit* n = t.get_if<NumberLit>();
    if (n) total = total + n->value;
    return n != nullptr;
  });
  return plain_sum(TermList(std::move(terms)), total.is_zero() ? Expression() : number_lit(total));
}

Expression new_sum(const Expression& first, const Expression& second) {
  const bool first_number = first.is<NumberLit>(), second_number = second.is<NumberLit>();
  if (first_number && second_number) return new_sum(std::vector<Expression>{first, second});
  if (!first_number && !second_number) {
    return inherit_decision_variable_answer(plain_sum(TermList(first, second), Expression()),
                                            *first.node(), *second.node());
  }
  // With one number the total is that number, so its own node serves as the last term.
  const Expression& number = first_number ? first : second;
  // Adding the number to zero decides zero the same way the vector form does; `x + 0` gives a
  // one-term sum with no constant, not x itself.
  const bool zero = (Number(int64_t{0}) + literal_value(number)).is_zero();
  return inherit_decision_variable_answer(
      plain_sum(TermList(first_number ? second : first), zero ? Expression() : number),
      *first.node(), *second.node());
}

Expression sum_plus_number(const CommutativeOp& sum, Number n) {
  const Number total = sum.constant ? literal_value(sum.constant) + n : n;
  // With a literal in the body, the new total replaces the old constant as the last term, so
  // without_zeros can drop any zero and set the constant aside again.
  if (sum.literal_in_body()) {
    std::vector<Expression> terms = sum.body.to_vector();
    terms.push_back(number_lit(total));
    return without_zeros(std::move(terms));
  }
  if (!total.is_zero()) return plain_sum(sum.body, number_lit(total));
  // A zero total leaves the body bare: (x + 3) + -3 gives x, and (x + y + 3) + -3 gives x + y.
  if (sum.body.size() == 1) return sum.body[0];
  return plain_sum(sum.body, Expression());
}

Expression sum_with_term(const CommutativeOp& sum, const Expression& term) {
  if (const NumberLit* n = term.get_if<NumberLit>()) {
    // As a term, a number joins the numeric last term without the zero cleanup.
    const Number total = sum.constant ? literal_value(sum.constant) + n->value : n->value;
    return plain_sum(sum.body, number_lit(total));
  }
  return inherit_decision_variable_answer(plain_sum(sum.body.appended(term), sum.constant), sum,
                                          *term.node());
}

Expression merged_sums(const CommutativeOp& lhs, const CommutativeOp& rhs) {
  // With a literal in either body, only the first literal of each side is taken out; the two are
  // added and pushed last, and without_zeros drops zeros and sets the constant aside.
  if (lhs.literal_in_body() || rhs.literal_in_body()) {
    std::vector<Expression> left = lhs.terms().to_vector(), right = rhs.terms().to_vector();
    const std::optional<Number> a = take_out_number(left), b = take_out_number(right);
    left.insert(left.end(), right.begin(), right.end());
    if (a || b) left.push_back(number_lit(a && b ? *a + *b : a ? *a : *b));
    return without_zeros(std::move(left));
  }
  TermList body = lhs.body;
  for (size_t i = 0; i < rhs.body.size(); ++i) body = body.appended(rhs.body[i]);
  Expression constant;
  if (lhs.constant || rhs.constant) {
    const Number total = lhs.constant && rhs.constant
                             ? literal_value(lhs.constant) + literal_value(rhs.constant)
                         : lhs.constant ? literal_value(lhs.constant)
                                        : literal_value(rhs.constant);
    // Constants that cancel leave none: (x + 2) merged with (y + -2) has body [x, y] and no
    // constant.
    if (!total.is_zero()) constant = number_lit(total);
  }
  if (body.size() == 1 && !constant) return body[0];
  if (body.empty() && constant) return constant;
  return plain_sum(std::move(body), std::move(constant));
}

}  // namespace vn
