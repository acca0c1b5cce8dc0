#pragma once

#include <vector>

#include "lib/py/type.hpp"

// Pickling and copying of the module's objects.
//
// A copy holds a copy of the object's value, which for trees costs O(1): their nodes are shared
// and never change. A pickle of a model object holds the object's exact buffer (see
// protobuf/fidelity.hpp), the object with every LaTeX, description and term list as it stands;
// the class method `_from_pickle` reads it back and refuses a buffer that holds an object of
// another class. Result objects pickle as their dict form, which is exact.
namespace vn::bind {

// `__copy__`, `__deepcopy__`, `__reduce__` and `_from_pickle` of the classes whose value is T:
// Expression, Condition, Constraint, CustomPenaltyTerm or Problem.
template <class T>
std::vector<PyMethodDef> model_pickling();

// `__copy__` and `__deepcopy__` of a class whose value is T and holds no Python object.
template <class T>
std::vector<PyMethodDef> value_copying();

// The reduction `(type(self)._from_pickle, (payload,))`.
py::Ref pickle_reduction(PyObject* self, py::Ref payload);

// `(getattr, (object, name))` and `(operator.getitem, (object, key))`: the reductions of
// objects that are parts of another, rebuilt by taking them from it.
py::Ref attribute_reduction(py::Ref object, const char* name);
py::Ref item_reduction(py::Ref object, py::Ref key);

// The object `_from_pickle` read, once checked to be of the class it was called on.
py::Ref unpickled_as(PyTypeObject* type, py::Ref object);

extern const py::Signature kReduce;
extern const py::Signature kFromPickle;

// The `__reduce__` method that F implements.
template <py::Ref (*F)(PyObject* self, const py::Args&)>
PyMethodDef reduce_method() {
  return py::method<F, kReduce>("The object's pickled form.");
}

}  // namespace vn::bind
