#pragma once

#include "model/expression/expression.hpp"

namespace vn {

// A named symbol of fixed dimensionality standing for instance data. Any name and any
// dimensionality are accepted: the data is checked where it is given, not here.
Expression make_placeholder(std::string name, uint64_t ndim, OptText latex, OptText description);

}  // namespace vn
