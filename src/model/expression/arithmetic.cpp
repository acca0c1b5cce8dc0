/*
 * Turns the operators + - * / % ** and unary minus into expression nodes. Two number literals are
 * folded, zero and one are dropped where they vanish, and sums and products merge through helpers
 * such as new_sum, sum_with_term and merged_sums. Subtraction, negation and division are otherwise
 * rewritten as addition, multiplication by -1 and a power of -1. Power and modulo refuse decision
 * variables where the model would stop being a polynomial, and division, modulo and power raise
 * ZeroDivision on a zero literal. contains_decision_variable keeps a three-valued answer on each
 * node, which inherit_decision_variable_answer fills for two-part nodes so that long sums answer
 * without a walk.
 */
#include "model/expression/arithmetic.hpp"

#include "model/error.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/same.hpp"
#include "model/expression/visit.hpp"

namespace vn {

namespace {

// A commutative op of another kind (a minimum or maximum) counts as neither a sum nor a product.
const CommutativeOp* as_commutative(const Expression& e, CommutativeKind kind) {
  const CommutativeOp* op = e.get_if<CommutativeOp>();
  return op && op->kind == kind ? op : nullptr;
}
const CommutativeOp* as_sum(const Expression& e) { return as_commutative(e, CommutativeKind::Add); }
const CommutativeOp* as_product(const Expression& e) {
  return as_commutative(e, CommutativeKind::Mul);
}
const NumberLit* as_number(const Expression& e) { return e.get_if<NumberLit>(); }
// An operand with user LaTeX is kept whole, so the merging below never looks inside it.
bool has_custom_latex(const Expression& e) { return latex_of(e).has_value(); }

const BinaryOp* as_power(const Expression& e) {
  const BinaryOp* op = e.get_if<BinaryOp>();
  return op && op->kind == BinaryKind::Pow ? op : nullptr;
}

// Small integers are shared nodes, so this hands out the one shared -1 literal rather than
// building a new one.
Expression minus_one() { return number_lit(Number(int64_t{-1})); }

}  // namespace

bool is_zero_literal(const Expression& e) {
  const NumberLit* n = as_number(e);
  return n && n->value.is_zero();
}

bool is_one_literal(const Expression& e) {
  const NumberLit* n = as_number(e);
  return n && n->value.is_one();
}

namespace {

// kUnknown is zero, so the tests `if (known)` and `!cache` below mean a settled and an unsettled
// answer.
constexpr uint8_t kUnknown = 0, kNo = 1, kYes = 2;

// Calls `f` with the children that decide whether a node holds a decision variable; answers
// kUnknown then, or the node's own answer when no child counts. Operators that refuse decision
// variables in an operand (the unary functions; a reduction's index and condition) never hold
// one there.
template <class F>
uint8_t searched_children(const Node& node, F&& f) {
  return visit_expression_node(
      node, Overloaded{
                [](const NumberLit&) { return kNo; },
                [](const Placeholder&) { return kNo; },
                [](const Element&) { return kNo; },
                [](const DecisionVar&) { return kYes; },
                [](const Subscript& s) { return s.variable.is<DecisionVar>() ? kYes : kNo; },
                [](const ArrayLength&) { return kNo; },
                [](const UnaryOp&) { return kNo; },
                [&](const BinaryOp& op) {
                  // Both operands of every binary kind are searched, and the node's answer is left
                  // to the caller, which combines its children.
                  for_each_child(op, f);
                  return kUnknown;
                },
                [&](const CommutativeOp& op) {
                  for_each_child(op, f);
                  return kUnknown;
                },
                [&](const ReductionOp& op) {
                  // Only the operand: the index and the condition are never searched.
                  f(op.operand);
                  return kUnknown;
                },
            });
}

// The answer of a node that needs no walk: kept from an earlier question, or decided by the
// node alone.
uint8_t answer_without_walk(const Node& node) {
  const uint8_t cached = node.decision_variable_cache();
  // The empty callback visits nothing, so only leaves settle here; an operator without a cached
  // answer stays kUnknown.
  return cached != kUnknown ? cached : searched_children(node, [](const Expression&) {});
}

}  // namespace

Expression inherit_decision_variable_answer(Expression built, const Node& first,
                                            const Node& second) {
  // Example: x[i] + 3 gets kYes from the subscript, so the sum is marked kYes. p + q with two
  // placeholders gets kNo twice, so kNo. If either part is an unanswered operator, the cache of
  // `built` is left as it is, and a later walk decides.
  const uint8_t a = answer_without_walk(first), b = answer_without_walk(second);
  if (a == kYes || b == kYes) {
    built.node()->decision_variable_cache() = kYes;
  } else if (a == kNo && b == kNo) {
    built.node()->decision_variable_cache() = kNo;
  }
  return built;
}

// Post-order with an explicit stack (sums can be long and chains deep); every node visited
// keeps its answer, so asking again, or asking about a node built on top, is O(1).
bool contains_decision_variable(const Expression& root) {
  // Leaves, the usual question (a subscript), answer without a walk.
  if (uint8_t known = answer_without_walk(*root.node())) return known == kYes;
  // Each entry pairs a node with whether its children have been pushed already.
  std::vector<std::pair<const Expression*, bool>> stack = {{&root, false}};
  while (!stack.empty()) {
    auto [e, expanded] = stack.back();
    uint8_t& answer = e->node()->decision_variable_cache();
    // A node settled already, by this walk through a shared child or by an earlier question, is
    // done.
    if (answer != kUnknown) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      // Marked before any push, since after a push back() is a child. Only unsettled children go
      // on the stack, so shared subtrees are walked once. A leaf settles right here and is popped
      // on the next round.
      stack.back().second = true;
      answer = searched_children(*e->node(), [&](const Expression& child) {
        if (!child.node()->decision_variable_cache()) stack.emplace_back(&child, false);
      });
      continue;
    }
    uint8_t result = kNo;
    // Every child was settled above this entry, so the node is kYes if any child is. There is no
    // early exit, so each child visited keeps its answer.
    searched_children(*e->node(), [&](const Expression& child) {
      if (child.node()->decision_variable_cache() == kYes) result = kYes;
    });
    answer = result;
    stack.pop_back();
  }
  return root.node()->decision_variable_cache() == kYes;
}

bool contains_decision_variable(const Condition& root) {
  // A worklist over the logical tree that stops at the first comparison with a decision variable
  // on either side. The answers stay cached on the expression nodes, not on the conditions.
  std::vector<const Condition*> pending = {&root};
  while (!pending.empty()) {
    const Condition& c = *pending.back();
    pending.pop_back();
    if (c.is<ComparisonOp>()) {
      const ComparisonOp& comparison = c.as<ComparisonOp>();
      if (contains_decision_variable(comparison.left) ||
          contains_decision_variable(comparison.right)) {
        return true;
      }
    } else {
      for (const Condition& term : c.as<LogicalOp>().terms) pending.push_back(&term);
    }
  }
  return false;
}

namespace {

// An operand that joins a sum as one more term as it is: not a number (numbers fold), not a sum
// (sums merge), without LaTeX of its own (labelled operands stay whole).
bool is_plain_term(const Expression& e) {
  return !e.is<NumberLit>() && !as_sum(e) && !has_custom_latex(e);
}

// The same for a product's factors; powers are not plain either, since equal bases merge.
bool is_plain_factor(const Expression& e) {
  return !e.is<NumberLit>() && !e.is<BinaryOp>() && !as_product(e) && !has_custom_latex(e);
}

// A number that multiplication would neither fold away (zero) nor drop (one). For example, the 2
// in 2 * x goes straight to new_product.
bool is_plain_coefficient(const Expression& e) {
  const NumberLit* n = as_number(e);
  return n && !n->value.is_zero() && !n->value.is_one();
}

}  // namespace

Expression addition(const Expression& lhs, const Expression& rhs) {
  // The usual steps first, told apart by the operands alone: a term joins a term or a sum.
  if (is_plain_term(rhs)) {
    if (is_plain_term(lhs)) return new_sum(lhs, rhs);
    const CommutativeOp* left_sum = as_sum(lhs);
    if (left_sum && !has_custom_latex(lhs)) return sum_with_term(*left_sum, rhs);
  }
  return general_addition(lhs, rhs);
}

Expression multiplication(const Expression& lhs, const Expression& rhs) {
  // The usual steps first, as for sums: a factor times a factor or a coefficient.
  if (is_plain_factor(rhs) && (is_plain_factor(lhs) || is_plain_coefficient(lhs))) {
    return new_product(lhs, rhs);
  }
  return general_multiplication(lhs, rhs);
}

Expression general_addition(const Expression& lhs, const Expression& rhs) {
  const NumberLit* left_number = as_number(lhs);
  const NumberLit* right_number = as_number(rhs);
  // Two numbers fold; after this, at most one side is a number.
  if (left_number && right_number) return number_lit(left_number->value + right_number->value);
  if (is_zero_literal(lhs)) return rhs;
  if (is_zero_literal(rhs)) return lhs;

  const CommutativeOp* left_sum = as_sum(lhs);
  const CommutativeOp* right_sum = as_sum(rhs);
  const bool left_latex = has_custom_latex(lhs), right_latex = has_custom_latex(rhs);
  // A labelled operand is never merged into. A number still moves to the end, an unlabelled sum
  // takes the labelled side as one more term, and anything else becomes a fresh two-term sum.
  if (left_number && right_latex) return new_sum(rhs, lhs);
  if (left_sum && !left_latex && right_latex) return sum_with_term(*left_sum, rhs);
  if (right_sum && !right_latex && left_latex) return sum_with_term(*right_sum, lhs);
  if (left_latex || right_latex) return new_sum(lhs, rhs);

  if (left_sum && right_sum) return merged_sums(*left_sum, *right_sum);
  if (left_sum && right_number) return sum_plus_number(*left_sum, right_number->value);
  if (left_number && right_sum) return sum_plus_number(*right_sum, left_number->value);
  if (left_sum) return sum_with_term(*left_sum, rhs);
  if (right_sum) return sum_with_term(*right_sum, lhs);
  // The number goes last, where a sum keeps its constant.
  if (left_number) return new_sum(rhs, lhs);
  return new_sum(lhs, rhs);
}

Expression general_multiplication(const Expression& lhs, const Expression& rhs) {
  const NumberLit* left_number = as_number(lhs);
  const NumberLit* right_number = as_number(rhs);
  if (left_number && right_number) return number_lit(left_number->value * right_number->value);
  // Zero wins over one: 0 * 1 and x * 0 both give the shared 0 literal.
  if (is_zero_literal(lhs) || is_zero_literal(rhs)) return number_lit(Number(int64_t{0}));
  if (is_one_literal(rhs)) return lhs;
  if (is_one_literal(lhs)) return rhs;

  const CommutativeOp* left_product = as_product(lhs);
  const CommutativeOp* right_product = as_product(rhs);
  const bool left_latex = has_custom_latex(lhs), right_latex = has_custom_latex(rhs);
  // As for sums but mirrored, a number goes first, where a product keeps its constant.
  if (right_number && left_latex) return new_product(rhs, lhs);
  if (left_product && !left_latex && right_latex) return product_with_term(*left_product, rhs);
  if (right_product && !right_latex && left_latex) return product_with_term(*right_product, lhs);
  if (left_latex || right_latex) return new_product(lhs, rhs);

  if (left_number) {
    if (right_product) return product_times_number(*right_product, left_number->value);
    return new_product(lhs, rhs);
  }
  // Any binary kind on the left, Mod included, is one factor; only two powers can merge.
  if (lhs.is<BinaryOp>()) {
    if (right_number) return new_product(rhs, lhs);
    const BinaryOp* left_power = as_power(lhs);
    const BinaryOp* right_power = as_power(rhs);
    // Equal bases add their exponents: x**2 * x**3 builds x**(2+3), and addition folds 2 + 3 into
    // 5.
    if (left_power && right_power && is_same(left_power->left, right_power->left)) {
      return make_expression<BinaryOp>(left_power->left,
                                       addition(left_power->right, right_power->right), OptText{},
                                       BinaryKind::Pow);
    }
    if (right_product) return product_with_term(*right_product, lhs);
    return new_product(lhs, rhs);
  }
  if (left_product) {
    if (right_number) return product_times_number(*left_product, right_number->value);
    if (right_product) return merged_products(*left_product, *right_product);
    return product_with_term(*left_product, rhs);
  }
  if (right_number) return new_product(rhs, lhs);
  if (right_product) return product_with_term(*right_product, lhs);
  return new_product(lhs, rhs);
}

Expression subtraction(const Expression& lhs, const Expression& rhs) {
  // 0 - 0 gives 0, 0 - y gives -1 * y, and two numbers fold. Anything else becomes x + (-1) * y.
  const bool left_zero = is_zero_literal(lhs), right_zero = is_zero_literal(rhs);
  if (left_zero && right_zero) return number_lit(Number(int64_t{0}));
  if (left_zero) return multiplication(minus_one(), rhs);
  if (right_zero) return lhs;
  if (as_number(lhs) && as_number(rhs)) {
    return number_lit(as_number(lhs)->value - as_number(rhs)->value);
  }
  return addition(lhs, multiplication(minus_one(), rhs));
}

Expression negation(const Expression& operand) {
  // A literal is negated in place; anything else is multiplied by -1.
  if (const NumberLit* n = as_number(operand)) return number_lit(-n->value);
  return multiplication(minus_one(), operand);
}

Expression division(const Expression& lhs, const Expression& rhs) {
  // Only a zero literal is caught here. Dividing by a term with a decision variable fails in power
  // instead, as a modeling error.
  if (is_zero_literal(rhs)) fail(ErrorKind::ZeroDivision, "division by zero");
  return multiplication(lhs, power(rhs, minus_one()));
}

Expression power(const Expression& base, const Expression& exponent) {
  // The checks run in order: a decision variable in the exponent, then a decision variable in the
  // base without a positive literal exponent (x ** 2 passes, x ** p and x ** -1 fail), then zero
  // raised to a negative literal. Nothing is folded, not even 2 ** 3.
  if (contains_decision_variable(exponent)) {
    modeling_error("the exponent contains a decision variable",
                   "An exponent is a number or instance data: a model stays a polynomial in its "
                   "decision variables.");
  }
  const NumberLit* literal = as_number(exponent);
  if (contains_decision_variable(base) && !(literal && literal->value.is_positive())) {
    modeling_error("a decision variable can be raised to only a positive power",
                   "Raise it to a positive number, as x ** 2; 1 / x, x ** -1 and x ** p leave the "
                   "model no polynomial. Multiply the other side of a constraint out instead, "
                   "or divide instance data.");
  }
  if (is_zero_literal(base) && literal && literal->value.is_negative()) {
    fail(ErrorKind::ZeroDivision, "zero cannot be raised to a negative power");
  }
  return make_expression<BinaryOp>(base, exponent, OptText{}, BinaryKind::Pow);
}

Expression modulo(const Expression& lhs, const Expression& rhs) {
  // Both operands are checked before the divisor, so p % 0 is ZeroDivision but x % 0 with a
  // decision variable x is a modeling error.
  if (contains_decision_variable(lhs) || contains_decision_variable(rhs)) {
    modeling_error("the modulo op contains a decision variable",
                   "% takes numbers and instance data only, as p % 2: a model stays a polynomial "
                   "in its decision variables.");
  }
  if (is_zero_literal(rhs)) fail(ErrorKind::ZeroDivision, "modulo by zero");
  return make_expression<BinaryOp>(lhs, rhs, OptText{}, BinaryKind::Mod);
}

}  // namespace vn
