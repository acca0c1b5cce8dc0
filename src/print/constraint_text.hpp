#pragma once

#include <string>

#include "model/constraint/constraint.hpp"

namespace vn {

// The str and repr of a constraint: "{'expression': x + y <= 1, 'forall': [i, (j, j != i)]}",
// the forall part left out when the list is empty.
std::string constraint_text(const Constraint& constraint);

}  // namespace vn
