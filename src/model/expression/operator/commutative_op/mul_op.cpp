/*
 * Builds and extends products, gathering number literals into one coefficient beside a body of
 * other terms; once a product exists, no step here drops a coefficient of one.
 */
#include <algorithm>

#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"

namespace vn {

namespace {

Expression product_of(TermList body, Expression coefficient) {
  return make_expression<CommutativeOp>(std::move(body), std::move(coefficient), OptText{},
                                        CommutativeKind::Mul);
}

}  // namespace

Expression new_product(std::vector<Expression> terms) {
  Number total(int64_t{1});
  // Literals multiply into a total that starts at one, so [2, x, 3, y] gives body [x, y] and
  // coefficient 6.
  std::erase_if(terms, [&](const Expression& t) {
    const NumberLit* n = t.get_if<NumberLit>();
    if (n) total = total * n->value;
    return n != nullptr;
  });
  return product_of(TermList(std::move(terms)), total.is_one() ? Expression() : number_lit(total));
}

Expression new_product(const Expression& first, const Expression& second) {
  const bool first_number = first.is<NumberLit>(), second_number = second.is<NumberLit>();
  if (first_number && second_number) return new_product(std::vector<Expression>{first, second});
  if (!first_number && !second_number) {
    return inherit_decision_variable_answer(product_of(TermList(first, second), Expression()),
                                            *first.node(), *second.node());
  }
  // With one number the product of the numbers is that number, so its own node serves as the
  // coefficient.
  const Expression& number = first_number ? first : second;
  // Multiplying the number into one decides one the same way the vector form does; `x * 1` is a
  // one-term product with no coefficient.
  const bool one = (Number(int64_t{1}) * literal_value(number)).is_one();
  return inherit_decision_variable_answer(
      product_of(TermList(first_number ? second : first), one ? Expression() : number),
      *first.node(), *second.node());
}

Expression product_times_number(const CommutativeOp& product, Number n) {
  const Number coefficient = product.constant ? literal_value(product.constant) * n : n;
  // The new coefficient is set even when it equals one.
  return product_of(product.body, number_lit(coefficient));
}

Expression product_with_term(const CommutativeOp& product, const Expression& term) {
  // The term is appended as is, a number literal included, and the coefficient stays unchanged.
  return inherit_decision_variable_answer(product_of(product.body.appended(term), product.constant),
                                          product, *term.node());
}

Expression merged_products(const CommutativeOp& lhs, const CommutativeOp& rhs) {
  // rhs's coefficient leaves by its last term moving into the first position.
  std::vector<Expression> rest = rhs.body.to_vector();
  // A right rotation by one: a body [a, b, c] becomes [c, a, b] before it joins lhs's body.
  if (rhs.constant && !rest.empty()) std::rotate(rest.begin(), rest.end() - 1, rest.end());
  Expression coefficient = lhs.constant;
  if (rhs.constant) {
    const Number c = literal_value(rhs.constant);
    // Coefficients multiply when both sides have one; when only lhs has one, it is reused as it
    // is.
    coefficient = number_lit(lhs.constant ? literal_value(lhs.constant) * c : c);
  }
  TermList body = lhs.body;
  for (const Expression& term : rest) body = body.appended(term);
  return product_of(std::move(body), std::move(coefficient));
}

}  // namespace vn
