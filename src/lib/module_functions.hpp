#pragma once

#include "lib/py/ref.hpp"

// The makers of the module-level functions, each in the file named for what it binds. Each
// builds one function object of the module.
namespace vn::bind {

py::Ref make_is_linear(PyObject* module);
py::Ref make_is_quadratic(PyObject* module);
py::Ref make_is_higher_order(PyObject* module);
py::Ref make_is_dynamic_degree(PyObject* module);
py::Ref make_extract_nodes(PyObject* module);
py::Ref make_extract_variables(PyObject* module);
py::Ref make_is_same(PyObject* module);
py::Ref make_abs(PyObject* module);
py::Ref make_ceil(PyObject* module);
py::Ref make_floor(PyObject* module);
py::Ref make_log2(PyObject* module);
py::Ref make_log10(PyObject* module);
py::Ref make_ln(PyObject* module);
py::Ref make_min(PyObject* module);
py::Ref make_max(PyObject* module);
py::Ref make_sum(PyObject* module);
py::Ref make_prod(PyObject* module);
py::Ref make_to_protobuf(PyObject* module);
py::Ref make_from_protobuf(PyObject* module);
py::Ref make_replace(PyObject* module);
py::Ref make_concatenate(PyObject* module);

}  // namespace vn::bind
