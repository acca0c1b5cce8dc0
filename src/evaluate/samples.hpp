#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vn {

// One decision variable's values in every sample: sample s holds row(s), its elements in
// row-major order, of the given shape. Samples that lie in one array (a dict's) are found from
// its start, those of a Record each by its own pointer.
struct VariableSamples {
  std::vector<uint64_t> shape;
  size_t count = 0;
  const double* start = nullptr;
  size_t stride = 0;
  std::vector<const double*> rows;  // when not in one array
  const double* row(size_t s) const { return rows.empty() ? start + s * stride : rows[s]; }
};
using SampleData = std::map<std::string, VariableSamples>;

}  // namespace vn
