/*
 * Reads the from_json text and the from_dict dict, each conversion wrapped by py::convert_argument
 * under its argument name.
 */
#include "lib/sample_set/arguments.hpp"

namespace vn::bind {

std::string json_argument(PyObject* object) {
  return py::convert_argument("json", [&] { return py::to_text(object); });
}

PyObject* dict_argument(PyObject* object) {
  return py::convert_argument("dict", [&] {
    if (!PyDict_Check(object)) py::cannot_convert(object, "PyDict");
    return object;
  });
}

}  // namespace vn::bind
