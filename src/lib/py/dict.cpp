#include "lib/py/dict.hpp"

#include "lib/py/convert.hpp"

namespace vn::py {

DictItems::DictItems(PyObject* dict) : items_(check(PyDict_Items(dict))) {}

Ref dict_item(PyObject* dict, const char* key) {
  Ref name = check(PyUnicode_FromString(key));
  // Borrowed from the dict: taken at once, before anything can run Python.
  Ref value = Ref::borrow(PyDict_GetItemWithError(dict, name.get()));
  if (!value && PyErr_Occurred()) throw ErrorAlreadySet{};
  return value;
}

Ref new_dict() { return check(PyDict_New()); }

void set_item(PyObject* dict, const std::string& key, Ref value) {
  check_status(PyDict_SetItem(dict, from_text(key).get(), value.get()));
}

}  // namespace vn::py
