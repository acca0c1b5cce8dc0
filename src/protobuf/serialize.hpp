#pragma once

#include <string>

#include "model/problem/problem.hpp"
#include "protobuf/fidelity.hpp"

namespace vn {

// The bytes of one Header holding the object, in the exchange format (schema/model.proto).
// Every expression becomes a node table in which children come before their parents and
// structurally equal nodes are stored once. Trees of any depth are written without recursion.
std::string serialize(const Problem& problem, Fidelity fidelity = Fidelity::Exchange);
std::string serialize(const Constraint& constraint, Fidelity fidelity = Fidelity::Exchange);
std::string serialize(const CustomPenaltyTerm& term, Fidelity fidelity = Fidelity::Exchange);
std::string serialize(const Expression& expression, Fidelity fidelity = Fidelity::Exchange);
std::string serialize(const Condition& condition, Fidelity fidelity = Fidelity::Exchange);

}  // namespace vn
