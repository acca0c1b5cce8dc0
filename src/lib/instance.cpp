/*
 * Connects Python objects to the compiled Instance in both directions. instantiate_from_python
 * reads and checks the data and lowers the problem while holding the interpreter lock, then
 * expands it with the lock released; kHooks briefly retake the lock to poll signals and render
 * node text. The result is held by shared pointer in a CompiledInstance object. Its arrays()
 * method exposes every vector as a numpy view owned by that object, and its evaluate() reads
 * solutions, then evaluates without the lock. instance_from_arrays reads back the dict arrays()
 * builds, range-checks its integers, validates node codes and runs check_instance before wrapping
 * the result.
 */
#include "lib/instance.hpp"

#include <utility>

#include "evaluate/data_check.hpp"
#include "instance/instance_check.hpp"
#include "instance/instance_evaluation.hpp"
#include "instance/instantiate.hpp"
#include "lib/instance_data.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/py/gil.hpp"
#include "lib/py/numpy.hpp"
#include "lib/py/type.hpp"
#include "lib/sample_set/arguments.hpp"
#include "model/text/message_text.hpp"

namespace vn::bind {

namespace {

// ---- running without the lock

// Asks the interpreter, with the lock taken for the moment, whether a signal (Ctrl-C) is
// pending; its handler's exception stops the work.
void poll_with_lock() {
  // PyErr_CheckSignals returns a negative value when a signal handler raised; that exception is
  // left set in the interpreter, so ErrorAlreadySet carries it out of the expansion running
  // without the lock.
  const bool stop = py::with_lock([] { return PyErr_CheckSignals() < 0; });
  if (stop) throw py::ErrorAlreadySet{};
}

// A node's text, rendered while holding the lock, as every reader of the model must.
std::string text_with_lock(const Node* node) {
  // Ref<Node> takes a non-const pointer, so the node is cast to wrap it in an Expression for
  // subscript_text; the text is built before the lock is released again.
  return py::with_lock(
      [&] { return subscript_text(Expression(Ref<Node>(const_cast<Node*>(node)))); });
}

// The two callbacks instantiate receives: one polls for interrupts, one renders a node's subscript
// text; both take the lock themselves because the expansion runs without it.
constexpr ExpansionHooks kHooks{&poll_with_lock, &text_with_lock};

// ---- the compiled instance as a Python object

struct CompiledInstance {
  // Shared so evaluate can hold its own reference while reading solutions runs Python code, and so
  // the numpy views, which keep this object alive, always see live memory.
  std::shared_ptr<const Instance> instance;
};

const char* sense_text(ConstraintSense sense) {
  switch (sense) {
    case ConstraintSense::LessThanEqual:
      return "<=";
    case ConstraintSense::GreaterThanEqual:
      return ">=";
    case ConstraintSense::Equal:
      return "==";
  }
  // Reached only for a value outside the three enumerators, which is rendered as "==".
  return "==";
}

// The view spans the vector's memory without a copy; `owner` is kept alive by the array, so the
// vector stays valid as long as any view of it exists.
template <class T, class Allocator>
py::Ref view(const std::vector<T, Allocator>& data, PyObject* owner) {
  return py::numpy::view(std::span<const T>(data), owner);
}

// A 3-tuple in the order (start, factors, coefficients), which read_monomials reads back by
// position.
py::Ref monomials(const Monomials& m, PyObject* owner) {
  py::Ref start = view(m.start, owner);
  py::Ref factors = view(m.factors, owner);
  py::Ref coefficients = view(m.coefficients, owner);
  return py::check(PyTuple_Pack(3, start.get(), factors.get(), coefficients.get()));
}

// A 3-tuple (a, b, coefficients), the order read_quadratic expects.
py::Ref quadratic(const QuadraticTerms& q, PyObject* owner) {
  py::Ref a = view(q.a, owner);
  py::Ref b = view(q.b, owner);
  py::Ref coefficients = view(q.coefficients, owner);
  return py::check(PyTuple_Pack(3, a.get(), b.get(), coefficients.get()));
}

py::Ref names(const std::vector<std::string>& names) {
  return py::list_of(names.size(), [&](size_t i) { return py::from_text(names[i]); });
}

// The keys here must match the ones read_part looks up; a missing key makes unpickling raise
// ValueError.
py::Ref part_arrays(const InstancePart& part, PyObject* owner) {
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "name", py::from_text(part.name));
  py::set_item(dict.get(), "sense", py::from_text(sense_text(part.sense)));
  py::set_item(dict.get(), "rows", py::from_count(part.rows));
  py::set_item(dict.get(), "elements", names(part.elements));
  py::set_item(dict.get(), "forall", view(part.forall.data, owner));
  py::set_item(dict.get(), "constant", view(part.constant, owner));
  py::set_item(dict.get(), "row_start", view(part.row_start, owner));
  py::set_item(dict.get(), "columns", view(part.columns, owner));
  py::set_item(dict.get(), "coefficients", view(part.coefficients, owner));
  py::set_item(dict.get(), "quadratic_rows", view(part.quadratic_rows, owner));
  py::set_item(dict.get(), "quadratic", quadratic(part.quadratic, owner));
  py::set_item(dict.get(), "higher_rows", view(part.higher_rows, owner));
  py::set_item(dict.get(), "higher", monomials(part.higher, owner));
  py::set_item(dict.get(), "nonlinear_rows", view(part.nonlinear_rows, owner));
  py::set_item(dict.get(), "nonlinear", monomials(part.nonlinear, owner));
  return dict;
}

// Everything the instance holds, as read-only arrays over its own memory.
py::Ref arrays(PyObject* self, const py::Args&) {
  // Every view is owned by `self`, so the dict and its arrays may outlive the call but keep the
  // instance alive.
  const Instance& instance = *py::value_of<CompiledInstance>(self).instance;
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "sense",
               py::from_text(instance.sense == ProblemSense::Maximize ? "maximize" : "minimize"));
  py::set_item(
      dict.get(), "variables", py::list_of(instance.variables.size(), [&](size_t v) {
        const InstanceVariable& variable = instance.variables[v];
        py::Ref name = py::from_text(variable.name);
        // The kind is stored as its class name; read_kind maps it back through kDecisionVarRows.
        py::Ref kind = py::from_text(row_of(variable.kind).class_name);
        py::Ref shape = py::tuple_of(variable.shape.size(),
                                     [&](size_t k) { return py::from_count(variable.shape[k]); });
        py::Ref first = py::from_count(variable.first_column);
        // Each variable is a 4-tuple (name, kind, shape, first column); read_instance rejects any
        // other field count.
        return py::check(PyTuple_Pack(4, name.get(), kind.get(), shape.get(), first.get()));
      }));
  py::set_item(dict.get(), "lower", view(instance.lower, self));
  py::set_item(dict.get(), "upper", view(instance.upper, self));

  const InstanceObjective& objective = instance.objective;
  py::Ref parts = py::new_dict();
  py::set_item(parts.get(), "constant", py::from_float(objective.constant));
  py::set_item(parts.get(), "linear", view(objective.linear, self));
  py::set_item(parts.get(), "quadratic", quadratic(objective.quadratic, self));
  py::set_item(parts.get(), "higher", monomials(objective.higher, self));
  py::set_item(parts.get(), "nonlinear", monomials(objective.nonlinear, self));
  py::set_item(dict.get(), "objective", std::move(parts));

  py::set_item(dict.get(), "constraints", py::list_of(instance.constraints.size(), [&](size_t k) {
                 return part_arrays(instance.constraints[k], self);
               }));
  py::set_item(dict.get(), "penalties", py::list_of(instance.penalties.size(), [&](size_t k) {
                 return part_arrays(instance.penalties[k], self);
               }));

  const FunctionNodes& nodes = instance.nodes;
  py::Ref node_arrays = py::new_dict();
  // The node functions are exposed as uint8 codes; read_instance rejects any code of
  // kNodeFunctionCount or more.
  py::set_item(node_arrays.get(), "function",
               py::numpy::view(
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(nodes.function.data()),
                                            nodes.function.size()),
                   self));
  py::set_item(node_arrays.get(), "first_argument", view(nodes.first_argument, self));
  py::set_item(node_arrays.get(), "argument_constant", view(nodes.argument_constant, self));
  py::set_item(node_arrays.get(), "first_term", view(nodes.first_term, self));
  py::set_item(node_arrays.get(), "terms", monomials(nodes.terms, self));
  py::set_item(dict.get(), "nodes", std::move(node_arrays));
  return dict;
}

// Maps each variable name to its number of axes; solutions_from_python expects one extra leading
// axis of samples on top of it.
VariableNdims ndims_of(const Instance& instance) {
  VariableNdims ndims;
  for (const InstanceVariable& variable : instance.variables) {
    ndims[variable.name] = variable.shape.size();
  }
  return ndims;
}

const py::Signature kEvaluate("evaluate", {{"solutions"}});

py::Ref evaluate(PyObject* self, const py::Args& args) {
  // The instance is shared, so it outlives whatever reading the solutions runs.
  const std::shared_ptr<const Instance> instance = py::value_of<CompiledInstance>(self).instance;
  // The Evaluation is returned as a new object of the Evaluation class.
  return wrap_value(ClassId::Evaluation, evaluate_from_python(*instance, args[0]));
}

const py::Signature kArrays("arrays", {});

PyTypeObject* compiled_instance_type() {
  // Built once, on the first call; every later call returns the same type object.
  static PyTypeObject* type = [] {
    py::ClassDef def = py::class_of<CompiledInstance>("CompiledInstance");
    def.doc = "The arrays of a varnova.instance.Instance, held by the core.";
    def.methods = {py::method<&arrays, kArrays>("Every array, as a read-only view, in a dict."),
                   py::method<&evaluate, kEvaluate>("Evaluates solutions on the instance.")};
    return py::create_class(def);
  }();
  return type;
}

// ---- the instance from arrays (unpickling)

// A one-dimensional array's entries, read as the vector they are assigned to.
struct ArrayReader {
  PyObject* object;

  template <class T, class Allocator>
  operator std::vector<T, Allocator>() const {
    if constexpr (std::is_same_v<T, double>) {
      const py::numpy::Elements<double> e = py::numpy::to_float64(object, 1);
      return {e.data.begin(), e.data.end()};
    } else {
      const py::numpy::Elements<int64_t> e = py::numpy::to_int64(object, 1);
      std::vector<T, Allocator> values(e.data.size());
      for (size_t k = 0; k < values.size(); ++k) {
        const int64_t v = e.data[k];
        if (!std::in_range<T>(v)) {
          py::raise(PyExc_ValueError, "an instance's array holds " + std::to_string(v) +
                                          ", out of the range of its entries");
        }
        values[k] = static_cast<T>(v);
      }
      return values;
    }
  }
};

ArrayReader read_vector(PyObject* object) { return {object}; }

py::Ref item(PyObject* dict, const char* key) {
  // Raises on a non-dict before looking up the key, so a malformed nested entry is reported as
  // such rather than as a missing key.
  if (!PyDict_Check(dict)) py::cannot_convert(dict, "dict");
  py::Ref value = py::dict_item(dict, key);
  if (!value) py::raise(PyExc_ValueError, std::string("an instance's arrays miss ") + key);
  return value;
}

// A new reference; a failed lookup, such as an index past the end, raises through py::check.
py::Ref at(PyObject* sequence, Py_ssize_t i) { return py::check(PySequence_GetItem(sequence, i)); }

Monomials read_monomials(PyObject* tuple) {
  Monomials m;
  m.start = read_vector(at(tuple, 0).get());
  m.factors = read_vector(at(tuple, 1).get());
  m.coefficients = read_vector(at(tuple, 2).get());
  return m;
}

QuadraticTerms read_quadratic(PyObject* tuple) {
  return {read_vector(at(tuple, 0).get()), read_vector(at(tuple, 1).get()),
          read_vector(at(tuple, 2).get())};
}

ConstraintSense read_sense(PyObject* text) {
  const std::string sense = py::to_text(text);
  if (sense == "<=") return ConstraintSense::LessThanEqual;
  if (sense == ">=") return ConstraintSense::GreaterThanEqual;
  if (sense == "==") return ConstraintSense::Equal;
  py::raise(PyExc_ValueError, "an instance's part has the sense " + sense);
}

std::vector<std::string> read_names(PyObject* list) {
  const py::Sequence items(list);
  std::vector<std::string> result;
  for (Py_ssize_t i = 0; i < items.size(); ++i) result.push_back(py::to_text(items[i]));
  return result;
}

InstancePart read_part(PyObject* dict) {
  InstancePart part;
  part.name = py::to_text(item(dict, "name").get());
  part.sense = read_sense(item(dict, "sense").get());
  part.rows = py::to_count(item(dict, "rows").get());
  part.elements = read_names(item(dict, "elements").get());
  // The forall table is rebuilt from the row count, the number of elements and the flat data.
  part.forall = {part.rows, part.elements.size(), read_vector(item(dict, "forall").get())};
  part.constant = read_vector(item(dict, "constant").get());
  part.row_start = read_vector(item(dict, "row_start").get());
  part.columns = read_vector(item(dict, "columns").get());
  part.coefficients = read_vector(item(dict, "coefficients").get());
  part.quadratic_rows = read_vector(item(dict, "quadratic_rows").get());
  part.quadratic = read_quadratic(item(dict, "quadratic").get());
  part.higher_rows = read_vector(item(dict, "higher_rows").get());
  part.higher = read_monomials(item(dict, "higher").get());
  part.nonlinear_rows = read_vector(item(dict, "nonlinear_rows").get());
  part.nonlinear = read_monomials(item(dict, "nonlinear").get());
  return part;
}

std::vector<InstancePart> read_parts(PyObject* list) {
  const py::Sequence items(list);
  std::vector<InstancePart> parts;
  for (Py_ssize_t i = 0; i < items.size(); ++i) parts.push_back(read_part(items[i]));
  return parts;
}

DecisionVarKind read_kind(PyObject* text) {
  const std::string name = py::to_text(text);
  for (const DecisionVarRow& row : kDecisionVarRows) {
    if (name == row.class_name) return row.kind;
  }
  py::raise(PyExc_ValueError, "an instance's variable is of the kind " + name);
}

Instance read_instance(PyObject* dict) {
  Instance instance;
  const std::string sense = py::to_text(item(dict, "sense").get());
  if (sense != "minimize" && sense != "maximize") {
    py::raise(PyExc_ValueError, "an instance has the sense " + sense);
  }
  instance.sense = sense == "maximize" ? ProblemSense::Maximize : ProblemSense::Minimize;
  const py::Sequence variables(item(dict, "variables").get());
  for (Py_ssize_t v = 0; v < variables.size(); ++v) {
    const py::Sequence fields(variables[v]);
    if (fields.size() != 4) py::raise(PyExc_ValueError, "an instance's variable has 4 fields");
    // size starts at 1 so that it becomes the product of the shape; first_column is set from field
    // 3 just below.
    InstanceVariable variable{py::to_text(fields[0]), read_kind(fields[1]), {}, 0, 1};
    const py::Sequence shape(fields[2]);
    for (Py_ssize_t k = 0; k < shape.size(); ++k) variable.shape.push_back(py::to_count(shape[k]));
    variable.first_column = py::to_count(fields[3]);
    // Saturating product: shape (3, 4) gives 12, a zero length gives 0, and a product that would
    // exceed UINT64_MAX stays at UINT64_MAX.
    for (uint64_t length : variable.shape) {
      variable.size =
          length == 0 || variable.size <= UINT64_MAX / length ? variable.size * length : UINT64_MAX;
    }
    instance.variables.push_back(std::move(variable));
  }
  instance.lower = read_vector(item(dict, "lower").get());
  instance.upper = read_vector(item(dict, "upper").get());
  py::Ref objective = item(dict, "objective");
  instance.objective.constant = py::to_float(item(objective.get(), "constant").get());
  instance.objective.linear = read_vector(item(objective.get(), "linear").get());
  instance.objective.quadratic = read_quadratic(item(objective.get(), "quadratic").get());
  instance.objective.higher = read_monomials(item(objective.get(), "higher").get());
  instance.objective.nonlinear = read_monomials(item(objective.get(), "nonlinear").get());
  instance.constraints = read_parts(item(dict, "constraints").get());
  instance.penalties = read_parts(item(dict, "penalties").get());
  py::Ref nodes = item(dict, "nodes");
  // Read as uint8, so values outside 0 to 255 already raise in ArrayReader before the
  // function-count check.
  const std::vector<uint8_t> codes = read_vector(item(nodes.get(), "function").get());
  for (uint8_t code : codes) {
    if (code >= kNodeFunctionCount)
      py::raise(PyExc_ValueError, "an instance's node has no function");
    instance.nodes.function.push_back(static_cast<NodeFunction>(code));
  }
  instance.nodes.first_argument = read_vector(item(nodes.get(), "first_argument").get());
  instance.nodes.argument_constant =
      read_vector(item(nodes.get(), "argument_constant").get());
  instance.nodes.first_term = read_vector(item(nodes.get(), "first_term").get());
  instance.nodes.terms = read_monomials(item(nodes.get(), "terms").get());
  return instance;
}

const py::Signature kFromArrays("instance_from_arrays", {{"arrays"}});

py::Ref instance_from_arrays(const py::Args& args) {
  auto instance = std::make_shared<Instance>(read_instance(args[0]));
  // check_instance runs before the object exists, so an unpickled instance that fails it never
  // reaches Python.
  check_instance(*instance);  // what pickles bring is checked as any input
  return py::new_object(compiled_instance_type(), CompiledInstance{std::move(instance)});
}

}  // namespace

std::shared_ptr<const Instance> instantiate_from_python(const Problem& problem, PyObject* data) {
  // Symbols, data conversion, the data check and lowering all run with the lock held, since they
  // read Python objects and the model.
  const ProblemSymbols symbols = symbols_of(problem);
  const InstanceData converted = instance_data_from_python(data, symbols);
  check_data_structure(symbols, converted);
  const Program program = lower(problem, symbols, converted);
  // Only the expansion runs without the lock; the hooks take it back whenever the expansion needs
  // the interpreter.
  return py::without_lock(
      [&] { return std::make_shared<const Instance>(instantiate(program, kHooks)); });
}

Evaluation evaluate_from_python(const Instance& instance, PyObject* solutions) {
  // Reading solutions may call into Python, so it happens with the lock held; only the evaluation,
  // which polls for interrupts through poll_with_lock, runs without it.
  const Solutions read = solutions_from_python(solutions, ndims_of(instance));
  return py::without_lock(
      [&] { return evaluate(instance, read.variables, read.count, &poll_with_lock); });
}

py::Ref instance_object(std::shared_ptr<const Instance> instance) {
  py::Ref core = py::new_object(compiled_instance_type(), CompiledInstance{std::move(instance)});
  // The Python class is looked up on each call and given the core object through its _from_core
  // classmethod.
  py::Ref cls = py::module_attribute("varnova.instance", "Instance");
  return py::check(PyObject_CallMethod(cls.get(), "_from_core", "O", core.get()));
}

py::Ref make_instance_from_arrays(PyObject* module) {
  // Registers instance_from_arrays on `module`, taking the dict that arrays() returns.
  return py::function<&instance_from_arrays, kFromArrays>(
      module, "An instance from the arrays its arrays() method gave, checked.");
}

}  // namespace vn::bind
