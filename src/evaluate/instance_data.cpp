#include "evaluate/instance_data.hpp"

namespace vn {

InstanceArray InstanceArray::dense(std::vector<double> values, const std::vector<uint64_t>& shape) {
  InstanceArray array{shape.size(), std::move(values), {}};
  uint64_t items = 1;  // at level k
  for (uint64_t length : shape) {
    std::vector<uint64_t> offsets(items + 1);
    for (uint64_t i = 0; i <= items; ++i) offsets[i] = i * length;
    array.offsets.push_back(std::move(offsets));
    items *= length;
  }
  return array;
}

bool InstanceArray::is_jagged_at(uint64_t axis) const {
  // The items of level `axis` are the rows whose lengths give that axis.
  if (axis >= offsets.size()) return false;
  const std::vector<uint64_t>& level = offsets[axis];
  for (size_t i = 2; i < level.size(); ++i) {
    if (level[i] - level[i - 1] != level[1] - level[0]) return true;
  }
  return false;
}

}  // namespace vn
