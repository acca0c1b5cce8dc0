#include "lib/instance_data.hpp"

#include "evaluate/entry_text.hpp"
#include "lib/class_registry.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/arguments.hpp"
#include "model/depth_guard.hpp"

namespace vn::bind {

namespace {

[[noreturn]] void data_error(const std::string& name, const std::string& what) {
  py::raise(PyExc_ValueError, "the data of the placeholder " + name + " " + what);
}

std::string dimensions(uint64_t n) {
  return std::to_string(n) + (n == 1 ? " dimension" : " dimensions");
}

bool is_sequence(PyObject* object) {
  return !PyUnicode_Check(object) && !PyBytes_Check(object) && PySequence_Check(object);
}

// Reads nested lists depth first: the items of each level are appended in order whatever the
// depth, so the offsets of every level come out as InstanceArray keeps them.
class NestedReader {
 public:
  NestedReader(const std::string& name, uint64_t ndim) : name_(name), ndim_(ndim) {}

  // The levels' offsets are made as the reader reaches each level, so that what it allocates
  // follows what it reads, not the dimensions the problem gives: levels below empty rows are
  // only added once the whole array is read.
  InstanceArray read(PyObject* object) {
    read(object, 0);
    offsets_.resize(ndim_, std::vector<uint64_t>{0});
    return InstanceArray::owning(ndim_, std::move(values_), std::move(offsets_));
  }

 private:
  void read(PyObject* object, uint64_t level) {
    DepthGuard guard;
    if (level == ndim_) {
      if (is_sequence(object)) {
        data_error(name_, "has more than the problem's " + dimensions(ndim_) + ": " + here() +
                              " is a " + py::type_name(object));
      }
      const double value = PyFloat_AsDouble(object);
      if (value == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::ErrorAlreadySet{};
        PyErr_Clear();
        data_error(name_,
                   std::string("is not numeric: ") + here() + " is a " + py::type_name(object));
      }
      values_.push_back(value);
      return;
    }
    if (!is_sequence(object)) {
      data_error(name_, "has fewer than the problem's " + dimensions(ndim_) + ": " + here() +
                            " is a " + py::type_name(object));
    }
    if (offsets_.size() == level) offsets_.push_back({0});
    // A snapshot: reading an item may run Python that changes the list being read.
    const py::Sequence rows(object);
    for (Py_ssize_t i = 0; i < rows.size(); ++i) {
      path_.push_back(i);
      read(rows[i], level + 1);
      path_.pop_back();
    }
    std::vector<uint64_t>& offsets = offsets_[level];
    offsets.push_back(offsets.back() + static_cast<uint64_t>(rows.size()));
  }

  // The entry being read, as the error messages name it: `c` or `c[1][0]`.
  std::string here() const { return path_.empty() ? name_ : entry_text(name_, path_); }

  const std::string& name_;
  uint64_t ndim_;
  std::vector<double> values_;
  std::vector<std::vector<uint64_t>> offsets_;
  std::vector<int64_t> path_;
};

// A table (a pandas DataFrame, or anything else with to_numpy()) is read as the array it gives.
py::Ref as_array(PyObject* value) {
  if (py::numpy::is_array(value) || !PyObject_HasAttrString(value, "to_numpy")) {
    return py::Ref::borrow(value);
  }
  return py::check(PyObject_CallMethod(value, "to_numpy", nullptr));
}

InstanceArray read_array(const std::string& name, PyObject* given, uint64_t ndim) {
  const py::Ref array = as_array(given);
  PyObject* value = array.get();
  if (py::numpy::is_array(value)) {
    if (!py::numpy::is_real_array(value)) data_error(name, "is not a numeric array");
    const int found = py::numpy::array_ndim(value);
    if (static_cast<uint64_t>(found) != ndim) {
      data_error(name, "has " + dimensions(static_cast<uint64_t>(found)) +
                           ", the problem gives it " + std::to_string(ndim));
    }
    // Read where they lie, not copied: the array is kept, by a reference released with the data,
    // which the interpreter's thread does.
    py::numpy::Elements<double> elements = py::numpy::to_float64(value, found);
    std::shared_ptr<const void> keeper(
        new py::Ref(std::move(elements.owner)),
        [](const void* owner) { delete static_cast<const py::Ref*>(owner); });
    return InstanceArray::dense(elements.data, elements.shape, std::move(keeper));
  }
  return NestedReader(name, ndim).read(value);
}

}  // namespace

InstanceData instance_data_from_python(PyObject* data, const ProblemSymbols& symbols) {
  if (!PyDict_Check(data)) py::cannot_convert(data, "dict");
  const py::DictItems items(data);
  InstanceData converted;
  for (Py_ssize_t i = 0; i < items.size(); ++i) {
    if (!PyUnicode_Check(items.key(i))) {
      py::raise(PyExc_TypeError, std::string("the names of instance data must be str, not ") +
                                     py::type_name(items.key(i)));
    }
    const std::string name = py::to_text(items.key(i));
    auto use = symbols.placeholders.find(name);
    if (use == symbols.placeholders.end()) {
      converted[name];  // unknown: the check reports it
      continue;
    }
    converted[name] = read_array(name, items.value(i), use->second.ndim);
  }
  return converted;
}

namespace {

void require_variable(const VariableNdims& variables, const std::string& name) {
  if (!variables.contains(name)) {
    py::raise(PyExc_ValueError,
              "the solutions name " + name + ", which is no decision variable of the problem");
  }
}

void add_variable(Solutions& out, const std::string& name, VariableSamples samples, size_t count) {
  if (out.variables.empty()) out.count = count;
  if (count != out.count) {
    py::raise(PyExc_ValueError, "the solutions hold " + std::to_string(count) +
                                    " samples of the decision variable " + name + " but " +
                                    std::to_string(out.count) + " of another");
  }
  out.variables[name] = std::move(samples);
}

Solutions from_record(const Record& record, const VariableNdims& variables) {
  Solutions out;
  out.dense = to_dense(record);
  out.count = record.num_occurrences.size();
  for (const auto& [name, series] : std::get<DenseSolution>(out.dense.solution)) {
    require_variable(variables, name);
    VariableSamples samples;
    for (size_t s = 0; s < series.size(); ++s) {
      const std::span<const uint64_t> shape = series.shapes[s];
      if (s == 0) samples.shape.assign(shape.begin(), shape.end());
      if (!std::equal(shape.begin(), shape.end(), samples.shape.begin(), samples.shape.end())) {
        py::raise(PyExc_ValueError, "the decision variable " + name + " has the shape " +
                                        shape_text(samples.shape) + " in sample 0 but " +
                                        shape_text({shape.begin(), shape.end()}) + " in sample " +
                                        std::to_string(s));
      }
      samples.rows.push_back(series.data[s].data());
    }
    samples.count = series.size();
    if (series.size() != out.count) {
      py::raise(PyExc_ValueError, "the record holds " + std::to_string(series.size()) +
                                      " samples of the decision variable " + name + " but " +
                                      std::to_string(out.count) + " num_occurrences");
    }
    out.variables[name] = std::move(samples);
  }
  return out;
}

}  // namespace

Solutions solutions_from_python(PyObject* solutions, const VariableNdims& variables) {
  if (is_instance(solutions, ClassId::Record)) {
    return from_record(py::value_of<Record>(solutions), variables);
  }
  if (!PyDict_Check(solutions)) py::cannot_convert(solutions, "Record or dict");
  Solutions out;
  const py::DictItems items(solutions);
  for (Py_ssize_t i = 0; i < items.size(); ++i) {
    const std::string name = py::to_text(items.key(i));
    require_variable(variables, name);
    const uint64_t axes = variables.at(name) + 1;
    // Other axes are another shape, a ValueError as other lengths are; what is no array of
    // numbers at all is a TypeError.
    py::numpy::Elements<double> array =
        py::numpy::to_float64_any_ndim(items.value(i), static_cast<int>(kMaxAxes));
    if (array.shape.size() != axes) {
      py::raise(PyExc_ValueError,
                "the solutions of the decision variable " + name + " have " +
                    dimensions(array.shape.size()) + ", not " + std::to_string(axes) +
                    ": an axis of samples before the variable's " + std::to_string(axes - 1));
    }
    VariableSamples samples;
    samples.shape.assign(array.shape.begin() + 1, array.shape.end());
    const size_t count = array.shape[0];
    samples.count = count;
    samples.start = array.data.data();
    samples.stride = count == 0 ? 0 : array.data.size() / count;
    add_variable(out, name, std::move(samples), count);
    out.arrays.push_back(std::move(array));
  }
  return out;
}

void poll_interrupt() {
  if (PyErr_CheckSignals() < 0) throw py::ErrorAlreadySet{};
}

}  // namespace vn::bind
