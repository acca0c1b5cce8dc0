#pragma once

#include <cstdint>
#include <string>

#include "model/constraint/forall.hpp"

namespace vn {

enum class ConstraintSense : uint8_t { Equal, LessThanEqual, GreaterThanEqual };

// A named equality or non-strict inequality between two expressions, repeated over its forall
// indices. The relation it was made from is not kept: only its sides and its sense.
struct Constraint {
  Expression left;
  Expression right;
  std::string name;
  ForallList forall;
  ConstraintSense sense;
};

// Checks, in this order, that the forall conditions hold no decision variable, that the forall
// list fits the relation, that the relation is ==, <= or >=, and that a side holds a decision
// variable.
Constraint make_constraint(std::string name, const Condition& relation, ForallList forall);

// The relation rebuilt from the constraint's sides and sense, without LaTeX.
Condition relation_of(const Constraint& constraint);

}  // namespace vn
