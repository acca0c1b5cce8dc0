#pragma once

#include <string>
#include <vector>

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"

namespace vn {

// A decision variable as a solver takes it once the data is known: every entry's bounds, in
// row-major order. Binary variables are bounded by 0 and 1.
struct BoundedVariable {
  std::string name;
  DecisionVarKind kind;
  std::vector<uint64_t> shape;
  std::vector<double> lower;
  std::vector<double> upper;
};

// Every decision variable of the problem, in name order, with checked data.
std::vector<BoundedVariable> bounded_variables(const ProblemSymbols& symbols,
                                               const InstanceData& data, void (*poll)());

}  // namespace vn
