#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "analysis/model_object.hpp"

namespace vn {

// A node met by a walk: an expression or a condition.
using AnyNode = std::variant<Expression, Condition>;

// Every node of the object that `keep` accepts, depth-first, each node before its children, and
// as often as the walk meets it. A range is not a node (its start and end are); a decision
// variable's children are its shape alone (its bounds are settings of the variable).
std::vector<AnyNode> extract_nodes(const ModelObject& object,
                                   const std::function<bool(const AnyNode&)>& keep);

// The placeholders, elements, array lengths and decision variables of the object in the order
// of first appearance, each once (equal ones are one variable, whatever their LaTeX).
std::vector<Expression> extract_variables(const ModelObject& object);

}  // namespace vn
