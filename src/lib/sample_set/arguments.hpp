#pragma once

#include <string>

#include "lib/class_registry.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/type.hpp"

// The arguments of the result classes' constructors and static readers, and the wrapping of
// their values as new objects.
namespace vn::bind {

// The value of an object of the result class `id`; TypeError for any other object
// ("'int' object cannot be converted to 'Record'").
template <class T>
const T& value_argument(PyObject* object, ClassId id) {
  if (!is_instance(object, id)) {
    py::cannot_convert(object, class_type(id)->tp_name);
  }
  return py::value_of<T>(object);
}

template <class T>
py::Ref wrap_value(ClassId id, T value) {
  return py::new_object(class_type(id), std::move(value));
}

// The text argument of a from_json(json).
std::string json_argument(PyObject* object);
// The argument of a from_dict(dict): a dict ("'list' object cannot be converted to 'PyDict'").
PyObject* dict_argument(PyObject* object);

}  // namespace vn::bind
