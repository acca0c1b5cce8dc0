/*
 * Converts sample-set records between dense arrays and coordinate (COO) form, selects and appends
 * their samples, and writes and reads them as text and JSON. A solution holds either a dense or a
 * sparse series per variable, each keeping one entry per sample in Ragged buffers, and std::visit
 * picks the code for whichever it is. Conversion to dense first runs check_dense_series over every
 * entry (shape size, total element budget, coordinates in range) and only then allocates, with
 * spread filling the zero arrays. The JSON readers bound axes by kMaxAxes and check list lengths
 * against each other before building an entry.
 */
#include "sample_set/record.hpp"

#include <algorithm>

#include "model/error.hpp"
#include "sample_set/float_text.hpp"
#include "sample_set/json_reader.hpp"
#include "sample_set/json_writer.hpp"

namespace vn {

// An empty shape (a scalar) gives 1, any zero dimension gives 0, and an overflowing product gives
// nullopt.
std::optional<uint64_t> element_count(std::span<const uint64_t> shape) {
  uint64_t count = 1;
  for (uint64_t dim : shape) {
    if (__builtin_mul_overflow(count, dim, &count)) return std::nullopt;
  }
  return count;
}

std::string bracketed(std::span<const uint64_t> values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(values[i]);
  }
  return text + "]";
}

namespace {

// Dense to coordinate form: every element that is not 0.0 (NaN included), in row-major order.
CooSeries sparse_of(const DenseSeries& dense) {
  CooSeries sparse;
  sparse.axes.reserve(dense.size());
  for (size_t i = 0; i < dense.size(); ++i) {
    const std::span<const double> data = dense.data[i];
    const std::span<const uint64_t> shape = dense.shapes[i];
    const size_t ndim = shape.size();
    // NaN compares unequal to 0.0 and is kept, while -0.0 equals 0.0 and is dropped.
    const size_t nnz = static_cast<size_t>(
        std::count_if(data.begin(), data.end(), [](double x) { return x != 0.0; }));
    // Indices are laid out axis by axis: the coordinate on axis a of the k-th non-zero sits at a *
    // nnz + k.
    double* values = sparse.values.push_uninitialized(nnz);
    uint64_t* indices = sparse.indices.push_uninitialized(ndim * nnz);
    sparse.axes.push_back(ndim);
    sparse.shapes.push(shape);
    // Every buffer gets a run for every sample, even an empty one, so sample i stays run i in all
    // of them.
    if (nnz == 0) continue;
    // A scalar has one element, so a count of 1 means that value alone, with no coordinates.
    if (ndim == 0) {
      values[0] = data[0];
      continue;
    }
    // Rows along the last axis; `prefix` holds the coordinates of the current row.
    const uint64_t last = shape[ndim - 1];
    // `last` cannot be 0 here, because a zero dimension leaves no elements and nnz 0.
    const size_t rows = data.size() / last;
    uint64_t* last_axis = indices + (ndim - 1) * nnz;
    std::vector<uint64_t> prefix(ndim - 1, 0);
    // Shape [2, 3] with data [0, 5, 0, 0, 0, 7] gives values [5, 7] and indices [0, 1, 1, 2]: axis
    // 0 holds rows 0 and 1, axis 1 holds columns 1 and 2.
    size_t k = 0;
    for (size_t row = 0; row < rows; ++row) {
      const double* elements = data.data() + row * last;
      for (uint64_t j = 0; j < last; ++j) {
        if (elements[j] == 0.0) continue;
        values[k] = elements[j];
        for (size_t a = 0; a + 1 < ndim; ++a) indices[a * nnz + k] = prefix[a];
        last_axis[k] = j;
        ++k;
      }
      // After each row the leading coordinates advance like an odometer, rightmost fastest. With
      // shape [2, 2, 3], prefix runs [0, 0], [0, 1], [1, 0], [1, 1].
      for (size_t a = ndim - 1; a-- > 0;) {
        if (++prefix[a] < shape[a]) break;
        prefix[a] = 0;
      }
    }
  }
  return sparse;
}

// Lists the k-th value's coordinate on each axis the entry has, next to its shape.
[[noreturn]] void outside_shape(const CooEntry& entry, size_t k) {
  std::vector<uint64_t> at(entry.axes);
  for (size_t a = 0; a < entry.axes; ++a) at[a] = entry.axis(a)[k];
  fail(ErrorKind::Index,
       "Failed to get a mutable reference to the array at " + bracketed(at) +
           ". This might be caused by the shape mismatch. shape: " + bracketed(entry.shape));
}

// Checks every entry of one variable's series before the first array is allocated; `total`
// counts the elements of every array the conversion makes.
void check_dense_series(const std::string& name, const CooSeries& series, uint64_t& total) {
  for (size_t i = 0; i < series.size(); ++i) {
    const CooEntry entry = series[i];
    // Arrays are addressed in signed bytes, even those with no elements: the product of the
    // non-zero dimensions must be addressable.
    uint64_t extent = sizeof(double);
    // Multiplying by max(dim, 1) keeps a zero dimension from hiding the others: shape [0, 2^62] is
    // still rejected, since 8 * 2^62 overflows.
    for (uint64_t dim : entry.shape) {
      if (__builtin_mul_overflow(extent, std::max<uint64_t>(dim, 1), &extent) ||
          extent > static_cast<uint64_t>(INT64_MAX)) {
        fail(ErrorKind::Value, "the shape " + bracketed(entry.shape) + " of " + name +
                                   " in sample " + std::to_string(i) +
                                   " is too large for an array");
      }
    }
    const std::optional<uint64_t> count = element_count(entry.shape);
    // `total` runs across all variables of one conversion, so arrays that fit one at a time can
    // still exceed kMaxDenseElements together.
    if (!count || __builtin_add_overflow(total, *count, &total) || total > kMaxDenseElements) {
      fail(ErrorKind::Value,
           "the dense arrays would hold more than " + std::to_string(kMaxDenseElements) +
               " elements, more than one conversion may allocate (variable " + name + ", sample " +
               std::to_string(i) + ", shape " + bracketed(entry.shape) + ")");
    }
    for (size_t k = 0; k < entry.values.size(); ++k) {
      // The axis count must match the shape's length; this is tested only for entries with values,
      // since an entry without values has no coordinates to place.
      if (entry.axes != entry.shape.size()) outside_shape(entry, k);
      for (size_t a = 0; a < entry.axes; ++a) {
        if (entry.axis(a)[k] >= entry.shape[a]) outside_shape(entry, k);
      }
    }
  }
}

// Writes a checked entry's values into its array of zeros, row-major.
void spread(const CooEntry& entry, double* data) {
  for (size_t k = 0; k < entry.values.size(); ++k) {
    uint64_t offset = 0;
    // Row-major offset: shape [2, 3] and coordinates (1, 2) give (0 * 2 + 1) * 3 + 2 = 5.
    for (size_t a = 0; a < entry.axes; ++a) offset = offset * entry.shape[a] + entry.axis(a)[k];
    data[offset] = entry.values[k];  // a repeated coordinate keeps the last value
  }
}

DenseSeries dense_of(const CooSeries& sparse) {
  DenseSeries dense;
  for (size_t i = 0; i < sparse.size(); ++i) {
    const CooEntry entry = sparse[i];
    // The Ragged run is opened by a resize and so holds zeros, and element_count cannot overflow
    // here because to_dense ran check_dense_series first.
    double* data = dense.data.push_uninitialized(*element_count(entry.shape));
    dense.shapes.push(entry.shape);
    spread(entry, data);
  }
  return dense;
}

// Every sample of a variable must have the first one's shape to stack into one array.
void require_one_shape(const std::string& name, const Ragged<uint64_t>& shapes) {
  for (size_t i = 1; i < shapes.size(); ++i) {
    if (!std::ranges::equal(shapes[i], shapes[0])) {
      fail(ErrorKind::Value, "the samples of " + name +
                                 " differ in shape: " + bracketed(shapes[0]) + " in sample 0, " +
                                 bracketed(shapes[i]) + " in sample " + std::to_string(i));
    }
  }
}

template <class Out, class In, class F>
Out map_series(const In& in, F convert) {
  Out out;
  for (const auto& [name, series] : in) out.emplace(name, convert(series));
  return out;
}

void check_selectable(size_t size, std::span<const size_t> positions, const std::string& what) {
  // Same rule as for evaluations: an empty series is let through, and only the last of the
  // increasing positions is checked.
  if (size != 0 && !positions.empty() && positions.back() >= size) {
    fail(ErrorKind::Value, "cannot select sample " + std::to_string(positions.back()) + ": " +
                               what + " holds " + std::to_string(size) + " samples");
  }
}

}  // namespace

Record to_dense(const Record& record) {
  // A dense record comes back unchanged.
  if (record.is_dense()) return record;
  const auto& sparse = std::get<SparseSolution>(record.solution);
  uint64_t total = 0;
  // Every variable is checked before any array is built, so a failure allocates nothing.
  for (const auto& [name, series] : sparse) check_dense_series(name, series, total);
  return {map_series<DenseSolution>(sparse, dense_of), record.num_occurrences};
}

std::optional<StackedValues> stacked_values(const Record& record, const std::string& name) {
  return std::visit(
      [&](const auto& solution) -> std::optional<StackedValues> {
        const auto found = solution.find(name);
        if (found == solution.end()) return std::nullopt;
        const auto& series = found->second;
        // The stacked shape starts with the sample count: 3 samples of shape [2, 2] give [3, 2, 2]
        // and 12 values, and no samples give shape [0] and no data.
        StackedValues stacked{{series.size()}, {}};
        if (series.size() == 0) return stacked;
        require_one_shape(name, series.shapes);
        const std::span<const uint64_t> shape = series.shapes[0];
        stacked.shape.insert(stacked.shape.end(), shape.begin(), shape.end());
        // Dense samples are already row-major and are concatenated in order.
        if constexpr (std::is_same_v<std::decay_t<decltype(series)>, DenseSeries>) {
          stacked.data.reserve(series.size() * series.data[0].size());
          for (size_t i = 0; i < series.size(); ++i) {
            stacked.data.insert(stacked.data.end(), series.data[i].begin(), series.data[i].end());
          }
        } else {
          // Sparse samples are checked as in a conversion, then each is spread into its own slice
          // of one zeroed buffer.
          uint64_t total = 0;
          check_dense_series(name, series, total);
          const uint64_t size = *element_count(shape);
          stacked.data.assign(series.size() * size, 0.0);
          for (size_t i = 0; i < series.size(); ++i)
            spread(series[i], stacked.data.data() + i * size);
        }
        return stacked;
      },
      record.solution);
}

Record to_sparse(const Record& record) {
  // A sparse record comes back unchanged.
  if (!record.is_dense()) return record;
  return {map_series<SparseSolution>(std::get<DenseSolution>(record.solution), sparse_of),
          record.num_occurrences};
}

Record select(const Record& record, std::span<const size_t> positions) {
  Record kept;
  std::visit(
      [&](const auto& solution) {
        using Map = std::decay_t<decltype(solution)>;
        Map selected;
        for (const auto& [name, series] : solution) {
          check_selectable(series.size(), positions, "the solution of " + name);
          // An empty series is carried over as it is, matching the check above, which lets any
          // positions through for it.
          if (series.size() == 0) {
            selected.emplace(name, series);
            continue;
          }
          typename Map::mapped_type part;
          if constexpr (std::is_same_v<Map, DenseSolution>) {
            part.data = series.data.select(positions);
            part.shapes = series.shapes.select(positions);
          } else {
            part.indices = series.indices.select(positions);
            // `axes` is a plain vector with one count per sample, so gather picks it out alongside
            // the Ragged buffers.
            part.axes = gather(series.axes, positions);
            part.values = series.values.select(positions);
            part.shapes = series.shapes.select(positions);
          }
          selected.emplace(name, std::move(part));
        }
        kept.solution = std::move(selected);
      },
      record.solution);
  check_selectable(record.num_occurrences.size(), positions, "num_occurrences");
  if (!record.num_occurrences.empty()) {
    kept.num_occurrences = gather(record.num_occurrences, positions);
  }
  return kept;
}

void extend(Record& into, const Record& more) {
  // Only a sparse `more` can be appended, and `into` is read as sparse too.
  if (more.is_dense()) {
    fail(ErrorKind::Value, "Failed to extend the sparse solution with the dense solution.");
  }
  auto& solution = std::get<SparseSolution>(into.solution);
  for (const auto& [name, series] : std::get<SparseSolution>(more.solution)) {
    // A name only `more` has gets a new empty series first, then takes `more`'s samples.
    CooSeries& target = solution[name];
    target.indices.append(series.indices);
    target.axes.insert(target.axes.end(), series.axes.begin(), series.axes.end());
    target.values.append(series.values);
    target.shapes.append(series.shapes);
  }
  into.num_occurrences.insert(into.num_occurrences.end(), more.num_occurrences.begin(),
                              more.num_occurrences.end());
}

// ---- text

namespace {

template <class T, class F>
void append_list(std::string& out, std::span<const T> items, F append_item) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    append_item(out, items[i]);
  }
  out += ']';
}

void append_tuple(std::string& out, std::span<const uint64_t> items) {
  out += '(';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(items[i]);
  }
  // A single item is written Python-style as "(3,)", and none gives "()".
  out += items.size() == 1 ? ",)" : ")";
}

void append_index(std::string& out, uint64_t index) { out += std::to_string(index); }

// Nested brackets, one level per axis: "[[0, 1], [2.5, 0]]". The readers bound the axes by
// kMaxAxes, and so the depth of this recursion.
void append_array(std::string& out, std::span<const double> data, std::span<const uint64_t> shape) {
  if (shape.empty()) return append_float(out, data[0], FloatStyle::Display);
  // The stride is the element count under one index of the first axis: shape [2, 3] with 6
  // elements gives 3. A zero first dimension writes "[]".
  const size_t stride = shape[0] == 0 ? 0 : data.size() / shape[0];
  out += '[';
  for (uint64_t i = 0; i < shape[0]; ++i) {
    if (i > 0) out += ", ";
    append_array(out, data.subspan(i * stride, stride), shape.subspan(1));
  }
  out += ']';
}

void append_entry(std::string& out, const CooEntry& entry) {
  out += "((";
  for (size_t a = 0; a < entry.axes; ++a) {
    if (a > 0) out += ", ";
    append_list(out, entry.axis(a), append_index);
  }
  // Written as ((axis 0 indices, axis 1 indices, ...), values, shape), with a trailing comma when
  // there is one axis, as in a one-item tuple.
  out += entry.axes == 1 ? ",), " : "), ";
  append_list(out, entry.values,
              [](std::string& text, double x) { append_float(text, x, FloatStyle::Python); });
  out += ", ";
  append_tuple(out, entry.shape);
  out += ')';
}

}  // namespace

std::string to_text(const Record& record) {
  std::string out = "Record(solution={";
  bool first = true;
  std::visit(
      [&](const auto& solution) {
        for (const auto& [name, series] : solution) {
          if (!first) out += ", ";
          first = false;
          // Names are placed between single quotes without escaping.
          out += "'" + name + "': [";
          for (size_t i = 0; i < series.size(); ++i) {
            if (i > 0) out += ", ";
            if constexpr (std::is_same_v<std::decay_t<decltype(series)>, DenseSeries>) {
              append_array(out, series.data[i], series.shapes[i]);
            } else {
              append_entry(out, series[i]);
            }
          }
          out += ']';
        }
      },
      record.solution);
  out += "}, num_occurrences=";
  append_list(out, std::span<const int64_t>(record.num_occurrences),
              [](std::string& text, int64_t n) { text += std::to_string(n); });
  return out + ")";
}

// ---- JSON

std::string to_json(const Record& record) {
  JsonWriter json;
  json.begin_object().key("solution").begin_object();
  if (record.is_dense()) {
    json.key("Dense").begin_object();
    for (const auto& [name, series] : std::get<DenseSolution>(record.solution)) {
      json.key(name).begin_array();
      for (size_t i = 0; i < series.size(); ++i) {
        // Each dense sample carries version 1, which read_dense_array insists on.
        json.begin_object().key("v").value(int64_t{1});
        json.key("dim").list(series.shapes[i]).key("data").list(series.data[i]).end_object();
      }
      json.end_array();
    }
  } else {
    json.key("Sparse").begin_object();
    for (const auto& [name, series] : std::get<SparseSolution>(record.solution)) {
      json.key(name).begin_array();
      for (size_t i = 0; i < series.size(); ++i) {
        const CooEntry entry = series[i];
        json.begin_object().key("non_zero_indices").begin_array();
        // Indices are written one list per axis, matching their axis-major storage.
        for (size_t a = 0; a < entry.axes; ++a) json.list(entry.axis(a));
        json.end_array().key("non_zero_values").list(entry.values);
        json.key("shape").list(entry.shape).end_object();
      }
      json.end_array();
    }
  }
  json.end_object().end_object();
  json.key("num_occurrences").list(record.num_occurrences);
  return json.end_object().take();
}

namespace {

[[noreturn]] void too_many_axes(const JsonReader& json, size_t axes) {
  json.fail_at_last("the array has " + std::to_string(axes) + " axes, more than the " +
                    std::to_string(kMaxAxes) + " an array may have");
}

// {"v": 1, "dim": [...], "data": [...]}
void read_dense_array(JsonReader& json, DenseSeries& series) {
  std::vector<uint64_t> dim;
  std::vector<double> data;
  const char* const names[] = {"v", "dim", "data"};
  const uint64_t seen = json.read_fields(
      names,
      [&](size_t field) {
        if (field == 0) {
          // Only version 1 is accepted.
          if (json.read_unsigned() != 1) json.fail_at_last("unknown array version, expected 1");
        } else if (field == 1) {
          dim = read_unsigned_integers(json);
        } else {
          data = read_floats(json);
        }
      },
      /*deny_unknown=*/true);
  // All three fields are required.
  json.require(seen, names, 0b111);
  if (dim.size() > kMaxAxes) too_many_axes(json, dim.size());
  const std::optional<uint64_t> count = element_count(dim);
  // An overflowing product counts as a mismatch, since no data list can be that long.
  if (!count || *count != data.size()) {
    json.fail_at_last("the array holds " + std::to_string(data.size()) +
                      " elements, which does not match its dimensions " + bracketed(dim));
  }
  series.push(data, dim);
}

// {"non_zero_indices": [[...], ...], "non_zero_values": [...], "shape": [...]}, or the three
// fields as an array in that order.
void read_coo(JsonReader& json, CooSeries& series) {
  std::vector<std::vector<uint64_t>> indices;
  std::vector<double> values;
  std::vector<uint64_t> shape;
  auto read_field = [&](size_t field) {
    if (field == 0) {
      read_list(json, indices, read_unsigned_integers);
    } else if (field == 1) {
      values = read_floats(json);
    } else {
      shape = read_unsigned_integers(json);
    }
  };
  const char* const names[] = {"non_zero_indices", "non_zero_values", "shape"};
  if (json.at_array()) {
    json.begin_array();
    for (size_t field = 0; field < 3; ++field) {
      // Too few items fails with the count found so far, e.g. "invalid length 2" when only two
      // were given.
      if (!json.next_item()) {
        json.fail_at_last("invalid length " + std::to_string(field) +
                          ", expected an array of 3 elements");
      }
      read_field(field);
    }
    // A fourth item also fails, placed at the end of that item's first token.
    if (json.next_item()) json.fail("invalid length, expected an array of 3 elements");
  } else {
    json.require(json.read_fields(names, read_field), names, 0b111);
  }
  // More axes than kMaxAxes in either list fails with the larger count.
  if (indices.size() > kMaxAxes || shape.size() > kMaxAxes) {
    too_many_axes(json, std::max(indices.size(), shape.size()));
  }
  // Every axis list is checked before the flat list is reserved, so that its size is what the
  // text holds, not what a count of axes times a count of values would claim.
  for (size_t a = 0; a < indices.size(); ++a) {
    if (indices[a].size() != values.size()) {
      json.fail_at_last("the COO entry holds " + std::to_string(values.size()) + " values but " +
                        std::to_string(indices[a].size()) + " indices on axis " +
                        std::to_string(a));
    }
  }
  std::vector<uint64_t> flat;
  // Flattened axis by axis, the same layout sparse_of writes.
  flat.reserve(indices.size() * values.size());
  for (const std::vector<uint64_t>& axis : indices)
    flat.insert(flat.end(), axis.begin(), axis.end());
  series.push({indices.size(), flat, values, shape});
}

// {name: [item, ...], ...}
template <class Series, class ReadItem>
void read_series_map(JsonReader& json, std::map<std::string, Series>& into, ReadItem read_item) {
  read_map(json, into, [&](JsonReader& j, Series& series) {
    j.begin_array();
    while (j.next_item()) read_item(j, series);
  });
}

Solution read_solution(JsonReader& json) {
  json.begin_object();
  std::string variant;
  // The solution is an object with exactly one key naming its form, and that key's value is the
  // map of series.
  if (!json.next_key(variant)) {
    json.fail_at_last("invalid type: empty object, expected an object naming `Dense` or `Sparse`");
  }
  Solution solution;
  if (variant == "Dense") {
    DenseSolution dense;
    read_series_map(json, dense, read_dense_array);
    solution = std::move(dense);
  } else if (variant == "Sparse") {
    SparseSolution sparse;
    read_series_map(json, sparse, read_coo);
    solution = std::move(sparse);
  } else {
    json.fail_at_last("unknown variant `" + variant + "`, expected `Dense` or `Sparse`");
  }
  std::string extra;
  // When there is no second key, this consumes the closing brace, as the single-key rule needs.
  if (json.next_key(extra)) {
    json.fail_at_last(
        "invalid type: object with more than one key, expected an object naming "
        "`Dense` or `Sparse`");
  }
  return solution;
}

}  // namespace

Record record_from_json(std::string_view text) {
  JsonReader json(text);
  Record record;
  const char* const names[] = {"solution", "num_occurrences"};
  const uint64_t seen = json.read_fields(names, [&](size_t field) {
    if (field == 0) {
      record.solution = read_solution(json);
    } else {
      read_list(json, record.num_occurrences, [](JsonReader& j) { return j.read_int(); });
    }
  });
  // Both fields are required.
  json.require(seen, names, 0b11);
  return record;
}

}  // namespace vn
