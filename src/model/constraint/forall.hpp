#pragma once

#include <vector>

#include "model/expression/expression.hpp"

namespace vn {

// One index of a forall list: an element, and optionally a condition restricting it.
struct ForallItem {
  Expression element;
  Condition condition;
};

// The indices over which a constraint or penalty term is repeated, in the order given.
using ForallList = std::vector<ForallItem>;

// The list on its own: each element given once ("forall has duplicated indices"), and each
// condition using only its own element and earlier ones ("forall scope error").
void check_forall_list(const ForallList& forall);

// Conditions of a forall list restrict indices, like those of reductions: they may not
// contain a decision variable.
void check_forall_conditions(const ForallList& forall);

// The list against the body it quantifies: the free elements of the body are exactly the
// list's elements, and none of those indexes a reduction in the body.
void check_forall_against(const ForallList& forall, const Expression& body);
void check_forall_against(const ForallList& forall, const Condition& body);

}  // namespace vn
