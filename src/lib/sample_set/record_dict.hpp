#pragma once

#include <cstdint>
#include <vector>

#include "lib/py/ref.hpp"
#include "sample_set/record.hpp"

// A Record's Python form: solutions as dicts of per-sample arrays or coordinate triples,
// num_occurrences as a list of int.
namespace vn::bind {

// How a record's lists of numbers are written: as Python lists and tuples (to_dict), or as
// NumPy arrays, which JSON writers turn into the same text faster (to_json).
enum class Numbers { Python, Arrays };

py::Ref solution_to_python(const Solution& solution, Numbers numbers = Numbers::Python);
// Dense (float64 arrays), else sparse (index, value and shape triples), else nested lists of
// floats read as dense arrays, the form JSON gives back for dense arrays.
Solution solution_from_python(PyObject* object);
std::vector<int64_t> counts_from_python(PyObject* object);
py::Ref counts_to_python(const std::vector<int64_t>& counts);  // a list of int

py::Ref record_to_dict(const Record& record, Numbers numbers = Numbers::Python);
Record record_from_dict(PyObject* dict);

}  // namespace vn::bind
