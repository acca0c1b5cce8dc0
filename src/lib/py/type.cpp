/*
 * Builds heap Python classes from a ClassDef table and adds class and module attributes.
 * create_class merges the family methods ahead of the class's own and lays out the doc, dealloc,
 * new, getset and method slots, then the table's extra slots and, with traverse, the collector's.
 * Everything PyType_FromSpec points at is allocated once and never freed. Once the type exists it
 * gets its bare name, its vectorcall constructor and the finish hook, in that order.
 */
#include "lib/py/type.hpp"

namespace vn::py {

// Each call allocates anew, even for equal text; the string is never deleted, so the pointer stays
// valid for the process.
const char* keep(std::string text) { return (new std::string(std::move(text)))->c_str(); }
PyMethodDef* keep(PyMethodDef def) { return new PyMethodDef(def); }

// The "\n--\n\n" line is the separator after which CPython stops reading a text signature and
// starts the prose, so the signature shows in inspect and help.
std::string docstring(const Signature& signature, bool method, const char* prose) {
  return signature.text_signature(method) + "\n--\n\n" + prose;
}

namespace {

// guard turns the raised exception into a pending TypeError and returns null, as tp_new must on
// failure.
PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) {
  return guard([]() -> Ref { raise(PyExc_TypeError, "No constructor defined"); });
}

// Reached only through an explicit `Class.__new__(Class, ...)`: every ordinary call goes
// through the class's vectorcall constructor, which this forwards to.
PyObject* forward_to_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return PyVectorcall_Call(reinterpret_cast<PyObject*>(type), args, kwargs);
}

// CPython's getset, method and slot arrays end in a zero entry; a value-initialised T appended to
// a copy supplies it, and the copy stays alive because the type keeps pointing into it.
template <class T>
T* terminated(const std::vector<T>& entries) {
  auto* kept = new std::vector<T>(entries);
  kept->push_back(T{});
  return kept->data();
}

}  // namespace

PyTypeObject* create_class(const ClassDef& def) {
  const char* doc = def.signature ? keep(docstring(*def.signature, false, def.doc)) : keep(def.doc);
  std::vector<PyMethodDef> methods = def.family_methods;
  methods.insert(methods.end(), def.methods.begin(), def.methods.end());
  std::vector<PyType_Slot> slots = {
      {Py_tp_doc, const_cast<char*>(doc)},
      {Py_tp_dealloc, reinterpret_cast<void*>(def.dealloc)},
      {Py_tp_new,
       reinterpret_cast<void*>(def.constructor ? &forward_to_constructor : &no_constructor)},
      {Py_tp_getset, terminated(def.getters)},
      {Py_tp_methods, terminated(methods)},
  };
  slots.insert(slots.end(), def.slots.begin(), def.slots.end());
  unsigned int flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE;
  // A traversable class joins the collector, so plainly_allocated is false for it and new_object
  // falls back to tp_alloc.
  if (def.traverse) {
    flags |= Py_TPFLAGS_HAVE_GC;
    slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(def.traverse)});
    slots.push_back({Py_tp_clear, reinterpret_cast<void*>(def.clear)});
  }
  PyType_Slot* kept_slots = terminated(slots);

  // The module prefix gives the class its __module__; the type name itself stays bare, so that
  // the interpreter's own messages say 'Placeholder', not 'varnova.Placeholder'.
  auto* spec = new PyType_Spec{keep(std::string("varnova.") + def.name),
                               static_cast<int>(def.basicsize), 0, flags, kept_slots};
  // On failure PyType_FromSpec returns null with the error set, which ErrorAlreadySet carries up
  // unchanged.
  auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(spec));
  if (!type) throw ErrorAlreadySet{};
  // The pointer is stored, not copied, so def.name must outlive the type.
  type->tp_name = def.name;
  // Set after creation, the vectorcall serves every call of the class, leaving tp_new to explicit
  // __new__ calls only.
  if (def.constructor) type->tp_vectorcall = def.constructor;
  if (def.finish) def.finish(type);
  return type;
}

// Py_LT through Py_GE are 0 to 5 in this order, so op indexes the table directly: Py_GT is 4,
// giving ">".
void ordering_not_supported(PyObject* self, int op) {
  static constexpr const char* kOperators[] = {"<", "<=", "==", "!=", ">", ">="};
  raise_format(PyExc_TypeError, "Comparison '%s' not supported for %s", kOperators[op],
               Py_TYPE(self)->tp_name);
}

void set_class_attribute(PyTypeObject* type, const char* name, Ref value) {
  // Written straight into tp_dict, since setattr is refused on an immutable type; PyType_Modified
  // then drops cached lookups of the old value.
  check_status(PyDict_SetItemString(type->tp_dict, name, value.get()));
  PyType_Modified(type);
}

void add_to_module(PyObject* module, const char* name, Ref value) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  // A module without __all__ gets an empty list; the AttributeError from the lookup is cleared
  // first.
  if (!all) {
    PyErr_Clear();
    all = check(PyList_New(0));
    check_status(PyObject_SetAttrString(module, "__all__", all.get()));
  }
  Ref text = check(PyUnicode_FromString(name));
  // The name is appended even if already listed, so adding one name twice lists it twice.
  check_status(PyList_Append(all.get(), text.get()));
  check_status(PyObject_SetAttrString(module, name, value.get()));
}

}  // namespace vn::py
