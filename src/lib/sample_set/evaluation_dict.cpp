/*
 * Converts each kind of Evaluation field between its C++ form and its Python form. It also
 * converts a whole Evaluation to and from a dict by walking the fields in order with
 * for_each_evaluation_field.
 */
#include "lib/sample_set/evaluation_dict.hpp"

#include "lib/py/dict.hpp"
#include "lib/py/numpy.hpp"
#include "lib/sample_set/name_maps.hpp"

namespace vn::bind {

namespace numpy = py::numpy;

py::Ref to_python(const Values& values) { return numpy::float64_vector(values); }

py::Ref to_python(const ValueMap& map) {
  return map_to_python(map, [](const Values& values) { return to_python(values); });
}

py::Ref to_python(const IndexTables& tables) {
  return map_to_python(tables, [](const IndexTable& table) {
    // The 2-D array has one row per forall index tuple and one column per index.
    const uint64_t dims[] = {table.rows, table.columns};
    return numpy::int64_array(table.data, dims);
  });
}

py::Ref to_python(const std::vector<ValueMap>& samples) {
  return py::list_of(samples.size(), [&](size_t i) { return to_python(samples[i]); });
}

void from_python(PyObject* object, Values& values) {
  const auto elements = numpy::to_float64(object, 1);
  values.assign(elements.data.begin(), elements.data.end());
}

void from_python(PyObject* object, ValueMap& map) {
  // map[name] adds the entry when absent; the map itself is not cleared here, so a caller that
  // needs a fresh field clears it first, as read_field does.
  for_each_entry(
      object, [&](std::string name, PyObject* value) { from_python(value, map[std::move(name)]); });
}

void from_python(PyObject* object, IndexTables& tables) {
  for_each_entry(object, [&](std::string name, PyObject* value) {
    const auto elements = numpy::to_int64(value, 2);
    // shape[0] gives the rows and shape[1] the columns; an existing table of the same name is
    // replaced.
    tables.insert_or_assign(std::move(name), IndexTable{elements.shape[0], elements.shape[1],
                                                        std::vector<int64_t>(elements.data.begin(),
                                                                             elements.data.end())});
  });
}

void from_python(PyObject* object, std::vector<ValueMap>& samples) {
  const py::Sequence items(object);
  // The vector is sized to the sequence first, so sample i of the Python sequence fills entry i.
  samples.resize(static_cast<size_t>(items.size()));
  for (Py_ssize_t i = 0; i < items.size(); ++i) from_python(items[i], samples[i]);
}

py::Ref evaluation_to_dict(const Evaluation& e) {
  py::Ref dict = py::new_dict();
  for_each_evaluation_field(
      [&](const auto& field) { py::set_item(dict.get(), field.name, to_python(e.*field.member)); });
  return dict;
}

Evaluation evaluation_from_dict(PyObject* dict) {
  Evaluation e;
  for_each_evaluation_field([&](const auto& field) {
    // An owned reference: reading one field may run Python that empties the dict.
    py::Ref value = py::dict_item(dict, field.name);
    // A key that is absent or None leaves the field empty, as in the constructor.
    if (value && value.get() != Py_None) from_python(value.get(), e.*field.member);
  });
  return e;
}

}  // namespace vn::bind
