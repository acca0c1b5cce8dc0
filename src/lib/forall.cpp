#include "lib/forall.hpp"

#include <optional>

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "model/error.hpp"

namespace vn::bind {

namespace {

// An Element, or a pair of an Element and a condition or None. Reading runs no Python code, so
// the tuple's items stay alive while they are read.
std::optional<ForallItem> single_item(PyObject* object) {
  if (is_instance(object, ClassId::Element))
    return ForallItem{py::value_of<Expression>(object), {}};
  if (!PyTuple_Check(object) || PyTuple_GET_SIZE(object) != 2) return std::nullopt;
  PyObject* element = PyTuple_GET_ITEM(object, 0);
  PyObject* condition = PyTuple_GET_ITEM(object, 1);
  if (!is_instance(element, ClassId::Element)) return std::nullopt;
  if (condition == Py_None) return ForallItem{py::value_of<Expression>(element), {}};
  if (!is_condition_object(condition)) return std::nullopt;
  return ForallItem{py::value_of<Expression>(element), py::value_of<Condition>(condition)};
}

bool valid(const ForallList& forall) {
  try {
    check_forall_list(forall);
    return true;
  } catch (const Error& error) {
    if (error.kind() != ErrorKind::Modeling) throw;
    return false;
  }
}

[[noreturn]] void unusable() {
  py::raise(PyExc_TypeError, "failed to create a forall list object");
}

}  // namespace

ForallList to_forall_list(PyObject* object) {
  if (!object || object == Py_None) return {};
  // A pair is one item when it reads as one; otherwise it is a sequence of two items.
  if (std::optional<ForallItem> item = single_item(object)) {
    ForallList forall = {std::move(*item)};
    if (valid(forall)) return forall;
  }
  if (!sequence_problem(object, "forall items").empty()) unusable();
  ForallList forall;
  {
    std::optional<py::Sequence> items;
    try {
      items.emplace(object);
    } catch (const py::ErrorAlreadySet&) {
      // A __len__ or __getitem__ that raised makes the argument unusable; an interrupt or an
      // exit stays what it is.
      if (!PyErr_ExceptionMatches(PyExc_Exception)) throw;
      unusable();
    }
    for (Py_ssize_t i = 0; i < items->size(); ++i) {
      std::optional<ForallItem> entry = single_item((*items)[i]);
      if (!entry) unusable();
      forall.push_back(std::move(*entry));
    }
  }
  if (!valid(forall)) unusable();
  return forall;
}

py::Ref forall_to_python(const ForallList& forall) {
  return py::list_of(forall.size(), [&](size_t i) {
    const ForallItem& item = forall[i];
    return py::tuple_of(2, [&](size_t k) {
      if (k == 0) return wrap(item.element);
      return item.condition ? wrap(item.condition) : py::Ref::borrow(Py_None);
    });
  });
}

}  // namespace vn::bind
