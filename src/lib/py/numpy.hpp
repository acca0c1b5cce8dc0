#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/py/ref.hpp"

// NumPy arrays to and from C++ buffers. This is the one place that includes NumPy's headers;
// its C API is loaded on first use, so importing the module does not import NumPy.
namespace vn::py::numpy {

// New arrays holding a copy of the data, row-major, of the given shape.
Ref float64_array(std::span<const double> data, std::span<const uint64_t> shape);
Ref float64_vector(std::span<const double> data);
Ref int64_array(std::span<const int64_t> data, std::span<const uint64_t> shape);
Ref int64_vector(std::span<const int64_t> data);
Ref uint64_array(std::span<const uint64_t> data, std::span<const uint64_t> shape);

// A read-only one-dimensional array over memory that `owner` keeps alive: no copy. NumPy lets
// nobody make it writable again, since its base is no array and exposes no writable buffer.
template <class T>
Ref view(std::span<const T> data, PyObject* owner);

// The elements of an array in row-major order, kept alive by `owner`.
template <class T>
struct Elements {
  Ref owner;
  std::span<const T> data;
  std::vector<uint64_t> shape;
};

bool is_array(PyObject* object);
// For an ndarray: whether its dtype holds numbers (booleans, integers, floats), and its ndim.
bool is_real_array(PyObject* array);
int array_ndim(PyObject* array);

// The elements of a float64 ndarray of any layout or byte order; nothing for any other object,
// an ndarray of another dtype included.
std::optional<Elements<double>> exact_float64(PyObject* object);

// Anything NumPy reads as numbers, with `ndim` axes, as float64. TypeError otherwise
// ("'str' object cannot be converted to a 1-D float64 array").
Elements<double> to_float64(PyObject* object, int ndim);
// The same with any number of axes up to `max_ndim`, for a caller that checks the shape itself
// ("'str' object cannot be converted to a float64 array").
Elements<double> to_float64_any_ndim(PyObject* object, int max_ndim);

// Integers (an array of an integer dtype, or anything NumPy reads as integers) with `ndim` axes,
// as int64. Floats are refused, not truncated.
Elements<int64_t> to_int64(PyObject* object, int ndim);

}  // namespace vn::py::numpy
