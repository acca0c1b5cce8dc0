/*
 * Turns a problem and its Python instance data into a plain Python description of the compiled
 * model, then calls the Python solver layer with it. solve_locally derives the problem's symbols
 * and converts the data. It checks that data, compiles the model from it, and then converts the
 * compiled model into a dict of lists, tuples and NumPy arrays. That dict goes to
 * varnova.solvers.solve together with the package module, the original problem object, the raw
 * data and the solver argument. Both the check and the compile take poll_interrupt, so a pending
 * signal can stop either one.
 */
#include "lib/local_solve.hpp"

#include "evaluate/compiled_model.hpp"
#include "evaluate/data_check.hpp"
#include "lib/instance_data.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/py/numpy.hpp"

namespace vn::bind {

namespace {

// The switch names all three senses. The trailing return is reached only by a value outside them,
// and it is written as "==".
const char* sense_text(ConstraintSense sense) {
  switch (sense) {
    case ConstraintSense::LessThanEqual:
      return "<=";
    case ConstraintSense::GreaterThanEqual:
      return ">=";
    case ConstraintSense::Equal:
      return "==";
  }
  return "==";
}

// Each term becomes a 3-tuple (coefficient as float, entries, text). Each entry is a (text, count)
// pair: an entry list {("x", 1), ("y", 2)} becomes (("x", 1), ("y", 2)).
py::Ref terms_to_python(const CompiledPolynomial& terms) {
  return py::list_of(terms.size(), [&](size_t i) {
    const CompiledTerm& term = terms[i];
    py::Ref entries = py::tuple_of(term.entries.size(), [&](size_t k) {
      return py::tuple_of(2, [&](size_t part) {
        return part == 0 ? py::from_text(term.entries[k].first)
                         : py::from_count(term.entries[k].second);
      });
    });
    py::Ref coefficient = py::from_float(term.coefficient);
    py::Ref text = py::from_text(term.text);
    // PyTuple_Pack takes its own references to the three items, so the Refs can still drop theirs
    // when the lambda returns.
    return py::check(PyTuple_Pack(3, coefficient.get(), entries.get(), text.get()));
  });
}

// The dict's keys are sense, variables, objective, constraints and penalties. Constraints are
// (name, sense text, terms) triples; penalties are (name, terms) pairs with no sense.
py::Ref model_to_python(const CompiledModel& model, ProblemSense sense) {
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "sense",
               py::from_text(sense == ProblemSense::Maximize ? "maximize" : "minimize"));
  py::set_item(dict.get(), "variables", py::list_of(model.variables.size(), [&](size_t i) {
                 const BoundedVariable& v = model.variables[i];
                 py::Ref entry = py::new_dict();
                 py::set_item(entry.get(), "name", py::from_text(v.name));
                 // The kind goes out as the class name from its row, a string rather than an enum
                 // value.
                 py::set_item(entry.get(), "kind", py::from_text(row_of(v.kind).class_name));
                 py::set_item(entry.get(), "shape", py::tuple_of(v.shape.size(), [&](size_t k) {
                                return py::from_count(v.shape[k]);
                              }));
                 // Bounds go out as float64 arrays, lower and upper each built separately from the
                 // variable's vectors.
                 py::set_item(entry.get(), "lower", py::numpy::float64_vector(v.lower));
                 py::set_item(entry.get(), "upper", py::numpy::float64_vector(v.upper));
                 return entry;
               }));
  py::set_item(dict.get(), "objective", terms_to_python(model.objective));
  py::set_item(dict.get(), "constraints", py::list_of(model.constraints.size(), [&](size_t i) {
                 const CompiledPart& part = model.constraints[i];
                 py::Ref name = py::from_text(part.name);
                 py::Ref sense_of = py::from_text(sense_text(part.sense));
                 py::Ref terms = terms_to_python(part.polynomial);
                 return py::check(PyTuple_Pack(3, name.get(), sense_of.get(), terms.get()));
               }));
  py::set_item(dict.get(), "penalties", py::list_of(model.penalties.size(), [&](size_t i) {
                 const CompiledPart& part = model.penalties[i];
                 py::Ref name = py::from_text(part.name);
                 py::Ref terms = terms_to_python(part.polynomial);
                 return py::check(PyTuple_Pack(2, name.get(), terms.get()));
               }));
  return dict;
}

}  // namespace

// The order is required: the data is checked before it is compiled, so compile only ever sees data
// that passed check_instance_data. The original data object, not the converted copy, is what the
// Python solve receives.
py::Ref solve_locally(PyObject* problem_object, const Problem& problem, PyObject* data,
                      PyObject* solver) {
  const ProblemSymbols symbols = symbols_of(problem);
  const InstanceData converted = instance_data_from_python(data, symbols);
  check_instance_data(problem, symbols, converted, &poll_interrupt);
  py::Ref model =
      model_to_python(compile(problem, symbols, converted, &poll_interrupt), problem.sense());
  // The imported package module is passed as solve's first argument, ahead of the problem object.
  py::Ref module = py::check(PyImport_ImportModule("varnova"));
  py::Ref solve = py::module_attribute("varnova.solvers", "solve");
  return py::check(PyObject_CallFunctionObjArgs(solve.get(), module.get(), problem_object, data,
                                                model.get(), solver, nullptr));
}

}  // namespace vn::bind
