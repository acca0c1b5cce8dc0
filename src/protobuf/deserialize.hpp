#pragma once

#include <string_view>
#include <variant>

#include "model/problem/problem.hpp"
#include "protobuf/fidelity.hpp"

namespace vn {

// What a buffer holds: a problem, constraint, penalty term, expression or condition.
using Deserialized = std::variant<Problem, Constraint, CustomPenaltyTerm, Expression, Condition>;

// The object the bytes of one Header describe (schema/model.proto). Refuses what it cannot read
// with ErrorKind::ProtobufDeserialization; the model's own constructors and validators, run on
// the rebuilt parts, raise their own errors. Malformed, hostile or huge input never crashes,
// recurses in proportion to its depth, or builds more than a bounded tree.
Deserialized deserialize(std::string_view bytes, Fidelity fidelity = Fidelity::Exchange);

}  // namespace vn
