#pragma once

#include "lib/class_registry.hpp"
#include "model/expression/expression.hpp"

namespace vn::bind {

using ExpressionObject = py::Object<Expression>;
using ConditionObject = py::Object<Condition>;

// A new Python object of the class that corresponds to the node's kind.
py::Ref wrap(Expression expression);
py::Ref wrap(Condition condition);

// The class that holds a node of this kind.
ClassId class_of(const Expression& expression);
ClassId class_of(const Condition& condition);

}  // namespace vn::bind
