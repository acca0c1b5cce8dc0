#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "evaluate/instance_data.hpp"
#include "instance/buffer.hpp"

namespace vn {

// Expansion works on many index tuples at once: a frame is a table whose rows are the tuples
// the enclosing sums, products and forall lists give their elements, and every expression is
// expanded for all rows of its frame in one pass, as NumPy works on whole arrays.

// A number at every row: one for all rows, or one per row.
class Numbers {
 public:
  Numbers() = default;
  static Numbers uniform(double value) { return Numbers(value); }
  static Numbers per_row(Buffer<double> values) { return Numbers(std::move(values)); }

  bool is_uniform() const { return uniform_; }
  double operator[](size_t row) const { return uniform_ ? value_ : values_[row]; }
  double value() const { return value_; }  // of a uniform column
  Buffer<double>& values() { return values_; }
  const Buffer<double>& values() const { return values_; }
  // One number per row, for `rows` rows.
  Buffer<double> spread(size_t rows) && {
    if (uniform_) return Buffer<double>(rows, value_);
    return std::move(values_);
  }

 private:
  explicit Numbers(double value) : uniform_(true), value_(value) {}
  explicit Numbers(Buffer<double> values) : uniform_(false), values_(std::move(values)) {}
  bool uniform_ = true;
  double value_ = 0;
  Buffer<double> values_;
};

// A part of one data array at every row: item items[r] of `level` (its numbers when `level` is
// the array's last).
struct Views {
  const InstanceArray* array = nullptr;
  uint64_t level = 0;
  Buffer<uint64_t> items;  // one per row, or a single one shared by every row
  uint64_t item(size_t row) const { return items.size() == 1 ? items[0] : items[row]; }
  uint64_t ndim() const { return array->ndim - level; }
  // The number of rows of the item at `row`, whose level is above the last.
  uint64_t size(size_t row) const {
    const std::vector<uint64_t>& offsets = array->offsets[level];
    const uint64_t i = item(row);
    return offsets[i + 1] - offsets[i];
  }
};

// What an element stands for at every row: a number, or a row of an array.
using ElementValues = std::variant<Numbers, Views>;

using RowId = uint32_t;

// Whole numbers at every row, shared by the frame that keeps them and whoever reads them.
using Indices = std::shared_ptr<const Buffer<int64_t>>;

class Frame {
 public:
  // The frame with one row and nothing bound, where every part starts.
  Frame() : rows_(1) {}
  // Each row of `parent` repeated once for each value an element takes there: row r is row
  // parent_rows[r] of the parent, with what `bound` gives at r (the element's value, and where
  // needed its position among the values it takes).
  Frame(const Frame& parent, Buffer<RowId> parent_rows,
        std::vector<std::pair<uint32_t, ElementValues>> bound)
      : rows_(parent_rows.size()),
        parent_(&parent),
        parent_rows_(std::move(parent_rows)),
        bound_(std::move(bound)) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  size_t rows() const { return rows_; }
  const Buffer<RowId>& parent_rows() const { return parent_rows_; }

  // The values bound to `id` here or by an enclosing frame, at this frame's rows; null when no
  // frame binds it.
  const ElementValues* values_of(uint32_t id) const;

  // Keeps the rows whose flag is set, in order.
  void keep(const std::vector<uint8_t>& flags);

  // The values of an element as indices, kept once made (an element indexes several arrays),
  // here or by an enclosing frame; null when neither has made them.
  Indices cached_indices(uint32_t element) const;
  void cache_indices(uint32_t element, Indices indices) const;
  // Binds an element over a range here by its values as whole numbers, as they are made: most
  // such elements only index, and their values as numbers are made on first need.
  void bind_whole(uint32_t element, Indices values);
  // The values of an element bound so, here or by an enclosing frame; null for an element
  // bound otherwise.
  Indices whole_values(uint32_t element) const;

 private:
  size_t rows_;
  const Frame* parent_ = nullptr;
  Buffer<RowId> parent_rows_;
  std::vector<std::pair<uint32_t, ElementValues>> bound_;
  // The values of enclosing frames brought down to these rows, and those of elements bound by
  // their whole numbers made numbers, on first use; each behind a pointer of its own, so that
  // what values_of returned stays where it is.
  mutable std::vector<std::pair<uint32_t, std::unique_ptr<ElementValues>>> inherited_;
  mutable std::vector<std::pair<uint32_t, Indices>> indices_;
  std::vector<uint32_t> whole_;  // the elements bound by bind_whole

  bool binds_whole(uint32_t element) const;
  bool binds(uint32_t element) const;  // here, by values or by whole numbers
};

}  // namespace vn
