#include "lib/py/numpy.hpp"

#include <numpy/arrayobject.h>

#include <string>

#include "lib/py/convert.hpp"
#include "lib/py/error.hpp"

namespace vn::py::numpy {

namespace {

void load_api() {
  if (PyArray_ImportNumPyAPI() < 0) throw ErrorAlreadySet{};
}

template <class T>
Ref new_array(int type_number, std::span<const T> data, std::span<const uint64_t> shape) {
  load_api();
  std::vector<npy_intp> dims(shape.begin(), shape.end());
  Ref array = check(PyArray_SimpleNew(static_cast<int>(dims.size()), dims.data(), type_number));
  if (!data.empty()) {
    std::copy(data.begin(), data.end(),
              static_cast<T*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.get()))));
  }
  return array;
}

template <class T>
constexpr int type_number_of() {
  if constexpr (std::is_same_v<T, double>) return NPY_FLOAT64;
  if constexpr (std::is_same_v<T, int64_t>) return NPY_INT64;
  if constexpr (std::is_same_v<T, uint64_t>) return NPY_UINT64;
  if constexpr (std::is_same_v<T, int32_t>) return NPY_INT32;
  if constexpr (std::is_same_v<T, uint8_t>) return NPY_UINT8;
}

template <class T>
Elements<T> elements_of(Ref array) {
  auto* a = reinterpret_cast<PyArrayObject*>(array.get());
  const npy_intp* dims = PyArray_DIMS(a);
  Elements<T> elements;
  elements.shape.assign(dims, dims + PyArray_NDIM(a));
  elements.data = {static_cast<const T*>(PyArray_DATA(a)), static_cast<size_t>(PyArray_SIZE(a))};
  elements.owner = std::move(array);
  return elements;
}

// A C-contiguous, aligned, native-order copy of the array (or the array itself if it is one).
Ref contiguous(PyObject* array, int type_number) {
  return check(PyArray_FromAny(array, PyArray_DescrFromType(type_number), 0, 0, NPY_ARRAY_CARRAY_RO,
                               nullptr));
}

// What a refusal names: "2-D float64 array".
std::string array_of(int ndim, const char* dtype) {
  return std::to_string(ndim) + "-D " + dtype + " array";
}

[[noreturn]] void refuse(PyObject* object, const std::string& target) {
  raise_from_pending(PyExc_TypeError, cannot_convert_message(object, target.c_str()));
}

// Thrown when an item below the last axis is itself a sequence.
struct TooManyAxes {};

// NumPy reads a list in place, holding its items borrowed, while it calls into those items
// (__len__, __float__), which may empty that very list. So it is given a copy instead: down to
// the axes asked for, every sequence becomes a new tuple of such copies, taken from a snapshot
// of its items. Below the last axis an item must be a scalar (or an array), since a sequence
// there would give more axes than asked for.
Ref owned_nesting(PyObject* object, int axes_left) {
  if (PyArray_Check(object) || PyUnicode_Check(object) || PyBytes_Check(object) ||
      !PySequence_Check(object)) {
    return Ref::borrow(object);
  }
  if (axes_left == 0) throw TooManyAxes{};
  std::optional<Sequence> items;
  try {
    items.emplace(object);
  } catch (const ErrorAlreadySet&) {
    // One that claims the protocol but cannot be listed (a 0-d array) is NumPy's to judge.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw;
    PyErr_Clear();
    return Ref::borrow(object);
  }
  return tuple_of(static_cast<size_t>(items->size()), [&](size_t i) {
    return owned_nesting((*items)[static_cast<Py_ssize_t>(i)], axes_left - 1);
  });
}

// The object ready for PyArray_FromAny, with at most `ndim` axes: as it is, or its owned copy.
Ref readable(PyObject* object, int ndim, const std::string& target) {
  try {
    return owned_nesting(object, ndim);
  } catch (const TooManyAxes&) {
    cannot_convert(object, target.c_str());
  }
}

// Anything NumPy reads as numbers, with at most `ndim` axes, as a float64 array.
Ref float64_of(PyObject* object, int ndim, const std::string& target) {
  load_api();
  const Ref items = readable(object, ndim, target);
  PyObject* array = PyArray_FromAny(items.get(), PyArray_DescrFromType(NPY_FLOAT64), 0, 0,
                                    NPY_ARRAY_CARRAY_RO, nullptr);
  if (!array) refuse(object, target);
  return Ref::steal(array);
}

template <class T>
Elements<T> with_ndim(PyObject* object, Ref array, int ndim, const char* dtype) {
  if (PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array.get())) != ndim) {
    refuse(object, array_of(ndim, dtype));
  }
  return elements_of<T>(std::move(array));
}

}  // namespace

Ref float64_array(std::span<const double> data, std::span<const uint64_t> shape) {
  return new_array(NPY_FLOAT64, data, shape);
}

Ref float64_vector(std::span<const double> data) {
  const uint64_t size = data.size();
  return new_array(NPY_FLOAT64, data, std::span<const uint64_t>(&size, 1));
}

Ref int64_array(std::span<const int64_t> data, std::span<const uint64_t> shape) {
  return new_array(NPY_INT64, data, shape);
}

Ref int64_vector(std::span<const int64_t> data) {
  const uint64_t size = data.size();
  return new_array(NPY_INT64, data, std::span<const uint64_t>(&size, 1));
}

Ref uint64_array(std::span<const uint64_t> data, std::span<const uint64_t> shape) {
  return new_array(NPY_UINT64, data, shape);
}

bool is_array(PyObject* object) {
  load_api();
  return PyArray_Check(object);
}

bool is_real_array(PyObject* array) {
  auto* a = reinterpret_cast<PyArrayObject*>(array);
  return PyArray_ISBOOL(a) || PyArray_ISINTEGER(a) || PyArray_ISFLOAT(a);
}

int array_ndim(PyObject* array) { return PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array)); }

std::optional<Elements<double>> exact_float64(PyObject* object) {
  if (!is_array(object)) return std::nullopt;
  if (PyArray_TYPE(reinterpret_cast<PyArrayObject*>(object)) != NPY_FLOAT64) return std::nullopt;
  return elements_of<double>(contiguous(object, NPY_FLOAT64));
}

Elements<double> to_float64(PyObject* object, int ndim) {
  Ref array = float64_of(object, ndim, array_of(ndim, "float64"));
  return with_ndim<double>(object, std::move(array), ndim, "float64");
}

Elements<double> to_float64_any_ndim(PyObject* object, int max_ndim) {
  return elements_of<double>(float64_of(object, max_ndim, "float64 array"));
}

Elements<int64_t> to_int64(PyObject* object, int ndim) {
  load_api();
  // Find the dtype NumPy would choose first, so that floats are refused rather than truncated.
  const std::string target = array_of(ndim, "int64");
  const Ref items = readable(object, ndim, target);
  PyObject* found = PyArray_FromAny(items.get(), nullptr, 0, 0, 0, nullptr);
  if (!found) refuse(object, target);
  Ref array = Ref::steal(found);
  auto* a = reinterpret_cast<PyArrayObject*>(array.get());
  const bool integral = PyArray_ISINTEGER(a) || PyArray_ISBOOL(a) || PyArray_SIZE(a) == 0;
  if (!integral) {
    PyErr_Clear();
    cannot_convert(object, target.c_str());
  }
  PyObject* converted = PyArray_FromAny(array.get(), PyArray_DescrFromType(NPY_INT64), 0, 0,
                                        NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr);
  if (!converted) refuse(object, target);
  return with_ndim<int64_t>(object, Ref::steal(converted), ndim, "int64");
}

template <class T>
Ref view(std::span<const T> data, PyObject* owner) {
  load_api();
  npy_intp size = static_cast<npy_intp>(data.size());
  // An empty vector may have no memory, and NumPy would allocate its own for a null pointer.
  static const T nothing{};
  T* memory = const_cast<T*>(data.empty() ? &nothing : data.data());
  Ref array = check(PyArray_New(&PyArray_Type, 1, &size, type_number_of<T>(), nullptr, memory, 0,
                                NPY_ARRAY_C_CONTIGUOUS, nullptr));
  Py_INCREF(owner);
  check_status(PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(array.get()), owner));
  return array;
}

template Ref view(std::span<const double>, PyObject*);
template Ref view(std::span<const int64_t>, PyObject*);
template Ref view(std::span<const uint64_t>, PyObject*);
template Ref view(std::span<const int32_t>, PyObject*);
template Ref view(std::span<const uint8_t>, PyObject*);

}  // namespace vn::py::numpy
