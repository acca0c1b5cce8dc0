#include "lib/py/error.hpp"

#include <cstdarg>
#include <new>

#include "model/error.hpp"

namespace vn::py {

namespace {

PyObject* exception_type(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Modeling:
      return modeling_error();
    case ErrorKind::Type:
      return PyExc_TypeError;
    case ErrorKind::Value:
      return PyExc_ValueError;
    case ErrorKind::Index:
      return PyExc_IndexError;
    case ErrorKind::ZeroDivision:
      return PyExc_ZeroDivisionError;
    case ErrorKind::Overflow:
      return PyExc_OverflowError;
    case ErrorKind::Recursion:
      return PyExc_RecursionError;
    case ErrorKind::ProtobufSerialization:
      return protobuf_serialization_error();
    case ErrorKind::ProtobufDeserialization:
      return protobuf_deserialization_error();
  }
  return PyExc_SystemError;
}

}  // namespace

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw ErrorAlreadySet{};
}

void raise_format(PyObject* type, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PyErr_FormatV(type, format, arguments);
  va_end(arguments);
  throw ErrorAlreadySet{};
}

void raise_no_memory() {
  PyErr_NoMemory();
  throw ErrorAlreadySet{};
}

namespace {

// The pending exception, normalized, with its traceback attached; nothing when none is set.
Ref take_pending() {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (!type) return {};
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return Ref::steal(value);
}

// Raises `exception` (an instance) with `cause` as its cause and context.
[[noreturn]] void raise_chained(Ref exception, Ref cause) {
  if (cause) {
    PyException_SetContext(exception.get(), Ref(cause).release());
    PyException_SetCause(exception.get(), cause.release());
  }
  // Restored, not set: setting would replace the context by the exception being handled.
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception.get()));
  Py_INCREF(type);
  PyErr_Restore(type, exception.release(), nullptr);
  throw ErrorAlreadySet{};
}

}  // namespace

void raise_from_pending(PyObject* type, const std::string& message) {
  Ref cause = take_pending();
  Ref text =
      check(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  raise_chained(check(PyObject_CallOneArg(type, text.get())), std::move(cause));
}

void add_note(const std::string& note) {
  Ref exception = take_pending();
  if (!exception) return;
  // What BaseException.add_note does, by hand: it exists from 3.11 on, and a list in
  // __notes__ is what the tracebacks of 3.11 on show (on 3.10, pytest and IPython show it).
  try {
    Ref notes = Ref::steal(PyObject_GetAttrString(exception.get(), "__notes__"));
    if (!notes) {
      PyErr_Clear();
      notes = check(PyList_New(0));
      check_status(PyObject_SetAttrString(exception.get(), "__notes__", notes.get()));
    }
    Ref text =
        check(PyUnicode_FromStringAndSize(note.data(), static_cast<Py_ssize_t>(note.size())));
    if (PyList_Check(notes.get())) check_status(PyList_Append(notes.get(), text.get()));
  } catch (const ErrorAlreadySet&) {
    return;  // the failure to note replaces the exception
  }
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exception.get()));
  Py_INCREF(type);
  PyErr_Restore(type, exception.release(), nullptr);
}

void set_error_from_current_exception() {
  try {
    throw;
  } catch (const ErrorAlreadySet&) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error flagged but not set");
  } catch (const Error& error) {
    PyErr_SetString(exception_type(error.kind()), error.what());
    if (!error.hint().empty()) add_note(error.hint());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_SystemError, error.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
  }
}

void prefix_type_error(const char* name) {
  // Exactly TypeError: subclasses keep their own identity.
  if (PyErr_Occurred() != PyExc_TypeError) return;
  Ref original = take_pending();
  try {
    Ref message = check(PyObject_Str(original.get()));
    Ref text = check(PyUnicode_FromFormat("argument '%s': %U", name, message.get()));
    raise_chained(check(PyObject_CallOneArg(PyExc_TypeError, text.get())), std::move(original));
  } catch (const ErrorAlreadySet&) {}
}

}  // namespace vn::py
