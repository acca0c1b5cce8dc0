/*
 * Converts the timing records to and from Python dicts. SolvingTime and SystemTime walk
 * Timing<T>::fields, with one key per field name and None for an empty field. MeasuringTime nests
 * those dicts under "solve" and "system" and adds "total".
 */
#include "lib/sample_set/timing_dict.hpp"

#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/py/error.hpp"

namespace vn::bind {

template <class T>
py::Ref timing_to_dict(const T& time) {
  py::Ref dict = py::new_dict();
  for (const auto& field : Timing<T>::fields) {
    py::set_item(dict.get(), field.name, py::from_optional_float(time.*field.member));
  }
  return dict;
}

// A missing key and a None value both give an empty field. The record starts default-built, so
// every field is set by the loop.
template <class T>
T timing_from_dict(PyObject* dict) {
  T time;
  for (const auto& field : Timing<T>::fields) {
    // Owned: a __float__ may empty the dict.
    const py::Ref value = py::dict_item(dict, field.name);
    time.*field.member = py::to_optional_float(value.get());
  }
  return time;
}

// The templates are defined only in this file, so each record used elsewhere needs an explicit
// instantiation here. Any other T would fail to link.
template py::Ref timing_to_dict(const SolvingTime&);
template py::Ref timing_to_dict(const SystemTime&);
template SolvingTime timing_from_dict(PyObject*);
template SystemTime timing_from_dict(PyObject*);

py::Ref measuring_time_to_dict(const MeasuringTime& time) {
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "solve", timing_to_dict(time.solve));
  py::set_item(dict.get(), "system", timing_to_dict(time.system));
  py::set_item(dict.get(), "total", py::from_optional_float(time.total));
  return dict;
}

MeasuringTime measuring_time_from_dict(PyObject* dict) {
  MeasuringTime time;
  // Reads one part. A missing key gives a default-built record, while a value that is present but
  // not a dict raises ValueError. decltype names the reader's return type, so the same lambda
  // serves both records.
  auto part = [&](const char* key, auto read) {
    const py::Ref value = py::dict_item(dict, key);
    if (value && !PyDict_Check(value.get())) {
      py::raise(PyExc_ValueError, std::string("the value of the key '") + key + "' is not dict");
    }
    return value ? read(value.get()) : decltype(read(value.get())){};
  };
  time.solve = part("solve", timing_from_dict<SolvingTime>);
  time.system = part("system", timing_from_dict<SystemTime>);
  // Held as an owned reference, like the parts, before it is converted to a float.
  const py::Ref total = py::dict_item(dict, "total");
  time.total = py::to_optional_float(total.get());
  return time;
}

}  // namespace vn::bind
