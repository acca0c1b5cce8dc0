/*
 * Hands out each element's values at a frame's own rows by walking up the parent chain. Values
 * bound here are returned directly, a parent's values are gathered through parent_rows_, and
 * whole-number bindings are turned into doubles; each of these is made on first need and cached. A
 * binding here hides any binding of the same element above. keep filters the rows and drops what
 * was brought down, so it is rebuilt against the new parent_rows_.
 */
#include "instance/frame.hpp"

#include <algorithm>

namespace vn {

namespace {

// The values at the rows given by `rows` (a row of the frame above each).
ElementValues gathered(const ElementValues& above, const Buffer<RowId>& rows) {
  // A uniform column is shared as is; otherwise row r takes the parent's row rows[r], so [4, 9]
  // through rows [0, 0, 1] gives [4, 4, 9].
  if (const Numbers* numbers = std::get_if<Numbers>(&above)) {
    if (numbers->is_uniform()) return *numbers;
    Buffer<double> values(rows.size());
    const double* from = numbers->values().data();
    for (size_t r = 0; r < rows.size(); ++r) values[r] = from[rows[r]];
    return Numbers::per_row(std::move(values));
  }
  const Views& views = std::get<Views>(above);
  Views result{views.array, views.level, {}};
  if (views.items.size() == 1) {
    result.items = views.items;
  } else {
    result.items.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) result.items[r] = views.items[rows[r]];
  }
  return result;
}

template <class T, class A>
void keep_flagged(std::vector<T, A>& values, const std::vector<uint8_t>& flags) {
  // Compacts in place, in order; flags needs an entry for every value.
  size_t kept = 0;
  for (size_t r = 0; r < values.size(); ++r) {
    if (flags[r]) values[kept++] = values[r];
  }
  values.resize(kept);
}

}  // namespace

const ElementValues* Frame::values_of(uint32_t id) const {
  // The search order is own bindings, then what was already brought down, then a whole-number
  // binding, then the parent.
  for (const auto& [bound, values] : bound_) {
    if (bound == id) return &values;
  }
  for (const auto& [bound, values] : inherited_) {
    if (bound == id) return values.get();
  }
  if (binds_whole(id)) {
    const Indices whole = cached_indices(id);
    Buffer<double> numbers(whole->begin(), whole->end());
    // The unique_ptr keeps the returned address fixed as inherited_ grows.
    inherited_.emplace_back(id,
                            std::make_unique<ElementValues>(Numbers::per_row(std::move(numbers))));
    return inherited_.back().second.get();
  }
  if (!parent_) return nullptr;
  const ElementValues* above = parent_->values_of(id);
  if (!above) return nullptr;
  inherited_.emplace_back(id, std::make_unique<ElementValues>(gathered(*above, parent_rows_)));
  return inherited_.back().second.get();
}

void Frame::keep(const std::vector<uint8_t>& flags) {
  keep_flagged(parent_rows_, flags);
  for (auto& [id, values] : bound_) {
    // Uniform numbers and a single shared view have no per-row entries to filter.
    if (Numbers* numbers = std::get_if<Numbers>(&values); numbers && !numbers->is_uniform()) {
      keep_flagged(numbers->values(), flags);
    } else if (Views* views = std::get_if<Views>(&values); views && views->items.size() > 1) {
      keep_flagged(views->items, flags);
    }
  }
  // The elements bound by their whole numbers keep them; the rest is made again on need.
  std::vector<std::pair<uint32_t, Indices>> kept;
  // This is read before indices_ is replaced; a new buffer is filtered because the old one is
  // shared, const, with readers.
  for (uint32_t element : whole_) {
    auto values = std::make_shared<Buffer<int64_t>>(*cached_indices(element));
    keep_flagged(*values, flags);
    kept.emplace_back(element, std::move(values));
  }
  // What was brought down fits the old parent_rows_, so it is dropped and rebuilt on need.
  inherited_.clear();
  indices_ = std::move(kept);
  rows_ = parent_rows_.size();
}

Indices Frame::whole_values(uint32_t element) const {
  if (binds_whole(element)) return cached_indices(element);
  // A binding here of another kind hides a whole-number binding above.
  if (binds(element)) return nullptr;
  return parent_ && parent_->whole_values(element) ? cached_indices(element) : nullptr;
}

bool Frame::binds_whole(uint32_t element) const {
  return std::find(whole_.begin(), whole_.end(), element) != whole_.end();
}

bool Frame::binds(uint32_t element) const {
  return binds_whole(element) || std::any_of(bound_.begin(), bound_.end(),
                                             [&](const auto& b) { return b.first == element; });
}

void Frame::bind_whole(uint32_t element, Indices values) {
  whole_.push_back(element);
  indices_.emplace_back(element, std::move(values));
}

Indices Frame::cached_indices(uint32_t element) const {
  for (const auto& [id, indices] : indices_) {
    if (id == element) return indices;
  }
  // What the frames above keep of an element bound here is another binding's.
  if (!parent_ || binds(element)) return nullptr;
  const Indices above = parent_->cached_indices(element);
  if (!above) return nullptr;
  // Brought down as whole numbers, where the values would be brought down and converted again.
  auto indices = std::make_shared<Buffer<int64_t>>(rows_);
  const int64_t* from = above->data();
  // Parent indices [5, 7] with parent_rows_ [0, 0, 1] give [5, 5, 7].
  for (size_t r = 0; r < rows_; ++r) (*indices)[r] = from[parent_rows_[r]];
  indices_.emplace_back(element, indices);
  return indices;
}

void Frame::cache_indices(uint32_t element, Indices indices) const {
  indices_.emplace_back(element, std::move(indices));
}

}  // namespace vn
