#include "lib/enumeration.hpp"

#include <cstring>
#include <map>
#include <string>

#include "lib/pickling.hpp"
#include "lib/py/convert.hpp"

namespace vn::bind {

namespace {

// Member texts by type and value, filled when each enumeration class is created.
std::map<std::pair<PyTypeObject*, int64_t>, const char*>& member_texts() {
  static auto* texts = new std::map<std::pair<PyTypeObject*, int64_t>, const char*>;
  return *texts;
}

py::Ref text_of(const EnumValue& member) { return py::check(PyUnicode_FromString(member.text)); }

PyObject* int_of(PyObject* self) {
  return py::guard(
      [&] { return py::check(PyLong_FromLongLong(py::value_of<EnumValue>(self).value)); });
}

// The hash of the equal integer, so that a member and its value are one dict key.
Py_hash_t hash_of(PyObject* self) {
  return py::guard_status([&] { return PyObject_Hash(py::check(int_of(self)).get()); });
}

// A member equals its own integer value and the members of its class with that value; anything
// else is left to the other operand.
PyObject* compare(PyObject* self, PyObject* other, int op) {
  return py::guard([&]() -> py::Ref {
    if (op != Py_EQ && op != Py_NE) return py::Ref::borrow(Py_NotImplemented);
    int64_t other_value;
    if (PyObject* index = PyNumber_Index(other)) {
      py::Ref owned = py::Ref::steal(index);
      int overflow = 0;
      other_value = PyLong_AsLongLongAndOverflow(index, &overflow);
      if (overflow) return py::Ref::borrow(Py_NotImplemented);
      if (other_value == -1 && PyErr_Occurred()) throw py::ErrorAlreadySet{};
    } else {
      PyErr_Clear();
      if (Py_TYPE(other) != Py_TYPE(self)) return py::Ref::borrow(Py_NotImplemented);
      other_value = py::value_of<EnumValue>(other).value;
    }
    const bool equal = py::value_of<EnumValue>(self).value == other_value;
    return py::Ref::borrow(equal == (op == Py_EQ) ? Py_True : Py_False);
  });
}

// A member pickles as the class attribute it is: `ProblemSense.MINIMIZE` reads back as itself.
py::Ref reduce_member(PyObject* self, const py::Args&) {
  const char* text = py::value_of<EnumValue>(self).text;
  return attribute_reduction(py::Ref::borrow(reinterpret_cast<PyObject*>(Py_TYPE(self))),
                             std::strchr(text, '.') + 1);
}

}  // namespace

py::Ref enum_member(PyTypeObject* type, int64_t value) {
  return py::new_object(type, EnumValue{value, member_texts().at({type, value})});
}

namespace enumeration_detail {

py::ClassDef base(const char* name, MemberHash hash) {
  py::ClassDef def = py::class_of<EnumValue>(name);
  def.family_methods = {reduce_method<&reduce_member>()};
  def.slots = {
      py::unary_slot<EnumValue, &text_of>(Py_tp_repr),
      py::unary_slot<EnumValue, &text_of>(Py_tp_str),
      {Py_nb_int, reinterpret_cast<void*>(&int_of)},
      {Py_tp_hash, hash == MemberHash::AsInteger
                       ? reinterpret_cast<void*>(&hash_of)
                       : reinterpret_cast<void*>(&PyObject_HashNotImplemented)},
      {Py_tp_richcompare, reinterpret_cast<void*>(&compare)},
  };
  return def;
}

void add_members(PyTypeObject* type, const EnumMember* members, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    member_texts()[{type, members[i].value}] =
        py::keep(std::string(type->tp_name) + "." + members[i].name);
  }
  for (size_t i = 0; i < n; ++i) {
    py::set_class_attribute(type, members[i].name, enum_member(type, members[i].value));
  }
}

}  // namespace enumeration_detail

}  // namespace vn::bind
