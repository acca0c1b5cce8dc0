/*
 * Turns a relation into a Constraint once the forall list and the relation pass their checks, and
 * rebuilds the relation from a constraint. Both directions use kRelations, whose position for each
 * comparison kind is its ConstraintSense, so a sense converts to a kind by indexing and back by
 * searching.
 */
#include "model/constraint/constraint.hpp"

#include <iterator>
#include <optional>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"

namespace vn {

namespace {

// The relation of each sense, in the order of ConstraintSense; every other relation has none.
constexpr ComparisonKind kRelations[] = {ComparisonKind::Equal, ComparisonKind::LessThanEqual,
                                         ComparisonKind::GreaterThanEqual};

// The position found is the sense: LessThanEqual sits at index 1, giving
// ConstraintSense::LessThanEqual; strict comparisons and conditions that are not a ComparisonOp
// give nothing.
std::optional<ConstraintSense> sense_of(const Condition& relation) {
  if (!relation.is<ComparisonOp>()) return std::nullopt;
  for (size_t sense = 0; sense < std::size(kRelations); ++sense) {
    if (kRelations[sense] == relation.as<ComparisonOp>().kind) {
      return static_cast<ConstraintSense>(sense);
    }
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
  // A sense exists only for a ComparisonOp, so this cast follows from the check above.
  const ComparisonOp& comparison = relation.as<ComparisonOp>();
  // A comparison between two expressions with no decision variable is rejected, such as `n <= 3`
  // with a Placeholder n.
  if (!contains_decision_variable(comparison.left) &&
      !contains_decision_variable(comparison.right)) {
    modeling_error("expression does not contain a decision variable");
  }
  return Constraint{comparison.left, comparison.right, std::move(name), std::move(forall), *sense};
}

Condition relation_of(const Constraint& constraint) {
  // The inverse of sense_of: the sense indexes kRelations directly.
  return make_comparison(kRelations[static_cast<size_t>(constraint.sense)], constraint.left,
                         constraint.right);
}

}  // namespace vn
