#pragma once

#include <string>

#include "model/constraint/forall.hpp"

namespace vn {

// A named expression that a solver adds as a penalty, repeated over its forall indices.
struct CustomPenaltyTerm {
  Expression expression;
  std::string name;
  ForallList forall;
};

// Checks, in this order, that the forall conditions hold no decision variable, that the forall
// list fits the expression, and that the expression holds a decision variable.
CustomPenaltyTerm make_custom_penalty_term(std::string name, Expression expression,
                                           ForallList forall);

}  // namespace vn
