#pragma once

#include "instance/instance.hpp"

namespace vn {

// Checks that an instance built from outside (a pickle's arrays) holds together as instantiate
// builds them, so that evaluating it reads only what is there: every variable's columns where
// its size puts them, every column and node id in range, a node's arguments using earlier nodes
// only, rows grouped and in range, and every array of the length its counts give. Raises
// ValueError naming what does not fit.
void check_instance(const Instance& instance);

}  // namespace vn
