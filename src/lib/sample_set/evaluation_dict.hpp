#pragma once

#include <vector>

#include "lib/py/ref.hpp"
#include "sample_set/evaluation.hpp"

// An Evaluation's Python form: per-sample arrays as float64 NumPy arrays, maps as dicts in name
// order, forall tables as 2-D int64 arrays.
namespace vn::bind {

// Each kind of field to its Python form and back. Reading replaces the whole field.
py::Ref to_python(const Values& values);
py::Ref to_python(const ValueMap& map);
py::Ref to_python(const IndexTables& tables);
py::Ref to_python(const std::vector<ValueMap>& samples);
void from_python(PyObject* object, Values& values);  // 1-D, an array or a sequence of numbers
void from_python(PyObject* object, ValueMap& map);
void from_python(PyObject* object, IndexTables& tables);
void from_python(PyObject* object, std::vector<ValueMap>& samples);

// Field I of kEvaluationFields; None leaves the field empty, as when it is not given.
template <size_t I>
py::Ref field_to_python(const Evaluation& evaluation) {
  return to_python(evaluation.*std::get<I>(kEvaluationFields).member);
}
template <size_t I>
void read_field(Evaluation& evaluation, PyObject* value) {
  auto& field = evaluation.*std::get<I>(kEvaluationFields).member;
  field = {};
  if (value != Py_None) from_python(value, field);
}

py::Ref evaluation_to_dict(const Evaluation& evaluation);
Evaluation evaluation_from_dict(PyObject* dict);

}  // namespace vn::bind
