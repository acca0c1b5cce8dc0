#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/py/ref.hpp"
#include "model/expression/text.hpp"

namespace vn::py {

// The simple argument conversions shared by every binding. Each raises a Python exception
// (and throws ErrorAlreadySet) when the object does not convert.
std::string to_text(PyObject* object);
OptText to_optional_text(PyObject* object);  // None or absent (nullptr) gives no text
uint64_t to_count(PyObject* object);         // the index protocol, read as unsigned 64 bits
int64_t to_int64(PyObject* object);          // the index protocol, read as signed 64 bits
double to_float(PyObject* object);           // a real number, through __float__ or __index__
std::optional<double> to_optional_float(PyObject* object);  // None or absent gives nothing

// Python objects from C++ values.
Ref from_text(const std::string& text);
Ref from_optional_text(const OptText& text);
Ref from_count(uint64_t value);
Ref from_bool(bool value);
Ref from_int64(int64_t value);
Ref from_float(double value);
Ref from_optional_float(const std::optional<double>& value);

// The items of a list, tuple or other sequence, held for reading by position; a str is refused
// ("'str' object cannot be converted to 'Sequence'").
//
// The items are a snapshot: the tuple itself (it cannot change), else a new list that only this
// object refers to. Converting an item may run Python (__index__, __float__, __len__, ...) that
// empties or refills the original list; the snapshot keeps every item alive and its length
// fixed meanwhile, which the list PySequence_Fast hands back (the original itself) does not.
class Sequence {
 public:
  explicit Sequence(PyObject* object);
  Py_ssize_t size() const { return PySequence_Fast_GET_SIZE(items_.get()); }
  PyObject* operator[](Py_ssize_t i) const { return PySequence_Fast_GET_ITEM(items_.get(), i); }

 private:
  Ref items_;
};

// Sets a TypeError "'<type>' object cannot be converted to '<target>'" and throws.
[[noreturn]] void cannot_convert(PyObject* object, const char* target);
std::string cannot_convert_message(PyObject* object, const char* target);

const char* type_name(PyObject* object);  // the type's __qualname__, for messages

// `module.name`, the module imported at the call: packages the module uses are never imported
// at its own import.
Ref module_attribute(const char* module, const char* name);

// A count of items as the interpreter's containers take it; MemoryError beyond what any
// container can hold (a tuple of 2**63 items).
Py_ssize_t container_size(size_t count);

// A new list or tuple of `count` items, the i-th being `item(i)` (a Ref).
template <class F>
Ref list_of(size_t count, F&& item) {
  Ref list = check(PyList_New(container_size(count)));
  for (size_t i = 0; i < count; ++i) PyList_SET_ITEM(list.get(), i, item(i).release());
  return list;
}
template <class F>
Ref tuple_of(size_t count, F&& item) {
  Ref tuple = check(PyTuple_New(container_size(count)));
  for (size_t i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple.get(), i, item(i).release());
  return tuple;
}

}  // namespace vn::py
