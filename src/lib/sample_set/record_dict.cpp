/*
 * Converts a Record and its parts between C++ and Python. solution_from_python reads a dict of str
 * to per-sample sequences in three attempts over the same entries: exact float64 arrays, then
 * coordinate triples, then regular nested lists of floats. The first attempt that reads every
 * sample of every variable decides the format, and if none does, TypeError is raised. A form that
 * does not match fails quietly, leaving no Python error set, so the next form is tried, while a
 * coordinate triple that matches but is malformed raises. Writing gives float64 arrays for a dense
 * solution and coordinate triples for a sparse one, as Python lists and tuples or as NumPy arrays,
 * depending on Numbers.
 */
#include "lib/sample_set/record_dict.hpp"

#include <limits>
#include <optional>

#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/py/error.hpp"
#include "lib/py/numpy.hpp"
#include "lib/sample_set/name_maps.hpp"

namespace vn::bind {

namespace numpy = py::numpy;

namespace {

[[noreturn]] void not_a_solution() {
  py::raise(PyExc_TypeError,
            "Failed to extract a solution. The solution must be a dict of str to a list of "
            "numpy.ndarray or Tuple[List[List[int]], List[int|float], Tuple[int,..]].");
}

// A sequence other than str, or nothing.
std::optional<py::Sequence> sequence_from(PyObject* object) {
  // A str is a sequence in Python but is never taken as one here; an object that is not a sequence
  // is turned away without building a py::Sequence.
  if (PyUnicode_Check(object) || !PySequence_Check(object)) return std::nullopt;
  try {
    return py::Sequence(object);
  } catch (const py::ErrorAlreadySet&) {
    // Only a TypeError from building the sequence means "not this form"; any other error goes on
    // to the caller.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw;
    PyErr_Clear();
    return std::nullopt;
  }
}

struct Variable {
  std::string name;
  py::Sequence samples;
};

// The entries of a solution dict, each a sequence of per-sample items.
std::vector<Variable> variables_of(PyObject* object) {
  if (!PyDict_Check(object)) not_a_solution();
  const py::DictItems items(object);
  std::vector<Variable> variables;
  for (Py_ssize_t i = 0; i < items.size(); ++i) {
    if (!PyUnicode_Check(items.key(i))) py::raise(PyExc_TypeError, "Failed to extract a solution.");
    std::optional<py::Sequence> samples = sequence_from(items.value(i));
    if (!samples) not_a_solution();
    variables.push_back({py::to_text(items.key(i)), std::move(*samples)});
  }
  return variables;
}

// Every sample of every variable read by read(variable, sample, series), or nothing once one
// read fails.
template <class Solution, class Read>
std::optional<Solution> read_samples(const std::vector<Variable>& variables, Read read) {
  // A variable with no samples gets an empty series, and an empty dict passes the first attempt,
  // so both come back dense.
  Solution solution;
  for (const Variable& variable : variables) {
    typename Solution::mapped_type series;
    for (Py_ssize_t i = 0; i < variable.samples.size(); ++i) {
      if (!read(variable, i, series)) return std::nullopt;
    }
    solution.insert_or_assign(variable.name, std::move(series));
  }
  return solution;
}

bool read_array(const Variable& variable, Py_ssize_t sample, DenseSeries& series) {
  // When exact_float64 gives nothing, the whole dense-array attempt fails and read_samples moves
  // on.
  std::optional<numpy::Elements<double>> array = numpy::exact_float64(variable.samples[sample]);
  if (array) series.push(array->data, array->shape);
  return array.has_value();
}

// Reading attempts that fail leave no Python error behind: the next form is tried.
std::optional<uint64_t> unsigned_from(PyObject* object) {
  // Floats are turned away, so that 3.0 is never read as an index or a size.
  if (PyFloat_Check(object)) return std::nullopt;
  py::Ref index = py::Ref::steal(PyNumber_Index(object));
  if (index) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
    // PyLong_AsUnsignedLongLong signals failure by returning all ones with an error set. A
    // negative index such as -1 raises OverflowError and gives nothing, while 2**64-1 itself is
    // kept.
    if (!(value == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return value;
  }
  PyErr_Clear();
  return std::nullopt;
}

std::optional<double> float_from(PyObject* object) {
  const double value = PyFloat_AsDouble(object);
  // -1.0 on its own is a valid value; only -1.0 with an error set means the object could not be
  // read as a float.
  if (value == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  return value;
}

template <class T, class Read>
bool read_items(PyObject* object, std::vector<T>& into, Read read) {
  // Items are appended to into, which is not cleared; on failure, the items read so far stay
  // there.
  std::optional<py::Sequence> items = sequence_from(object);
  if (!items) return false;
  for (Py_ssize_t i = 0; i < items->size(); ++i) {
    std::optional<T> item = read((*items)[i]);
    if (!item) return false;
    into.push_back(*item);
  }
  return true;
}

[[noreturn]] void too_many_axes(const std::string& name, Py_ssize_t sample, size_t axes) {
  py::raise(PyExc_ValueError, "the sparse solution of " + name + " in sample " +
                                  std::to_string(sample) + " has " + std::to_string(axes) +
                                  " axes, more than the " + std::to_string(kMaxAxes) +
                                  " an array may have");
}

// (indices per axis, values, shape). Every axis must hold one index per value: a shorter list
// would leave values without coordinates.
bool read_coo(const Variable& variable, Py_ssize_t sample, CooSeries& series) {
  const std::string& name = variable.name;
  std::optional<py::Sequence> triple = sequence_from(variable.samples[sample]);
  if (!triple || triple->size() != 3) return false;
  std::optional<py::Sequence> axes = sequence_from((*triple)[0]);
  if (!axes) return false;
  std::vector<double> values;
  std::vector<uint64_t> shape;
  if (!read_items((*triple)[1], values, float_from)) return false;
  // Example: the nested sample [[1.0], [2.0], [3.0]] has three items and reads its values, but 3.0
  // is not an unsigned integer, so the sparse attempt fails and the nested-lists form is tried.
  if (!read_items((*triple)[2], shape, unsigned_from)) return false;
  // A shape of integers rules out the nested-lists form (all floats), so from here on the item
  // is a coordinate triple and its faults are raised. The axes are bounded before anything is
  // reserved for their indices.
  const size_t axis_count = static_cast<size_t>(axes->size());
  // Too many axes on either the index lists or the shape raises ValueError naming the larger
  // count.
  if (axis_count > kMaxAxes || shape.size() > kMaxAxes) {
    too_many_axes(name, sample, std::max(axis_count, shape.size()));
  }
  std::vector<uint64_t> indices;
  // Room for one index per value on each axis: 2 axes and 3 values reserve 6.
  indices.reserve(axis_count * values.size());
  for (size_t a = 0; a < axis_count; ++a) {
    const size_t before = indices.size();
    // An index list that is not all unsigned integers fails the attempt quietly; only a count
    // mismatch raises.
    if (!read_items((*axes)[static_cast<Py_ssize_t>(a)], indices, unsigned_from)) return false;
    // Example: 3 values and 2 indices on axis 1 raise "holds 3 values but 2 indices on axis 1".
    if (indices.size() - before != values.size()) {
      py::raise(PyExc_ValueError, "the sparse solution of " + name + " in sample " +
                                      std::to_string(sample) + " holds " +
                                      std::to_string(values.size()) + " values but " +
                                      std::to_string(indices.size() - before) +
                                      " indices on axis " + std::to_string(a));
    }
  }
  // indices now holds the axes one after another, values.size() entries each, so axis a starts at
  // a times the value count.
  series.push({axis_count, indices, values, shape});
  return true;
}

// Nested lists of floats of a regular shape; None reads as NaN, as JSON writes NaN as null. The
// walk runs no Python code (exact type checks, no conversions), so it may read the lists in
// place; its recursion is bounded by kMaxAxes.
class NestedFloats {
 public:
  // The first pass takes the shape by following the first item at each level, and walk then checks
  // that every list matches it. Example: [[1.0, 2.0], [3.0, 4.0]] gives shape (2, 2) and the data
  // in row order.
  bool read(PyObject* object) {
    shape_.clear();
    data_.clear();
    for (PyObject* level = object; PyList_Check(level);) {
      // More than kMaxAxes levels of lists fail the read.
      if (shape_.size() == kMaxAxes) return false;
      shape_.push_back(static_cast<uint64_t>(PyList_GET_SIZE(level)));
      // An empty list ends the shape with 0: [] reads as shape (0,) with no data.
      if (PyList_GET_SIZE(level) == 0) break;
      level = PyList_GET_ITEM(level, 0);
    }
    return walk(object, 0);
  }
  std::span<const double> data() const { return data_; }
  std::span<const uint64_t> shape() const { return shape_; }

 private:
  bool walk(PyObject* object, size_t axis) {
    // At full depth, the item must be None or a float; an int such as 1 fails, so [[1, 2]] is not
    // read.
    if (axis == shape_.size()) {
      if (object == Py_None) {
        data_.push_back(std::numeric_limits<double>::quiet_NaN());
      } else if (PyFloat_Check(object)) {
        data_.push_back(PyFloat_AS_DOUBLE(object));
      } else {
        return false;
      }
      return true;
    }
    // A list of another length at this depth, such as [[1.0], [2.0, 3.0]], makes the whole read
    // fail.
    if (!PyList_Check(object) || static_cast<uint64_t>(PyList_GET_SIZE(object)) != shape_[axis]) {
      return false;
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(object); ++i) {
      if (!walk(PyList_GET_ITEM(object, i), axis + 1)) return false;
    }
    return true;
  }

  std::vector<uint64_t> shape_;
  std::vector<double> data_;
};

}  // namespace

Solution solution_from_python(PyObject* object) {
  const std::vector<Variable> variables = variables_of(object);
  if (auto dense = read_samples<DenseSolution>(variables, read_array)) return std::move(*dense);
  if (auto sparse = read_samples<SparseSolution>(variables, read_coo)) return std::move(*sparse);
  // One reader serves every sample; read clears its shape and data each time.
  NestedFloats nested;
  auto read_nested = [&](const Variable& variable, Py_ssize_t sample, DenseSeries& series) {
    if (!nested.read(variable.samples[sample])) return false;
    series.push(nested.data(), nested.shape());
    return true;
  };
  if (auto dense = read_samples<DenseSolution>(variables, read_nested)) return std::move(*dense);
  not_a_solution();
}

std::vector<int64_t> counts_from_python(PyObject* object) {
  // Each count is read by py::to_int64, in order, into a vector reserved to the sequence length.
  py::Sequence items(object);
  std::vector<int64_t> counts;
  counts.reserve(static_cast<size_t>(items.size()));
  for (Py_ssize_t i = 0; i < items.size(); ++i) counts.push_back(py::to_int64(items[i]));
  return counts;
}

py::Ref counts_to_python(const std::vector<int64_t>& counts) {
  return python_list(std::span<const int64_t>(counts), py::from_int64);
}

namespace {

py::Ref index_to_python(uint64_t index) { return py::from_count(index); }

// With Arrays, the indices become a 2-D uint64 array with one row per axis, matching the
// axis-after-axis layout, and the shape becomes a 1-D array. Otherwise the triple is a tuple of
// per-axis lists, a list of floats and a tuple of ints.
py::Ref coo_to_python(const CooEntry& entry, Numbers numbers) {
  py::Ref indices, values, shape;
  if (numbers == Numbers::Arrays) {
    const uint64_t dims[] = {entry.axes, entry.values.size()};
    indices = numpy::uint64_array(entry.indices, dims);
    values = numpy::float64_vector(entry.values);
    const uint64_t length = entry.shape.size();
    shape = numpy::uint64_array(entry.shape, std::span<const uint64_t>(&length, 1));
  } else {
    indices = py::tuple_of(entry.axes,
                           [&](size_t a) { return python_list(entry.axis(a), index_to_python); });
    values = python_list(entry.values, py::from_float);
    shape =
        py::tuple_of(entry.shape.size(), [&](size_t i) { return index_to_python(entry.shape[i]); });
  }
  return py::check(PyTuple_Pack(3, indices.get(), values.get(), shape.get()));
}

}  // namespace

py::Ref solution_to_python(const Solution& solution, Numbers numbers) {
  // A dense solution is written as one float64 array per sample, whatever numbers says.
  if (const auto* dense = std::get_if<DenseSolution>(&solution)) {
    return map_to_python(*dense, [](const DenseSeries& series) {
      return py::list_of(series.size(), [&](size_t i) {
        return numpy::float64_array(series.data[i], series.shapes[i]);
      });
    });
  }
  return map_to_python(std::get<SparseSolution>(solution), [&](const CooSeries& series) {
    return py::list_of(series.size(), [&](size_t i) { return coo_to_python(series[i], numbers); });
  });
}

py::Ref record_to_dict(const Record& record, Numbers numbers) {
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "solution", solution_to_python(record.solution, numbers));
  py::set_item(dict.get(), "num_occurrences",
               numbers == Numbers::Arrays ? numpy::int64_vector(record.num_occurrences)
                                          : counts_to_python(record.num_occurrences));
  return dict;
}

Record record_from_dict(PyObject* dict) {
  // An absent key keeps these defaults: an empty sparse solution and no counts.
  Record record{SparseSolution{}, {}};
  // Each value is held by a reference of our own: reading the solution may run Python that
  // empties the dict.
  if (py::Ref solution = py::dict_item(dict, "solution")) {
    record.solution = solution_from_python(solution.get());
  }
  if (py::Ref counts = py::dict_item(dict, "num_occurrences")) {
    record.num_occurrences = counts_from_python(counts.get());
  }
  return record;
}

}  // namespace vn::bind
