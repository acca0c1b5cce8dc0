/*
 * Turns Python values into JSON text with orjson, reads JSON text back, and calls the package's
 * span-timing helper. json_dumps imports orjson and numpy on every call. It passes orjson a C
 * function, created once per process, as its default. That function turns any numpy.ndarray orjson
 * hands it into a list and returns other objects unchanged. The bytes orjson returns are then
 * decoded to str.
 */
#include "lib/sample_set/runtime.hpp"

#include "lib/py/convert.hpp"
#include "lib/py/error.hpp"

namespace vn::bind {

namespace {

// orjson's fallback for objects it does not write natively.
PyObject* ndarray_to_list(PyObject*, PyObject* object) {
  return py::guard([&] {
    const int is_array =
        PyObject_IsInstance(object, py::module_attribute("numpy", "ndarray").get());
    // A negative status means the isinstance check itself failed; check_status raises it before
    // the value is read as true or false.
    py::check_status(is_array);
    if (is_array) return py::check(PyObject_CallMethod(object, "tolist", nullptr));
    // Objects other than arrays go back as they are, as a new owned reference to the same object.
    return py::Ref::borrow(object);
  });
}

PyMethodDef kDefault = {"default", &ndarray_to_list, METH_O, nullptr};

}  // namespace

py::Ref json_dumps(PyObject* value) {
  py::Ref orjson = py::check(PyImport_ImportModule("orjson"));
  // Importing numpy here makes a missing NumPy raise its ImportError before anything is written.
  py::Ref numpy = py::check(PyImport_ImportModule("numpy"));
  py::Ref dumps = py::check(PyObject_GetAttrString(orjson.get(), "dumps"));
  py::Ref option = py::check(PyObject_GetAttrString(orjson.get(), "OPT_SERIALIZE_NUMPY"));
  // Created on the first call and then shared by every later call.
  static PyObject* fallback = PyCFunction_New(&kDefault, nullptr);  // kept for the process
  if (!fallback) throw py::ErrorAlreadySet{};
  // Positionally: dumps(obj, default, option); orjson matches keyword names by identity with
  // its own interned strings.
  py::Ref bytes =
      py::check(PyObject_CallFunctionObjArgs(dumps.get(), value, fallback, option.get(), nullptr));
  // orjson.dumps gives bytes; decoding them strictly as UTF-8 yields the str that to_json returns.
  return py::check(PyUnicode_FromEncodedObject(bytes.get(), "utf-8", "strict"));
}

py::Ref json_loads(PyObject* text) {
  return py::check(PyObject_CallOneArg(py::module_attribute("orjson", "loads").get(), text));
}

py::Ref backend_calculation_time(PyObject* metadata) {
  return py::check(PyObject_CallOneArg(
      py::module_attribute("varnova._spans", "get_backend_calculation_time").get(), metadata));
}

}  // namespace vn::bind
