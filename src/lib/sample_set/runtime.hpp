#pragma once

#include "lib/py/convert.hpp"
#include "lib/py/ref.hpp"

// The calls into Python: the package's own modules for pandas tables (varnova._tables) and
// span timestamps (varnova._spans), orjson (with NumPy) for the JSON of whole sample sets. Each
// package is imported when the call is made, never at import of varnova; a missing one raises
// its ImportError.
namespace vn::bind {

// varnova._tables.<builder>(arguments...), which builds a result class's pandas table from the
// plain Python forms (dicts, lists, NumPy arrays) handed to it.
template <class... Arguments>
py::Ref pandas_table(const char* builder, Arguments... arguments) {
  return py::check(PyObject_CallFunctionObjArgs(
      py::module_attribute("varnova._tables", builder).get(), arguments..., nullptr));
}

// orjson.dumps(value, default=default, option=orjson.OPT_SERIALIZE_NUMPY).decode("utf-8"),
// where default turns a numpy.ndarray into its tolist() and returns anything else unchanged.
py::Ref json_dumps(PyObject* value);
// orjson.loads(text)
py::Ref json_loads(PyObject* text);

// The durations of the spans that a solving service records in a sample set's metadata.
py::Ref backend_calculation_time(PyObject* metadata);

}  // namespace vn::bind
