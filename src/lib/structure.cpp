/*
 * Provides the module functions extract_nodes, extract_variables and is_same. The first two turn
 * their argument into a ModelObject through a cascade of class checks and walk it. extract_nodes
 * filters nodes with a boolean table indexed by ClassId, which is built from a type or a tuple of
 * types. is_same tries pairs of classes in a fixed order and compares the first pair that both
 * objects belong to. The make_* functions attach each one to the module with its signature and
 * docstring.
 */
#include <array>

#include "analysis/extract.hpp"
#include "analysis/same_model.hpp"
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/forall.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/type.hpp"
#include "model/expression/same.hpp"

namespace vn::bind {

namespace {

// The object as the first of: an expression, a condition, a problem, a constraint, a penalty
// term, a forall list. A problem is read in place; nothing runs Python code while it is walked.
ModelObject to_model_object(PyObject* object) {
  // The checks run in order and the first match wins. An object that converts to an expression is
  // taken as one before any of the class checks below.
  if (std::optional<Expression> e = try_expression(object)) return *e;
  if (is_condition_object(object)) return py::value_of<Condition>(object);
  if (is_instance(object, ClassId::Problem)) return &py::value_of<Problem>(object);
  if (is_instance(object, ClassId::Constraint)) return py::value_of<Constraint>(object);
  if (is_instance(object, ClassId::CustomPenaltyTerm)) {
    return py::value_of<CustomPenaltyTerm>(object);
  }
  // A TypeError from to_forall_list means the object is not a forall list either. It is cleared,
  // and the object is then reported as an unsupported type. Any other error propagates unchanged.
  try {
    return to_forall_list(object);
  } catch (const py::ErrorAlreadySet&) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw;
    PyErr_Clear();
  }
  py::raise(PyExc_TypeError,
            std::string("the type of obj (= ") + py::type_name(object) + ") is unsupported");
}

using ClassSet = std::array<bool, static_cast<size_t>(ClassId::Count)>;

// Matches by identity with each class's type object, so a subclass of a module class selects
// nothing. Ids whose class is not defined are skipped.
void add_class(ClassSet& classes, PyObject* item) {
  for (size_t id = 0; id < classes.size(); ++id) {
    const ClassId c = static_cast<ClassId>(id);
    if (class_defined(c) && item == reinterpret_cast<PyObject*>(class_type(c))) classes[id] = true;
  }
}

// The classes named by a type or a tuple of types; items that are no class of this module
// select nothing.
ClassSet to_class_set(PyObject* object) {
  // Starts with every entry false, so an empty tuple selects no class and extract_nodes returns an
  // empty list.
  ClassSet classes{};
  if (PyType_Check(object)) {
    add_class(classes, object);
  } else if (PyTuple_Check(object)) {
    // Tuple items are not checked to be types, and a nested tuple is not searched. Such items
    // match no class and select nothing.
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(object); ++i) {
      add_class(classes, PyTuple_GET_ITEM(object, i));
    }
  } else {
    py::raise(PyExc_TypeError,
              std::string("2nd arg of extract_node() must be a type or tuple of types, but the "
                          "given type is ") +
                  py::type_name(object));
  }
  return classes;
}

py::Ref extract_nodes_of(const py::Args& args) {
  // The class set is converted before obj, so an error in class_or_tuple is reported first.
  const ClassSet classes =
      py::convert_argument("class_or_tuple", [&] { return to_class_set(args[1]); });
  const ModelObject object = to_model_object(args[0]);
  // class_of gives each node's ClassId, which indexes the table. For vn.Subscript, only the
  // Subscript nodes pass, e.g. x[0] and x[1] in x[0] + x[1].
  const std::vector<AnyNode> nodes = extract_nodes(object, [&](const AnyNode& node) {
    return classes[static_cast<size_t>(
        std::visit([](const auto& n) { return class_of(n); }, node))];
  });
  // Each matching node is wrapped as a new Python object, in the order extract_nodes returned
  // them.
  return py::list_of(nodes.size(), [&](size_t i) {
    return std::visit([](const auto& n) { return wrap(n); }, nodes[i]);
  });
}

py::Ref extract_variables_of(const py::Args& args) {
  const std::vector<Expression> variables = extract_variables(to_model_object(args[0]));
  return py::list_of(variables.size(), [&](size_t i) { return wrap(variables[i]); });
}

// One step of the type cascade of is_same: whether both objects are of the class, and if so,
// whether they are the same.
template <class T>
std::optional<bool> same_as(ClassId id, PyObject* a, PyObject* b) {
  // If either object is not of the class, the result is nullopt rather than false, so same_objects
  // moves on to the next class.
  if (!is_instance(a, id) || !is_instance(b, id)) return std::nullopt;
  return is_same(py::value_of<T>(a), py::value_of<T>(b));
}

// Problem, Constraint and CustomPenaltyTerm come before the expression conversion. For x + 1 and x
// + 1.0, both convert to expressions, and is_same compares them as equal.
std::optional<bool> same_objects(PyObject* a, PyObject* b) {
  if (auto same = same_as<Problem>(ClassId::Problem, a, b)) return same;
  if (auto same = same_as<Constraint>(ClassId::Constraint, a, b)) return same;
  if (auto same = same_as<CustomPenaltyTerm>(ClassId::CustomPenaltyTerm, a, b)) return same;
  if (std::optional<Expression> x = try_expression(a)) {
    if (std::optional<Expression> y = try_expression(b)) return is_same(*x, *y);
  }
  if (is_condition_object(a) && is_condition_object(b)) {
    return is_same(py::value_of<Condition>(a), py::value_of<Condition>(b));
  }
  if (auto same = same_as<Range>(ClassId::Range, a, b)) return same;
  // The array objects, which the expression conversion refuses, of one class each.
  for (ClassId id : {ClassId::Placeholder, ClassId::Element, ClassId::BinaryVar,
                     ClassId::IntegerVar, ClassId::ContinuousVar, ClassId::SemiIntegerVar,
                     ClassId::SemiContinuousVar, ClassId::Subscript}) {
    // These array classes hold an Expression, so the comparison reads them as one.
    if (auto same = same_as<Expression>(id, a, b)) return same;
  }
  // No class held both objects. is_same_of turns this into a TypeError.
  return std::nullopt;
}

py::Ref is_same_of(const py::Args& args) {
  // A true or false answer comes back as a Python bool. Only nullopt reaches the error below.
  if (std::optional<bool> same = same_objects(args[0], args[1])) return py::from_bool(*same);
  py::raise(PyExc_TypeError, std::string("the type of src (= ") + py::type_name(args[0]) +
                                 ") is different from the type of dst (= " +
                                 py::type_name(args[1]) + "), or one of them is unsupported type");
}

// The parameter names here are the ones that the error messages and convert_argument refer to.
const py::Signature kExtractNodes("extract_nodes", {{"obj"}, {"class_or_tuple"}});
const py::Signature kExtractVariables("extract_variables", {{"obj"}});
const py::Signature kIsSame("is_same", {{"src"}, {"dst"}});

}  // namespace

// Attaches extract_nodes_of to module m under kExtractNodes, with the docstring below.
py::Ref make_extract_nodes(PyObject* m) {
  return py::function<&extract_nodes_of, kExtractNodes>(
      m,
      "Extract all nodes from the given object.\n"
      "\n"
      "The nodes of the given classes, in the order of a walk from the root.\n"
      "\n"
      "Args:\n"
      "    obj: An expression, a condition, a Constraint, a CustomPenaltyTerm or a Problem.\n"
      "    class_or_tuple: A class of the module, or a tuple of them, as for isinstance().\n"
      "\n"
      "Returns:\n"
      "    list: New objects, one for each matching node; the same node twice when it\n"
      "        occurs twice.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `obj` is no model object, or `class_or_tuple` holds something else.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\", shape=(3,))\n"
      "    >>> [str(node) for node in vn.extract_nodes(x[0] + x[1], vn.Subscript)]\n"
      "    ['x[0]', 'x[1]']");
}
// Attaches extract_variables_of to module m under kExtractVariables. Which objects it accepts
// follows to_model_object.
py::Ref make_extract_variables(PyObject* m) {
  return py::function<&extract_variables_of, kExtractVariables>(
      m,
      "Extract all variables from the given object without duplication.\n"
      "\n"
      "The decision variables, each once, in the order of first occurrence.\n"
      "\n"
      "Args:\n"
      "    obj: An expression, a condition, a Constraint, a CustomPenaltyTerm or a Problem.\n"
      "\n"
      "Returns:\n"
      "    list: The decision variables (BinaryVar, IntegerVar and the other kinds),\n"
      "        unsubscripted.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `obj` is no model object.\n"
      "\n"
      "Example:\n"
      "    >>> x, y = vn.BinaryVar(\"x\", shape=(3,)), vn.BinaryVar(\"y\")\n"
      "    >>> [v.name for v in vn.extract_variables(x[0] + x[1] * y)]\n"
      "    ['x', 'y']");
}
// Attaches is_same_of to module m under kIsSame. The two arguments go through the cascade in
// same_objects.
py::Ref make_is_same(PyObject* m) {
  return py::function<&is_same_of, kIsSame>(
      m,
      "Return `true` if `src` and `dst` are the same object defined by Varnova.\n"
      "\n"
      "That is, structurally equal: the same kinds, names, numbers and structure. This is\n"
      "the equality of models, since `==` between expressions builds a condition. Number\n"
      "literals compare by value across int and float, and NaN is the same as NaN, so that\n"
      "every object is the same as itself; LaTeX and descriptions are ignored.\n"
      "\n"
      "Args:\n"
      "    src: Any object.\n"
      "    dst: Any object.\n"
      "\n"
      "Returns:\n"
      "    bool: True when both are model objects of the same structure.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\")\n"
      "    >>> vn.is_same(x + 1, x + 1.0), vn.is_same(x + 1, x + 2)\n"
      "    (True, False)");
}

}  // namespace vn::bind
