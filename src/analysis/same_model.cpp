/*
 * Compares model objects part by part and passes each tree to the tree-level is_same. Forall lists
 * and name-keyed maps must agree entry by entry, in the same order and with the same length.
 */
#include "analysis/same_model.hpp"

#include <algorithm>

#include "model/expression/same.hpp"

namespace vn {

namespace {

bool same_condition(const Condition& a, const Condition& b) {
  // Two absent conditions are the same; an absent one never equals a present one.
  if (!a || !b) return !a && !b;
  return is_same(a, b);
}

template <class Part>
bool same_parts(const std::map<std::string, Part>& a, const std::map<std::string, Part>& b) {
  // The four-iterator std::equal is false on unequal sizes, and maps iterate in ascending name
  // order, so parts pair up by name.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.first == y.first && is_same(x.second, y.second);
  });
}

}  // namespace

bool is_same(const ForallList& a, const ForallList& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const ForallItem& x, const ForallItem& y) {
        return is_same(x.element, y.element) && same_condition(x.condition, y.condition);
      });
}

bool is_same(const Constraint& a, const Constraint& b) {
  return a.name == b.name && a.sense == b.sense && is_same(a.left, b.left) &&
         is_same(a.right, b.right) && is_same(a.forall, b.forall);
}

bool is_same(const CustomPenaltyTerm& a, const CustomPenaltyTerm& b) {
  return a.name == b.name && is_same(a.expression, b.expression) && is_same(a.forall, b.forall);
}

bool is_same(const Problem& a, const Problem& b) {
  return a.name() == b.name() && a.sense() == b.sense() && is_same(a.objective(), b.objective()) &&
         same_parts(a.constraints(), b.constraints()) &&
         same_parts(a.custom_penalty_terms(), b.custom_penalty_terms());
}

}  // namespace vn
