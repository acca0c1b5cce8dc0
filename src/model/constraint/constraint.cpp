#include "model/constraint/constraint.hpp"

#include <optional>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"

namespace vn {

namespace {

std::optional<ConstraintSense> sense_of(const Condition& relation) {
  if (!relation.is<ComparisonOp>()) return std::nullopt;
  switch (relation.as<ComparisonOp>().kind) {
    case ComparisonKind::Equal:
      return ConstraintSense::Equal;
    case ComparisonKind::LessThanEqual:
      return ConstraintSense::LessThanEqual;
    case ComparisonKind::GreaterThanEqual:
      return ConstraintSense::GreaterThanEqual;
    case ComparisonKind::NotEqual:
    case ComparisonKind::LessThan:
    case ComparisonKind::GreaterThan:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Constraint make_constraint(std::string name, const Condition& relation, ForallList forall) {
  check_forall_conditions(forall);
  check_forall_against(forall, relation);
  const std::optional<ConstraintSense> sense = sense_of(relation);
  if (!sense) {
    modeling_error(
        "Invalid constraint -- conditional must be a valid equality or non-strict inequality (==, "
        ">=, or <= only)");
  }
  const ComparisonOp& comparison = relation.as<ComparisonOp>();
  if (!contains_decision_variable(comparison.left) &&
      !contains_decision_variable(comparison.right)) {
    modeling_error("expression does not contain a decision variable");
  }
  return Constraint{comparison.left, comparison.right, std::move(name), std::move(forall), *sense};
}

Condition relation_of(const Constraint& constraint) {
  constexpr ComparisonKind kKinds[] = {ComparisonKind::Equal, ComparisonKind::LessThanEqual,
                                       ComparisonKind::GreaterThanEqual};
  return make_comparison(kKinds[static_cast<int>(constraint.sense)], constraint.left,
                         constraint.right);
}

}  // namespace vn
