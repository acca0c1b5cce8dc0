/*
 * Builds decision-variable nodes after checking their bounds. A binary variable's bounds are
 * replaced by the integer literals 0 and 1. Every other kind must give bounds that are scalars or
 * have exactly as many dimensions as the shape has entries.
 */
#include "model/expression/operand/decision_var.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

void check_bound(const Expression& bound, uint64_t n, const char* which, const char* noun) {
  const uint64_t b = ndim(bound);
  // Example: for a shape of two axes, bounds of 0 or 2 dimensions pass, and a bound of 1 dimension
  // fails.
  if (b != 0 && b != n) {
    modeling_error(std::string("the number of dimensions of a ") + which +
                   " bound (= " + std::to_string(b) + ") must be equal to zero or the number of " +
                   noun + " (= " + std::to_string(n) + ")");
  }
}

}  // namespace

Expression make_decision_var(DecisionVarKind kind, std::string name, std::vector<Expression> shape,
                             Expression lower_bound, Expression upper_bound, OptText latex,
                             OptText description) {
  // Bounds passed for a binary variable are dropped unchecked.
  if (kind == DecisionVarKind::Binary) {
    lower_bound = number_lit(Number(int64_t{0}));
    upper_bound = number_lit(Number(int64_t{1}));
  } else {
    check_bound(lower_bound, shape.size(), "lower", row_of(kind).lower_noun);
    check_bound(upper_bound, shape.size(), "upper", row_of(kind).upper_noun);
  }
  return make_expression<DecisionVar>(std::move(lower_bound), std::move(upper_bound),
                                      std::move(name), std::move(shape), std::move(latex),
                                      std::move(description), kind);
}

}  // namespace vn
