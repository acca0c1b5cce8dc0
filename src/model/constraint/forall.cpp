/*
 * Checks forall lists: on their own, for repeated elements and out-of-scope conditions; for
 * decision variables in their conditions; and against the body they quantify. The last compares
 * the listed elements with the body's classification, using ElementSet identity, and names
 * offending elements in insertion order so that messages are reproducible. Errors are raised
 * through modeling_error, in several cases with a hint.
 */
#include "model/constraint/forall.hpp"

#include "model/constraint/element_classification.hpp"
#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"

namespace vn {

namespace {

// Elements listed twice collapse into one entry.
ElementSet elements_of(const ForallList& forall) {
  ElementSet elements;
  for (const ForallItem& item : forall) elements.insert(item.element);
  return elements;
}

// The names of the elements of `set` that `keep` accepts, in order, joined with ", ".
template <class Keep>
std::string names_of(const ElementSet& set, Keep keep) {
  std::string names;
  for (const Expression& element : set) {
    if (!keep(element)) continue;
    if (!names.empty()) names += ", ";
    names += element.as<Element>().name;
  }
  return names;
}

// A listed element that a reduction in the body binds is reported first and on its own; only then
// are free and listed elements compared. Example: a body summing over i of x[i, j], with forall
// [i], fails on "i".
void check_against(const ForallList& forall, const ElementClassification& body) {
  const ElementSet listed = elements_of(forall);
  const std::string bound =
      names_of(listed, [&](const Expression& e) { return body.bound.contains(e); });
  if (!bound.empty()) {
    modeling_error(
        "Invalid forall -- Elements in forall list are already associated with operators in the "
        "expression: " +
            bound,
        "An element summed over inside the expression takes each of its values there: leave " +
            bound + " out of forall, or sum over another element.");
  }
  const std::string unlisted =
      names_of(body.free, [&](const Expression& e) { return !listed.contains(e); });
  const std::string unused =
      names_of(listed, [&](const Expression& e) { return !body.free.contains(e); });
  // The forall list matches when every free element is listed and every listed element is free.
  if (unlisted.empty() && unused.empty()) return;
  std::string message = "Invalid forall:";
  if (!unlisted.empty()) {
    message +=
        "\nExpression contained elements not used in the forall list or any operator: " + unlisted;
  }
  if (!unused.empty()) {
    message +=
        "\nForall list contained elements not in expression or already associated with "
        "operators: " +
        unused;
  }
  // With no forall, that body lists j as unlisted, and the hint suggests forall=[j] or vn.sum([j],
  // ...); when only unused elements exist, the hint names them instead.
  const std::string hint =
      unlisted.empty()
          ? "Leave out of forall the elements the expression does not use: " + unused + "."
          : "Quantify the free elements, forall=[" + unlisted +
                "], for one constraint per value, or sum over them, vn.sum([" + unlisted +
                "], ...).";
  modeling_error(message, hint);
}

}  // namespace

void check_forall_list(const ForallList& forall) {
  ElementSet seen;
  for (const ForallItem& item : forall) {
    // insert returns false for a repeat. An item's element is inserted before its condition is
    // checked, so a condition may use its own element and earlier ones.
    if (!seen.insert(item.element)) modeling_error("forall has duplicated indices");
    if (!item.condition) continue;
    // Example: the list [(i, a condition using j), (j)] fails, since j is not yet seen when i's
    // condition is checked.
    for (const Expression& element : classify_elements(item.condition).free) {
      if (!seen.contains(element)) modeling_error("forall scope error");
    }
  }
}

void check_forall_conditions(const ForallList& forall) {
  for (const ForallItem& item : forall) {
    if (item.condition && contains_decision_variable(item.condition)) {
      modeling_error("the forall condition contains a decision variable");
    }
  }
}

void check_forall_against(const ForallList& forall, const Expression& body) {
  check_against(forall, classify_elements(body));
}

void check_forall_against(const ForallList& forall, const Condition& body) {
  check_against(forall, classify_elements(body));
}

}  // namespace vn
