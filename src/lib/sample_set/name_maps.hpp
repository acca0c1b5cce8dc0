#pragma once

#include <span>
#include <string>

#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"

// Maps keyed by name to and from dicts, and lists of converted items: the shapes every result
// class's Python form is made of.
namespace vn::bind {

// Calls read(name, value) for every entry of a dict whose keys are str. The entries are a
// snapshot, so that read may run Python that changes the dict.
template <class F>
void for_each_entry(PyObject* object, F read) {
  if (!PyDict_Check(object)) py::cannot_convert(object, "PyDict");
  const py::DictItems items(object);
  for (Py_ssize_t i = 0; i < items.size(); ++i) read(py::to_text(items.key(i)), items.value(i));
}

// A dict of name -> convert(value), in the map's (name) order.
template <class Map, class F>
py::Ref map_to_python(const Map& map, F convert) {
  py::Ref dict = py::new_dict();
  for (const auto& [name, value] : map) py::set_item(dict.get(), name, convert(value));
  return dict;
}

// A list of item(x) for every x of the span.
template <class T, class F>
py::Ref python_list(std::span<const T> items, F item) {
  return py::list_of(items.size(), [&](size_t i) { return item(items[i]); });
}

}  // namespace vn::bind
