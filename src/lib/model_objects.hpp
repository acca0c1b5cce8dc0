#pragma once

#include "lib/py/ref.hpp"
#include "model/constraint/constraint.hpp"
#include "model/custom_penalty_term/custom_penalty_term.hpp"
#include "protobuf/deserialize.hpp"

namespace vn::bind {

// New Python objects holding copies of a problem's parts.
py::Ref wrap_constraint(Constraint constraint);
py::Ref wrap_custom_penalty_term(CustomPenaltyTerm term);
// A new Python object of the class of the object a buffer held.
py::Ref wrap_model_object(Deserialized object);

}  // namespace vn::bind
