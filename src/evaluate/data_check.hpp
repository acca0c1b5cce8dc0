#pragma once

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "model/problem/problem.hpp"

namespace vn {

// Checks instance data against what the problem reads from it, before any evaluation: every
// name known, every placeholder given, with the problem's dimensionality, no NaN, infinities
// only for bounds, one length for every axis read with len_at, bounds of their variable's shape;
// then every index the problem reads with this data lies inside it. Raises ValueError, naming
// the placeholder and what is wrong.
void check_instance_data(const Problem& problem, const ProblemSymbols& symbols,
                         const InstanceData& data, void (*poll)());

}  // namespace vn
