#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vn {

// The value of one placeholder: a number, or an array of `ndim` axes whose rows may differ in
// length (jagged). Stored flat, as nested lists are in columnar formats: the numbers in order,
// and for each axis the offsets at which each item of that level starts in the next level down.
// A dense array is the special case where every row has the same length.
struct InstanceArray {
  uint64_t ndim = 0;
  // The numbers, the array's own or those of a buffer `keeper` keeps alive (a NumPy array's, read
  // where they lie: the data of a large instance need not be copied to be read).
  std::span<const double> values;
  // offsets[k] has one entry more than level k has items: item i of level k holds the items
  // [offsets[k][i], offsets[k][i + 1]) of level k + 1 (of `values` below the last axis). Level 0
  // is the whole array, a single item.
  std::vector<std::vector<uint64_t>> offsets;

  InstanceArray() = default;
  InstanceArray(const InstanceArray& other) { *this = other; }
  InstanceArray(InstanceArray&& other) noexcept { *this = std::move(other); }
  InstanceArray& operator=(const InstanceArray& other);
  InstanceArray& operator=(InstanceArray&& other) noexcept;

  // A scalar.
  static InstanceArray number(double value);
  // A dense array of the given shape, its values in row-major order.
  static InstanceArray dense(std::vector<double> values, const std::vector<uint64_t>& shape);
  // The same over numbers that `keeper` keeps alive.
  static InstanceArray dense(std::span<const double> values, const std::vector<uint64_t>& shape,
                             std::shared_ptr<const void> keeper);
  // An array of `ndim` axes whose numbers are its own.
  static InstanceArray owning(uint64_t ndim, std::vector<double> values,
                              std::vector<std::vector<uint64_t>> offsets);

  // The length of every item of level `axis`, when they are all alike; nothing if rows differ.
  bool is_jagged_at(uint64_t axis) const;

 private:
  std::vector<double> own_;
  std::shared_ptr<const void> keeper_;
};

using InstanceData = std::map<std::string, InstanceArray>;

// A part of an instance array: item `item` of level `level`. A view at level ndim is one number.
struct ArrayView {
  const InstanceArray* array = nullptr;
  uint64_t level = 0;
  uint64_t item = 0;

  uint64_t ndim() const { return array->ndim - level; }
  uint64_t size() const {
    const std::vector<uint64_t>& offsets = array->offsets[level];
    return offsets[item + 1] - offsets[item];
  }
  // Row `i` of this view, which must be below size().
  ArrayView row(uint64_t i) const { return {array, level + 1, array->offsets[level][item] + i}; }
  double number() const { return array->values[item]; }
};

inline ArrayView whole(const InstanceArray& array) { return {&array, 0, 0}; }

}  // namespace vn
