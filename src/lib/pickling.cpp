/*
 * Supplies copying and pickling methods for the model's value types. A copy builds a new object of
 * self's Python type around a C++ copy of the wrapped value, and __deepcopy__ ignores its memo
 * argument. Pickling serializes the value with Fidelity::Exact and reduces to
 * (type(self)._from_pickle, (bytes,)). Unpickling decodes those bytes, wraps the result in the
 * class matching the decoded object, and raises UnpicklingError unless that class is the very type
 * _from_pickle was called on. The explicit instantiations at the end fix which types get pickling
 * and which get copying only.
 */
#include "lib/pickling.hpp"

#include "lib/model_objects.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/error.hpp"
#include "model/expression/operand/dummy_indexed_var.hpp"
#include "protobuf/serialize.hpp"

namespace vn::bind {

namespace {

const py::Signature kCopy("__copy__", {});
const py::Signature kDeepCopy("__deepcopy__", {{"memo"}});

template <class T>
py::Ref copied(PyObject* self, const py::Args&) {
  // Py_TYPE(self) gives the copy the same Python type as the original, a subclass included.
  return py::new_object(Py_TYPE(self), T(py::value_of<T>(self)));
}

template <class T>
py::Ref reduce_model_object(PyObject* self, const py::Args&) {
  // Fidelity::Exact here matches the decoding in from_pickle, so a value survives the round trip
  // with the same setting on both sides.
  const std::string bytes = serialize(py::value_of<T>(self), Fidelity::Exact);
  return pickle_reduction(self, py::check(PyBytes_FromStringAndSize(
                                    bytes.data(), static_cast<Py_ssize_t>(bytes.size()))));
}

py::Ref from_pickle(PyTypeObject* type, const py::Args& args) {
  PyObject* payload = args[0];
  // The bytes type is checked before the PyBytes macros below run, because those macros read the
  // object without checking its type.
  py::convert_argument("payload", [&] {
    if (!PyBytes_Check(payload)) py::cannot_convert(payload, "bytes");
  });
  // The decoder runs no Python code, so the bytes held by the arguments stay put.
  const std::string_view bytes(PyBytes_AS_STRING(payload),
                               static_cast<size_t>(PyBytes_GET_SIZE(payload)));
  // The class comes from the decoded content, not from type. unpickled_as then rejects any
  // mismatch.
  return unpickled_as(type, wrap_model_object(deserialize(bytes, Fidelity::Exact)));
}

}  // namespace

const py::Signature kReduce("__reduce__", {});
const py::Signature kFromPickle("_from_pickle", {{"payload"}});

// _from_pickle is looked up on self's type, so a subclass that does not define it resolves to the
// inherited class method. The result is (restore, (payload,)).
py::Ref pickle_reduction(PyObject* self, py::Ref payload) {
  py::Ref restore =
      py::check(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "_from_pickle"));
  return py::check(Py_BuildValue("(O(O))", restore.get(), payload.get()));
}

// Builds (getattr, (object, name)), so unpickling evaluates getattr(object, name) after the object
// itself has been restored.
py::Ref attribute_reduction(py::Ref object, const char* name) {
  py::Ref getattr = py::module_attribute("builtins", "getattr");
  return py::check(Py_BuildValue("(O(Os))", getattr.get(), object.get(), name));
}

// Builds the same form with operator.getitem, restoring object[key].
py::Ref item_reduction(py::Ref object, py::Ref key) {
  py::Ref getitem = py::module_attribute("operator", "getitem");
  return py::check(Py_BuildValue("(O(OO))", getitem.get(), object.get(), key.get()));
}

py::Ref unpickled_as(PyTypeObject* type, py::Ref object) {
  // Types are compared exactly, not with isinstance, so a decoded base-class object does not pass
  // for a subclass.
  if (Py_TYPE(object.get()) != type) {
    py::raise(py::module_attribute("pickle", "UnpicklingError").get(),
              std::string("the pickled data holds a ") + py::type_name(object.get()) + ", not a " +
                  _PyType_Name(type));
  }
  return object;
}

template <class T>
std::vector<PyMethodDef> value_copying() {
  return {
      py::method<&copied<T>, kCopy>("A copy of the object."),
      py::method<&copied<T>, kDeepCopy>("A copy of the object; it holds no other object."),
  };
}

template <class T>
std::vector<PyMethodDef> model_pickling() {
  std::vector<PyMethodDef> methods = value_copying<T>();
  methods.push_back(reduce_method<&reduce_model_object<T>>());
  methods.push_back(py::class_method<&from_pickle, kFromPickle>("The object a pickle holds."));
  return methods;
}

// These instantiations are the only forms of the templates this file produces. A type not listed
// here would have no definition to link against.
template std::vector<PyMethodDef> model_pickling<Expression>();
template std::vector<PyMethodDef> model_pickling<Condition>();
template std::vector<PyMethodDef> model_pickling<Constraint>();
template std::vector<PyMethodDef> model_pickling<CustomPenaltyTerm>();
template std::vector<PyMethodDef> model_pickling<Problem>();
// Range and DummyIndexedVar get __copy__ and __deepcopy__ but no __reduce__ or _from_pickle.
template std::vector<PyMethodDef> value_copying<Range>();
template std::vector<PyMethodDef> value_copying<DummyIndexedVar>();

}  // namespace vn::bind
