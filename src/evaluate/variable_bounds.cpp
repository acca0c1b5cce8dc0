/*
 * Gives each decision variable, once the instance data is known, its shape and the lower and upper
 * bound of every entry in row-major order. One Evaluator with no samples serves all variables;
 * bound_values either repeats a scalar bound or flattens an evaluated array bound. Each variable's
 * entry count is checked before its bounds are filled.
 */
#include "evaluate/variable_bounds.hpp"

#include "evaluate/evaluator.hpp"
#include "model/error.hpp"
#include "sample_set/record.hpp"

namespace vn {

namespace {

// Row-major entries of a rectangular view (the data check made sure of its shape).
void flatten(const ArrayView& view, std::vector<double>& out) {
  // A zero-dimensional view ends the recursion; otherwise rows are flattened in turn, so a 2×3
  // view gives its six entries row by row.
  if (view.ndim() == 0) {
    out.push_back(view.number());
    return;
  }
  for (uint64_t i = 0; i < view.size(); ++i) flatten(view.row(i), out);
}

std::vector<double> bound_values(Evaluator& evaluator, const Expression& bound, uint64_t count) {
  std::vector<double> values;
  // A scalar bound is repeated per entry: 5 on a variable of 4 entries gives {5, 5, 5, 5}.
  if (ndim(bound) == 0) {
    values.assign(count, evaluator.scalar(bound).constant);
  } else {
    values.reserve(count);
    flatten(evaluator.array(bound), values);
  }
  return values;
}

}  // namespace

std::vector<BoundedVariable> bounded_variables(const ProblemSymbols& symbols,
                                               const InstanceData& data, void (*poll)()) {
  const SampleData no_samples;
  Evaluator evaluator(data, no_samples, 0, 0, poll);
  std::vector<BoundedVariable> variables;
  for (const auto& [name, expression] : symbols.decision_variables) {
    const DecisionVar& variable = expression.as<DecisionVar>();
    BoundedVariable bounded{name, variable.kind, evaluator.shape_of(variable), {}, {}};
    const std::optional<uint64_t> count = element_count(bounded.shape);
    // A count that element_count cannot give, or one above kMaxDenseElements, fails before any
    // bound vector is sized.
    if (!count || *count > kMaxDenseElements) {
      fail(ErrorKind::Value, "the decision variable " + name +
                                 " has more entries than a local "
                                 "solver takes");
    }
    if (variable.kind == DecisionVarKind::Binary) {
      bounded.lower.assign(*count, 0.0);
      bounded.upper.assign(*count, 1.0);
    } else {
      bounded.lower = bound_values(evaluator, variable.lower_bound, *count);
      bounded.upper = bound_values(evaluator, variable.upper_bound, *count);
    }
    variables.push_back(std::move(bounded));
  }
  return variables;
}

}  // namespace vn
