/*
 * Builds, copies and moves instance arrays whose `values` span points either into the array's own
 * vector or into a buffer that a keeper holds alive. Whenever the owning vector changes hands, the
 * span must be repointed.
 */
#include "evaluate/instance_data.hpp"

namespace vn {

InstanceArray& InstanceArray::operator=(const InstanceArray& other) {
  if (this == &other) return *this;
  ndim = other.ndim;
  offsets = other.offsets;
  own_ = other.own_;
  keeper_ = other.keeper_;
  // A kept buffer is shared as it is. Owned numbers are read from this array's own copy, because
  // the other's span points into the other's vector.
  values = other.keeper_ ? other.values : std::span<const double>(own_);
  return *this;
}

InstanceArray& InstanceArray::operator=(InstanceArray&& other) noexcept {
  ndim = other.ndim;
  offsets = std::move(other.offsets);
  // Read before keeper_ is moved, since the other's keeper is null afterwards.
  const bool kept = other.keeper_ != nullptr;
  own_ = std::move(other.own_);  // a vector moved keeps its buffer
  keeper_ = std::move(other.keeper_);
  values = kept ? other.values : std::span<const double>(own_);
  // The other no longer holds its numbers, so its span is cleared.
  other.values = {};
  return *this;
}

namespace {

std::vector<std::vector<uint64_t>> dense_offsets(const std::vector<uint64_t>& shape) {
  std::vector<std::vector<uint64_t>> levels;
  uint64_t items = 1;  // at level k
  for (uint64_t length : shape) {
    std::vector<uint64_t> offsets(items + 1);
    // Shape {2, 3} gives level 0 {0, 2} and level 1 {0, 3, 6}. An empty shape gives no levels, as
    // a scalar has none.
    for (uint64_t i = 0; i <= items; ++i) offsets[i] = i * length;
    levels.push_back(std::move(offsets));
    items *= length;
  }
  return levels;
}

}  // namespace

InstanceArray InstanceArray::owning(uint64_t ndim, std::vector<double> values,
                                    std::vector<std::vector<uint64_t>> offsets) {
  InstanceArray array;
  array.ndim = ndim;
  array.offsets = std::move(offsets);
  array.own_ = std::move(values);
  // Set only after own_ holds the numbers. When the result is moved out, the move assignment
  // repoints the span.
  array.values = array.own_;
  return array;
}

InstanceArray InstanceArray::number(double value) { return owning(0, {value}, {}); }

InstanceArray InstanceArray::dense(std::vector<double> values, const std::vector<uint64_t>& shape) {
  return owning(shape.size(), std::move(values), dense_offsets(shape));
}

InstanceArray InstanceArray::dense(std::span<const double> values,
                                   const std::vector<uint64_t>& shape,
                                   std::shared_ptr<const void> keeper) {
  InstanceArray array;
  array.ndim = shape.size();
  array.offsets = dense_offsets(shape);
  array.keeper_ = std::move(keeper);
  array.values = values;
  return array;
}

bool InstanceArray::is_jagged_at(uint64_t axis) const {
  // The items of level `axis` are the rows whose lengths give that axis.
  if (axis >= offsets.size()) return false;
  const std::vector<uint64_t>& level = offsets[axis];
  // Each item's length is compared with the first item's length. Level {0, 3, 6, 8} has lengths 3,
  // 3, 2 and is jagged; a level of one item never is.
  for (size_t i = 2; i < level.size(); ++i) {
    if (level[i] - level[i - 1] != level[1] - level[0]) return true;
  }
  return false;
}

}  // namespace vn
