#pragma once

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "instance/expansion.hpp"
#include "model/problem/problem.hpp"

namespace vn {

// Checks instance data against what the problem reads from it, before anything is expanded:
// every name known, every placeholder given, with the problem's dimensionality, no NaN,
// infinities only for bounds, one length for every axis read with len_at. Raises ValueError,
// naming the placeholder and what is wrong.
void check_data_structure(const ProblemSymbols& symbols, const InstanceData& data);

// The structure, then every index the problem reads with this data inside it and the bounds of
// their variables' shapes, by instantiating the problem: what check_instance_data does for a
// caller that holds the model throughout.
void check_instance_data(const Problem& problem, const ProblemSymbols& symbols,
                         const InstanceData& data, const ExpansionHooks& hooks);

}  // namespace vn
