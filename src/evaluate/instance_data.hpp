#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vn {

// The value of one placeholder: a number, or an array of `ndim` axes whose rows may differ in
// length (jagged). Stored flat, as nested lists are in columnar formats: the numbers in order,
// and for each axis the offsets at which each item of that level starts in the next level down.
// A dense array is the special case where every row has the same length.
struct InstanceArray {
  uint64_t ndim = 0;
  std::vector<double> values;
  // offsets[k] has one entry more than level k has items: item i of level k holds the items
  // [offsets[k][i], offsets[k][i + 1]) of level k + 1 (of `values` below the last axis). Level 0
  // is the whole array, a single item.
  std::vector<std::vector<uint64_t>> offsets;

  // A scalar.
  static InstanceArray number(double value) { return {0, {value}, {}}; }
  // A dense array of the given shape, its values in row-major order.
  static InstanceArray dense(std::vector<double> values, const std::vector<uint64_t>& shape);

  // The length of every item of level `axis`, when they are all alike; nothing if rows differ.
  bool is_jagged_at(uint64_t axis) const;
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
