/*
 * Binds Evaluation as a Python class. The constructor reads its six optional arguments, position
 * by position, into a default Evaluation through read_field, the same reader the field properties'
 * setters use, so both accept the same forms. The constraint_expr_values getter joins the forall
 * tables with the per-sample constraint values into dicts keyed by index tuple. The dict, JSON and
 * pickle methods come from Conversions over evaluation_to_dict and evaluation_from_dict, to_pandas
 * is built from the dict form, and repr, str and comparison come from value_slots.
 */
#include <utility>

#include "lib/class_registry.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/evaluation_dict.hpp"
#include "lib/sample_set/members.hpp"
#include "lib/sample_set/runtime.hpp"

namespace vn::bind {

namespace {

// The parameter order must match kEvaluationFields, since construct_fields pairs args[I] with
// field I; reordering the parameters here would read each argument into the wrong field.
const py::Signature kConstructor("Evaluation",
                                 {py::optional("energy", "None"), py::optional("objective", "None"),
                                  py::optional("constraint_violations", "None"),
                                  py::optional("constraint_forall", "None"),
                                  py::optional("constraint_values", "None"),
                                  py::optional("penalty", "None")});
const py::Signature kToPandas("to_pandas", {});

py::Ref wrap(Evaluation evaluation) {
  return wrap_value(ClassId::Evaluation, std::move(evaluation));
}
const Evaluation& self_evaluation(PyObject* self) { return py::value_of<Evaluation>(self); }

// The parameters are the fields, in the order of kEvaluationFields.
template <size_t I>
void read_argument(Evaluation& evaluation, PyObject* value) {
  // A missing argument (nullptr) or None keeps the field default-constructed, so an omitted field
  // is empty.
  if (!value || value == Py_None) return;
  // Conversion errors are reported under the field's name; the lambda's 0 only gives
  // convert_argument a value to return, and that value is discarded.
  py::convert_argument(std::get<I>(kEvaluationFields).name, [&] {
    read_field<I>(evaluation, value);
    return 0;
  });
}

// The comma fold reads field 0, then field 1 and so on, so an error names the first bad field in
// field order.
template <size_t... I>
py::Ref construct_fields(const py::Args& args, std::index_sequence<I...>) {
  Evaluation evaluation;
  (read_argument<I>(evaluation, args[I]), ...);
  return wrap(std::move(evaluation));
}

// The type argument is ignored: wrap makes the object with the registered Evaluation class.
py::Ref construct(PyTypeObject*, const py::Args& args) {
  return construct_fields(args, std::make_index_sequence<kEvaluationFieldCount>());
}

// The getters return the Python form of to_dict() and the setters read it as the constructor
// does.
template <size_t I>
PyGetSetDef field_property(const char* doc) {
  return py::property<Evaluation, &field_to_python<I>, &read_field<I>>(
      std::get<I>(kEvaluationFields).name, doc);
}

// For each sample, constraint name -> {forall index tuple: value}.
py::Ref expr_values(const Evaluation& e) {
  // Used when a constraint has no entry in constraint_forall, so that its row count is what the
  // check below compares against.
  static const IndexTable kNoTuples;
  py::Ref samples = py::check(PyList_New(0));
  for (size_t i = 0; i < e.constraint_values.size(); ++i) {
    py::Ref by_name = py::new_dict();
    for (const auto& [name, values] : e.constraint_values[i]) {
      // A constraint without a forall table has no tuples: its values must be empty too.
      auto table = e.constraint_forall.find(name);
      const IndexTable& forall = table == e.constraint_forall.end() ? kNoTuples : table->second;
      const uint64_t rows = forall.rows;
      // Example: a constraint c with 3 forall rows but 2 values in sample 1 raises ValueError "the
      // constraint c has 3 forall index tuples but 2 values in sample 1".
      if (rows != values.size()) {
        py::raise(PyExc_ValueError, "the constraint " + name + " has " + std::to_string(rows) +
                                        " forall index tuples but " +
                                        std::to_string(values.size()) + " values in sample " +
                                        std::to_string(i));
      }
      py::Ref by_index = py::new_dict();
      for (uint64_t r = 0; r < rows; ++r) {
        // The table is stored row-major: with 2 columns, row 1 is data[2] and data[3], giving the
        // key (data[2], data[3]).
        py::Ref key = py::tuple_of(forall.columns, [&](size_t c) {
          return py::from_int64(forall.data[r * forall.columns + c]);
        });
        // PyDict_SetItem takes its own references to the key and the value, so the temporary float
        // Ref may release its own; when two tuples are equal, only the later value is kept.
        py::check_status(
            PyDict_SetItem(by_index.get(), key.get(), py::from_float(values[r]).get()));
      }
      py::set_item(by_name.get(), name, std::move(by_index));
    }
    // PyList_Append adds its own reference, so the list keeps by_name after this iteration's Ref
    // releases it.
    py::check_status(PyList_Append(samples.get(), by_name.get()));
  }
  return samples;
}

using EvaluationConversions = Conversions<Evaluation, ClassId::Evaluation, &evaluation_to_dict,
                                          &evaluation_from_dict, &to_json, &evaluation_from_json>;

// The table is made from the to_dict form of the value, not from the Evaluation itself.
py::Ref pandas(PyObject* self, const py::Args&) {
  return pandas_table("evaluation_table", evaluation_to_dict(self_evaluation(self)).get());
}

}  // namespace

py::ClassDef define_evaluation() {
  py::ClassDef def = py::class_of<Evaluation>("Evaluation");
  def.doc =
      "A model evaluated on every sample of a SampleSet: energy and objective per sample, the "
      "violation of every constraint and the value of every penalty term per sample, and per "
      "constraint its forall index tuples and its value at each of them in each sample. "
      "Arrays are float64 numpy.ndarray (forall index tuples int64, one row per tuple); a "
      "field not given is empty.\n"
      "\n"
      "Args:\n"
      "    energy: Energy per sample.\n"
      "    objective: Objective value per sample.\n"
      "    constraint_violations: Constraint name to its violation per sample.\n"
      "    constraint_forall: Constraint name to its forall index tuples.\n"
      "    constraint_values: Per sample, constraint name to its value at each tuple.\n"
      "    penalty: Penalty term name to its value per sample.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A field of the wrong type.\n"
      "\n"
      "Example:\n"
      "    >>> e = vn.Evaluation(objective=[-3.0, -1.0], constraint_violations={\"c\": [0.0, "
      "2.0]})\n"
      "    >>> e.constraint_violations[\"c\"]\n"
      "    array([0., 2.])";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  // The indices 0 to 5 follow kEvaluationFields, so each doc string must sit beside the index of
  // the field it describes.
  def.getters = {
      field_property<0>("Energy per sample."),
      field_property<1>("Objective value per sample."),
      field_property<2>("Constraint name to its violation per sample."),
      field_property<3>("Constraint name to its forall index tuples, one row each."),
      field_property<4>("Per sample, constraint name to its value at each forall index tuple."),
      field_property<5>("Penalty term name to its value per sample."),
      py::getter<Evaluation, &expr_values>(
          "constraint_expr_values",
          "Per sample, constraint name to a dict of forall index tuple to value."),
  };
  // The four strings are read positionally as to_dict, from_dict, to_json and from_json;
  // Conversions also adds the pickling methods.
  def.methods = EvaluationConversions::methods({
      "The evaluation as a dict of the six fields, in field order.\n"
      "\n"
      "Example:\n"
      "    >>> list(vn.Evaluation(objective=[1.0]).to_dict())\n"
      "    ['energy', 'objective', 'constraint_violations', 'constraint_forall', "
      "'constraint_values', 'penalty']",
      "An Evaluation from a dict as to_dict writes it.\n"
      "\n"
      "Args:\n"
      "    dict: The dict; each field present is read as the constructor reads it.\n"
      "\n"
      "Returns:\n"
      "    A new Evaluation.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A field of the wrong type.\n"
      "\n"
      "Example:\n"
      "    >>> e = vn.Evaluation(objective=[1.0])\n"
      "    >>> vn.Evaluation.from_dict(e.to_dict()) == e\n"
      "    True",
      "The evaluation as compact JSON text of the six fields.\n"
      "\n"
      "Example:\n"
      "    >>> vn.Evaluation(objective=[1.0]).to_json()\n"
      "    "
      "'{\"energy\":[],\"objective\":[1.0],\"constraint_violations\":{},\"constraint_forall\":{},"
      "\"constraint_values\":[],\"penalty\":{}}'",
      "An Evaluation from JSON text as to_json writes it.\n"
      "\n"
      "Args:\n"
      "    json: The text; all six keys are required.\n"
      "\n"
      "Returns:\n"
      "    A new Evaluation.\n"
      "\n"
      "Raises:\n"
      "    ValueError: Text that is malformed or does not hold an evaluation.\n"
      "\n"
      "Example:\n"
      "    >>> e = vn.Evaluation(objective=[1.0])\n"
      "    >>> vn.Evaluation.from_json(e.to_json()) == e\n"
      "    True",
  });
  // to_pandas goes after the conversion and pickling methods.
  def.methods.push_back(py::method<&pandas, kToPandas>(
      "The evaluation as a table.\n"
      "\n"
      "Returns:\n"
      "    A pandas.DataFrame with one row per sample: energy, objective, constraint_forall,\n"
      "    constraint_values, then \"constraint_violation[name]\" and \"penalty[name]\" per "
      "constraint\n"
      "    and penalty term.\n"
      "\n"
      "Example:\n"
      "    >>> e = vn.Evaluation(energy=[0.0], objective=[1.0], constraint_violations={\"c\": "
      "[0.5]})\n"
      "    >>> e.to_pandas()[\"constraint_violation[c]\"].tolist()\n"
      "    [0.5]"));
  // repr and str both give to_text of the value; == and != compare Evaluation values.
  def.slots = value_slots<Evaluation, &to_text>();
  return def;
}

}  // namespace vn::bind
