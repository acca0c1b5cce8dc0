#pragma once

#include <string>

#include "lib/py/ref.hpp"

namespace vn::py {

// The entries of a dict, held for reading: an owned list of (key, value) pairs. Converting a
// value may run Python that clears or refills the dict; the snapshot keeps every key and value
// alive and the count fixed meanwhile, where PyDict_Next would hand out borrowed entries of a
// table that is changing under it.
class DictItems {
 public:
  explicit DictItems(PyObject* dict);  // a dict (or subclass), its entries in dict order
  Py_ssize_t size() const { return PyList_GET_SIZE(items_.get()); }
  PyObject* key(Py_ssize_t i) const { return PyTuple_GET_ITEM(entry(i), 0); }
  PyObject* value(Py_ssize_t i) const { return PyTuple_GET_ITEM(entry(i), 1); }

 private:
  PyObject* entry(Py_ssize_t i) const { return PyList_GET_ITEM(items_.get(), i); }
  Ref items_;
};

// The value under `key`, as a new reference that outlives any change to the dict; nothing when
// absent. An error raised by comparing keys propagates.
Ref dict_item(PyObject* dict, const char* key);

Ref new_dict();
void set_item(PyObject* dict, const std::string& key, Ref value);

}  // namespace vn::py
