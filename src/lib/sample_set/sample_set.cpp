/*
 * Binds SampleSet to Python: each instance holds a SampleSet value and a reference to a metadata
 * dict, and define_sample_set registers its constructor, properties, methods, pickling and slots.
 * Methods read the value through self_value, call the model's conversions, filters or summaries,
 * and wrap results through derived, which passes on the very same metadata dict. Dicts and JSON go
 * through the record, evaluation and timing dict helpers and the orjson calls of runtime; tables
 * are built by the varnova._tables builders. Since metadata may refer back to the instance,
 * traverse and clear expose it to the cycle collector, and metadata_of stands in a fresh dict once
 * it has been cleared.
 */
#include "sample_set/sample_set.hpp"
#include "lib/class_registry.hpp"
#include "lib/enumeration.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/evaluation_dict.hpp"
#include "lib/sample_set/members.hpp"
#include "lib/sample_set/record_dict.hpp"
#include "lib/sample_set/runtime.hpp"
#include "lib/sample_set/timing_dict.hpp"
#include "lib/sample_set/variable_values.hpp"
#include "model/error.hpp"
#include "model/problem/problem.hpp"

namespace vn::bind {

namespace {

// A sample set and its metadata dict. The dict is held by reference: sample sets derived from
// this one (to_dense, feasible, ...) hold the same dict object.
struct SampleSetValue {
  // The model's value: record, evaluation and measuring_time.
  SampleSet samples;
  // An owned reference to a dict; it is null only after clear() has run.
  py::Ref metadata;
  // Metadata takes no part in equality.
  friend bool operator==(const SampleSetValue& a, const SampleSetValue& b) {
    return a.samples == b.samples;
  }
};

// len(sample_set): the number of samples, one per entry of the record's num_occurrences.
Py_ssize_t sample_count(PyObject* self) {
  // Counts entries of num_occurrences, not their sum: counts [2, 1] give a length of 2.
  return static_cast<Py_ssize_t>(
      py::value_of<SampleSetValue>(self).samples.record.num_occurrences.size());
}

// construct reads these positionally: args[0] to args[2] are the three parts, and args[3] is
// metadata, null or None when left out.
const py::Signature kConstructor("SampleSet", {{"record"},
                                               {"evaluation"},
                                               {"measuring_time"},
                                               py::optional("metadata", "None")});
const py::Signature kToPandas("to_pandas", {});
const py::Signature kToDense("to_dense", {});
const py::Signature kIsDense("is_dense", {});
const py::Signature kIsSparse("is_sparse", {});
const py::Signature kBackendTime("get_backend_calculation_time", {});
// tolerances() reads rtol at args[0] and atol at args[1], so these two must stay first in every
// filter signature.
const py::Signature kFeasible("feasible",
                              {py::optional("rtol", "1e-5"), py::optional("atol", "1e-8")});
const py::Signature kInfeasible("infeasible",
                                {py::optional("rtol", "1e-5"), py::optional("atol", "1e-8")});
const py::Signature kLowest("lowest", {py::optional("rtol", "1e-5"), py::optional("atol", "1e-8")});
// sense sits at args[2], where best_samples reads it; it can only be passed by keyword.
const py::Signature kBest("best", {py::optional("rtol", "1e-5"), py::optional("atol", "1e-8"),
                                   py::keyword_only("sense", "None")});
const py::Signature kValues("values", {{"variable"}});
// The variables come through args.varargs(), not through numbered slots.
const py::Signature kValuesTable("values_table", {py::var_positional("variables")});
const py::Signature kConcatenate("concatenate", {{"sample_sets"}});
const py::Signature kViolationSummary("violation_summary",
                                      {py::optional("rtol", "1e-5"), py::optional("atol", "1e-8")});

const SampleSetValue& self_value(PyObject* self) { return py::value_of<SampleSetValue>(self); }

// Every new Python SampleSet is made here, pairing the value with the metadata reference it is to
// hold.
py::Ref wrap(SampleSet samples, py::Ref metadata) {
  return wrap_value(ClassId::SampleSet, SampleSetValue{std::move(samples), std::move(metadata)});
}

// The metadata dict; a new one if the collector has cleared it.
py::Ref metadata_of(const SampleSetValue& value) {
  // The held dict is returned itself, not a copy, so writes through it show in every set sharing
  // it; the fresh dict given after clear() is not stored, so each such call gets a different empty
  // dict.
  return value.metadata ? value.metadata : py::new_dict();
}

py::Ref metadata_argument(PyObject* object) {
  // A missing argument and None both give a new empty dict; any other object that is not a dict
  // raises, reported under the argument name metadata.
  if (!object || object == Py_None) return py::new_dict();
  return py::convert_argument("metadata", [&] {
    if (!PyDict_Check(object)) py::cannot_convert(object, "PyDict");
    // The caller's dict is kept by reference, so later changes to it show in s.metadata.
    return py::Ref::borrow(object);
  });
}

// The parts are converted in order, record first, so an error names the first bad one; each part
// is stored by value in the new SampleSet.
py::Ref construct(PyTypeObject*, const py::Args& args) {
  SampleSet samples;
  samples.record = py::convert_argument(
      "record", [&] { return value_argument<Record>(args[0], ClassId::Record); });
  samples.evaluation = py::convert_argument(
      "evaluation", [&] { return value_argument<Evaluation>(args[1], ClassId::Evaluation); });
  samples.measuring_time = py::convert_argument("measuring_time", [&] {
    return value_argument<MeasuringTime>(args[2], ClassId::MeasuringTime);
  });
  return wrap(std::move(samples), metadata_argument(args[3]));
}

// ---- attributes

py::Ref get_record(const SampleSetValue& v) {
  // Each getter wraps a copy of its part in a new Python object, so mutating s.record in Python
  // leaves s unchanged; assigning the property replaces the part.
  return wrap_value(ClassId::Record, v.samples.record);
}
void set_record(SampleSetValue& v, PyObject* value) {
  // The part is replaced as given; the other parts are left as they are.
  v.samples.record = value_argument<Record>(value, ClassId::Record);
}
py::Ref get_evaluation(const SampleSetValue& v) {
  return wrap_value(ClassId::Evaluation, v.samples.evaluation);
}
void set_evaluation(SampleSetValue& v, PyObject* value) {
  v.samples.evaluation = value_argument<Evaluation>(value, ClassId::Evaluation);
}
py::Ref get_measuring_time(const SampleSetValue& v) {
  return wrap_value(ClassId::MeasuringTime, v.samples.measuring_time);
}
void set_measuring_time(SampleSetValue& v, PyObject* value) {
  v.samples.measuring_time = value_argument<MeasuringTime>(value, ClassId::MeasuringTime);
}
py::Ref get_metadata(const SampleSetValue& v) { return metadata_of(v); }
void set_metadata(SampleSetValue& v, PyObject* value) {
  // Only a dict is accepted here; None is rejected, unlike in the constructor.
  if (!PyDict_Check(value)) py::cannot_convert(value, "PyDict");
  // Held by reference: after this assignment the set no longer shares its former dict with sets
  // derived from it earlier.
  v.metadata = py::Ref::borrow(value);
}

// Reports the metadata dict and the heap type to the cycle collector, so a metadata dict that
// contains this very sample set can be collected; a null reference left by clear() is skipped by
// Py_VISIT.
int traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(py::value_of<SampleSetValue>(self).metadata.get());
  Py_VISIT(Py_TYPE(self));
  return 0;
}

int clear(PyObject* self) {
  // Dropping the reference breaks cycles through metadata; afterwards metadata_of hands out a new
  // empty dict wherever the metadata is read.
  py::value_of<SampleSetValue>(self).metadata = py::Ref();
  return 0;
}

// ---- dicts and JSON

py::Ref dict_of(const SampleSetValue& v, Numbers numbers) {
  // Keys are inserted in this order, which is the order list(s.to_dict()) shows. numbers decides
  // whether the record's numbers become Python lists or NumPy arrays; metadata goes in as the same
  // dict object, not a copy.
  py::Ref dict = py::new_dict();
  py::set_item(dict.get(), "record", record_to_dict(v.samples.record, numbers));
  py::set_item(dict.get(), "evaluation", evaluation_to_dict(v.samples.evaluation));
  py::set_item(dict.get(), "measuring_time", measuring_time_to_dict(v.samples.measuring_time));
  py::set_item(dict.get(), "metadata", metadata_of(v));
  return dict;
}

// The value under one of the three required keys: present, and a dict. Owned, as reading
// one part may run Python that empties the outer dict.
py::Ref required_part(PyObject* dict, const char* key) {
  // dict_item gives a null reference when the key is absent, which the next check turns into an
  // error.
  py::Ref value = py::dict_item(dict, key);
  if (!value) {
    py::raise(PyExc_ValueError, std::string("the key '") + key + "' is not included in the dict");
  }
  if (!PyDict_Check(value.get())) {
    py::raise(PyExc_TypeError, std::string("the value of the key '") + key + "' is not dict");
  }
  return value;
}

py::Ref sample_set_from_dict(PyObject* dict) {
  // Each part's reference lives through the reading of that part.
  SampleSet samples;
  // Each required_part result is a temporary that lives until the end of its statement, so it
  // outlives the read that uses it.
  samples.record = record_from_dict(required_part(dict, "record").get());
  samples.evaluation = evaluation_from_dict(required_part(dict, "evaluation").get());
  samples.measuring_time = measuring_time_from_dict(required_part(dict, "measuring_time").get());
  // metadata is the one optional key; when present it must be a dict and is kept as that very
  // object, so the input dict and the new set share it.
  py::Ref metadata = py::dict_item(dict, "metadata");
  if (metadata && !PyDict_Check(metadata.get())) {
    py::raise(PyExc_TypeError, "the value of the key 'metadata' is not dict");
  }
  return wrap(std::move(samples), metadata ? std::move(metadata) : py::new_dict());
}

py::Ref to_dict(PyObject* self, const py::Args&) {
  // Python lists and tuples, so the dict holds plain Python objects rather than arrays.
  return dict_of(self_value(self), Numbers::Python);
}
// dict_argument converts the argument before any key is read.
py::Ref from_dict(const py::Args& args) { return sample_set_from_dict(dict_argument(args[0])); }

// The record's lists go to the JSON writer as arrays: it writes them as the same JSON lists,
// without a Python object per number.
py::Ref to_json(PyObject* self, const py::Args&) {
  // Numbers::Arrays hands the record to orjson as NumPy arrays, which its NumPy option writes
  // directly; any array it does not take goes through the default callback instead.
  return json_dumps(dict_of(self_value(self), Numbers::Arrays).get());
}

py::Ref from_json(const py::Args& args) {
  PyObject* text = py::convert_argument("json", [&] {
    // Only str is accepted; bytes and other objects raise under the name json before orjson sees
    // them.
    if (!PyUnicode_Check(args[0])) py::cannot_convert(args[0], "str");
    return args[0];
  });
  py::Ref loaded = json_loads(text);
  // Valid JSON that is not an object, such as a list or a number, raises TypeError naming the type
  // it loaded.
  if (!PyDict_Check(loaded.get())) {
    py::raise(PyExc_TypeError, std::string("the JSON text holds a ") + py::type_name(loaded.get()) +
                                   ", not an object");
  }
  return sample_set_from_dict(loaded.get());
}

// ---- conversions and filters

py::Ref pandas(PyObject* self, const py::Args&) {
  const SampleSet& samples = self_value(self).samples;
  // The table is built from the Python-list dict forms of the record and evaluation only;
  // measuring_time and metadata do not appear in it.
  return pandas_table("sample_set_table", record_to_dict(samples.record).get(),
                      evaluation_to_dict(samples.evaluation).get());
}

py::Ref values(PyObject* self, const py::Args& args) {
  // Errors from reading the variable, whether by object or by name, are reported under the
  // argument name variable.
  return py::convert_argument(
      "variable", [&] { return variable_values(self_value(self).samples.record, args[0]).array; });
}

// The long table of the variables asked for, or of every variable of the record when none is.
py::Ref values_table(PyObject* self, const py::Args& args) {
  // The arrays dict maps each variable name to its per-sample array and is handed whole to the
  // values_table builder.
  const Record& record = self_value(self).samples.record;
  py::Ref arrays = py::new_dict();
  const auto add = [&](PyObject* variable) {
    VariableValues values = variable_values(record, variable);
    // Keyed by name: a variable given twice, or both as an object and by name, leaves one entry,
    // the one written last.
    py::set_item(arrays.get(), values.name, std::move(values.array));
  };
  // With no arguments every variable in the record's solution is added, whether the record is
  // dense or sparse, in the order the solution map iterates.
  if (args.varargs_count() == 0) {
    std::visit(
        [&](const auto& solution) {
          for (const auto& entry : solution) add(py::from_text(entry.first).get());
        },
        record.solution);
  }
  // After the no-arguments branch this loop runs zero times, so the two branches never both add.
  for (Py_ssize_t i = 0; i < args.varargs_count(); ++i) {
    py::convert_argument("variables", [&] { add(args.varargs()[i]); });
  }
  return pandas_table("values_table", arrays.get());
}

py::Ref derived(PyObject* self, SampleSet samples) {
  // Derived sets share this set's metadata dict; after clear(), they get a new one instead.
  return wrap(std::move(samples), metadata_of(self_value(self)));
}

py::Ref dense(PyObject* self, const py::Args&) {
  const SampleSet& samples = self_value(self).samples;
  // Only the record changes format; evaluation and measuring_time are copied as they are.
  return derived(self, {to_dense(samples.record), samples.evaluation, samples.measuring_time});
}

py::Ref is_dense(PyObject* self, const py::Args&) {
  return py::from_bool(self_value(self).samples.record.is_dense());
}
py::Ref is_sparse(PyObject* self, const py::Args&) {
  // Defined as the negation of is_dense, so every record is exactly one of the two.
  return py::from_bool(!self_value(self).samples.record.is_dense());
}

struct Tolerances {
  double rtol;
  double atol;
};

// rtol and atol, the first two arguments of every filter.
Tolerances tolerances(const py::Args& args) {
  // A null argument slot takes 1e-5 or 1e-8, the same defaults the signatures show; anything given
  // must convert to a float.
  return {args[0] ? py::convert_argument("rtol", [&] { return py::to_float(args[0]); }) : 1e-5,
          args[1] ? py::convert_argument("atol", [&] { return py::to_float(args[1]); }) : 1e-8};
}

// Instantiated for feasible, infeasible and lowest, which share one argument list: the model
// function filters the samples, and the result is wrapped with the shared metadata.
template <SampleSet (*Filter)(const SampleSet&, double, double)>
py::Ref filtered(PyObject* self, const py::Args& args) {
  const auto [rtol, atol] = tolerances(args);
  return derived(self, Filter(self_value(self).samples, rtol, atol));
}

// sense_named and quoted both cast between an index here and ObjectiveSense, so this order must
// follow the enum's values.
constexpr const char* kSenseTexts[] = {"minimize", "maximize"};  // by ObjectiveSense

// The sense a str names; nothing for any other object.
std::optional<ObjectiveSense> sense_named(PyObject* text) {
  if (!PyUnicode_Check(text)) return std::nullopt;
  for (size_t i = 0; i < std::size(kSenseTexts); ++i) {
    // The match is exact and case-sensitive: "Minimize" or " minimize" gives nothing.
    if (PyUnicode_CompareWithASCIIString(text, kSenseTexts[i]) == 0) {
      return static_cast<ObjectiveSense>(i);
    }
  }
  return std::nullopt;
}

std::string quoted(ObjectiveSense sense) {
  // For error messages: Maximize gives the text "maximize" within double quotes.
  return std::string("\"") + kSenseTexts[static_cast<size_t>(sense)] + "\"";
}

// The sense given to best(): a ProblemSense, or its text.
ObjectiveSense given_sense(PyObject* object) {
  if (is_instance(object, ClassId::ProblemSense)) {
    // Every ProblemSense other than Maximize is read as Minimize.
    return static_cast<ProblemSense>(py::value_of<EnumValue>(object).value) ==
                   ProblemSense::Maximize
               ? ObjectiveSense::Maximize
               : ObjectiveSense::Minimize;
  }
  if (!PyUnicode_Check(object)) {
    py::raise(PyExc_TypeError,
              std::string("expected \"minimize\", \"maximize\" or a ProblemSense, not '") +
                  py::type_name(object) + "'");
  }
  if (std::optional<ObjectiveSense> sense = sense_named(object)) return *sense;
  // The message shows the repr of the text: sense="max" gives sense must be "minimize" or
  // "maximize", not 'max'.
  py::raise(PyExc_ValueError, "sense must be \"minimize\" or \"maximize\", not " +
                                  py::to_text(py::check(PyObject_Repr(object)).get()));
}

// The sense in which best() judges: the one the metadata records (Problem.solve writes it),
// else the one given. Never a guess: a sample set read from a service's answer does not know
// its problem's sense, and the lowest objective is the worst when the problem maximises.
ObjectiveSense judged_sense(PyObject* given, PyObject* metadata) {
  std::optional<ObjectiveSense> recorded;
  // The recorded sense is checked even when a sense is given, so a bad metadata["sense"] raises on
  // every call to best().
  if (py::Ref value = py::dict_item(metadata, "sense")) {
    recorded = sense_named(value.get());
    if (!recorded) {
      py::raise(PyExc_ValueError, "metadata[\"sense\"] must be \"minimize\" or \"maximize\", not " +
                                      py::to_text(py::check(PyObject_Repr(value.get())).get()));
    }
  }
  // Given neither as an argument nor recorded, best() raises rather than assume minimisation; with
  // only the record, the record decides.
  if (!given || given == Py_None) {
    if (recorded) return *recorded;
    py::raise(PyExc_ValueError,
              "the sample set does not record its problem's sense (metadata[\"sense\"]): give "
              "it as best(sense=\"minimize\") or best(sense=\"maximize\")");
  }
  const ObjectiveSense sense = py::convert_argument("sense", [&] { return given_sense(given); });
  // Example: metadata["sense"] is "minimize" and sense="maximize" is passed, so the two differ and
  // ValueError names both.
  if (recorded && *recorded != sense) {
    py::raise(PyExc_ValueError, "sense=" + quoted(sense) +
                                    " contradicts the sense the sample set records in its "
                                    "metadata, " +
                                    quoted(*recorded));
  }
  return sense;
}

py::Ref best_samples(PyObject* self, const py::Args& args) {
  const auto [rtol, atol] = tolerances(args);
  // After clear() metadata_of gives a new empty dict, so then only a given sense can decide.
  const ObjectiveSense sense = judged_sense(args[2], metadata_of(self_value(self)).get());
  // The model's best() picks among the feasible samples within rtol and atol, in the judged sense.
  return derived(self, best(self_value(self).samples, sense, rtol, atol));
}

py::Ref summary_table(PyObject* self, const py::Args& args) {
  const auto [rtol, atol] = tolerances(args);
  // One row per constraint, in the order violation_summary returns them; every column below
  // follows that order.
  const std::vector<ConstraintSummary> rows =
      violation_summary(self_value(self).samples, rtol, atol);
  // Builds one list of floats from the same double field of every row, reached through the member
  // pointer.
  const auto column = [&](double ConstraintSummary::* field) {
    return py::list_of(rows.size(), [&](size_t i) { return py::from_float(rows[i].*field); });
  };
  py::Ref columns = py::new_dict();
  py::set_item(columns.get(), "constraint",
               py::list_of(rows.size(), [&](size_t i) { return py::from_text(rows[i].name); }));
  py::set_item(columns.get(), "satisfied_samples", column(&ConstraintSummary::satisfied_samples));
  py::set_item(columns.get(), "satisfied_occurrences",
               column(&ConstraintSummary::satisfied_occurrences));
  py::set_item(columns.get(), "mean_violation", column(&ConstraintSummary::mean_violation));
  py::set_item(columns.get(), "max_violation", column(&ConstraintSummary::max_violation));
  // The builder turns the columns dict into the table indexed by constraint name.
  return pandas_table("violation_summary_table", columns.get());
}

py::Ref backend_time(PyObject* self, const py::Args&) {
  // The metadata is passed as it is; reading the spans is left wholly to the Python helper.
  return backend_calculation_time(metadata_of(self_value(self)).get());
}

std::string text(const SampleSetValue& v) {
  // Metadata appears through Python's str(), so an error raised while converting it propagates out
  // of the string form of the set.
  py::Ref metadata = py::check(PyObject_Str(metadata_of(v).get()));
  return "SampleSet(record=" + to_text(v.samples.record) +
         ", evaluation=" + to_text(v.samples.evaluation) +
         ", measuring_time=" + to_text(v.samples.measuring_time) +
         ", metadata=" + py::to_text(metadata.get()) + ")";
}

// ---- concatenate

py::Ref concatenate_sets(const py::Args& args) {
  // Any sequence is accepted, not only a list.
  py::Sequence items = py::convert_argument("sample_sets", [&] { return py::Sequence(args[0]); });
  std::vector<const SampleSet*> sets;
  for (Py_ssize_t i = 0; i < items.size(); ++i) {
    // Every item is checked before anything is joined, so one item that is not a SampleSet raises
    // under sample_sets and nothing is built.
    const SampleSetValue& value = py::convert_argument("sample_sets", [&]() -> const auto& {
      return value_argument<SampleSetValue>(items[i], ClassId::SampleSet);
    });
    sets.push_back(&value.samples);
  }
  // Checked after the loop: an empty sequence has nothing to convert.
  if (sets.empty()) py::raise(PyExc_ValueError, "empty list is invalid");
  // A single set is copied whatever its format and keeps its own metadata dict; two or more go to
  // the model's concatenate, and the result gets a new empty dict.
  if (sets.size() == 1) return wrap(*sets[0], metadata_of(self_value(items[0])));
  return wrap(concatenate(sets), py::new_dict());
}

// The examples of the docstrings below all start from one sample set: two samples, the second
// breaking its constraint.
const char* documented(const char* prose, const char* example) {
  // The shared setup lines come first, then the method's own example lines, which must carry the
  // same four-space indent.
  return py::keep(
      std::string(prose) +
      "\n\nExample:\n"
      "    >>> s = vn.SampleSet(vn.Record({\"x\": [[1.0], [0.0]]}, [2, 1]),\n"
      "    ...                  vn.Evaluation(energy=[1.0, 0.0], objective=[1.0, 0.0],\n"
      "    ...                                constraint_violations={\"c\": [0.0, 1.0]}),\n"
      "    ...                  vn.MeasuringTime())\n" +
      example);
}

}  // namespace

// Builds the class definition: class doc, constructor, properties, documented methods, then the
// pickling methods, slots and collector hooks.
py::ClassDef define_sample_set() {
  py::ClassDef def = py::class_of<SampleSetValue>("SampleSet");
  def.doc = documented(
      "What a solver returned: the solutions (record), their evaluation against the model "
      "(evaluation), the timing (measuring_time) and free-form metadata. Sample i is the i-th "
      "solution of the record, its i-th num_occurrences and the i-th entry of every per-sample "
      "array of the evaluation.\n\n"
      "The metadata dict is held by reference: sample sets made from this one (to_dense, "
      "feasible, infeasible, lowest, best) hold the same dict. len() gives the number of samples.\n"
      "\n"
      "Args:\n"
      "    record: The Record.\n"
      "    evaluation: The Evaluation.\n"
      "    measuring_time: The MeasuringTime.\n"
      "    metadata: A dict, or None for a new empty one.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A part of the wrong class, or metadata that is not a dict.",
      "    >>> len(s), len(s.feasible())\n"
      "    (2, 1)");
  def.signature = &kConstructor;
  // Bound to kConstructor, whose argument order fixes the args indices construct reads.
  def.constructor = py::constructor<&construct, kConstructor>();
  def.getters = {
      py::property<SampleSetValue, &get_record, &set_record>("record", "A copy of the Record."),
      py::property<SampleSetValue, &get_evaluation, &set_evaluation>("evaluation",
                                                                     "A copy of the Evaluation."),
      py::property<SampleSetValue, &get_measuring_time, &set_measuring_time>(
          "measuring_time", "A copy of the MeasuringTime."),
      py::property<SampleSetValue, &get_metadata, &set_metadata>(
          "metadata", "The metadata dict itself (not a copy)."),
  };
  def.methods = {
      py::method<&to_dict, kToDictSignature>(documented(
          "The sample set as a dict: {\"record\": ..., \"evaluation\": ..., \"measuring_time\": "
          "...,\n"
          "\"metadata\": ...}, each part as its own to_dict writes it.",
          "    >>> list(s.to_dict())\n"
          "    ['record', 'evaluation', 'measuring_time', 'metadata']")),
      py::static_method<&from_dict, kFromDictSignature>(
          documented("A SampleSet from a dict as to_dict writes it.\n"
                     "\n"
                     "Args:\n"
                     "    dict: The dict; \"metadata\" may be missing.\n"
                     "\n"
                     "Returns:\n"
                     "    A new SampleSet.\n"
                     "\n"
                     "Raises:\n"
                     "    TypeError: A part of the wrong type.\n"
                     "    KeyError: A part other than \"metadata\" missing.",
                     "    >>> vn.SampleSet.from_dict(s.to_dict()) == s\n"
                     "    True")),
      py::method<&to_json, kToJsonSignature>(documented(
          "The JSON text of to_dict(), written by orjson with numpy arrays as JSON lists.\n"
          "\n"
          "Raises:\n"
          "    ImportError: orjson is not installed (pip install \"varnova[json]\").",
          "    >>> s.to_json()[:40]\n"
          "    '{\"record\":{\"solution\":{\"x\":[[1.0],[0.0]]'")),
      py::static_method<&from_json, kFromJsonSignature>(documented(
          "A SampleSet from JSON text as to_json writes it, read with orjson; dense and sparse\n"
          "sample sets both read back.\n"
          "\n"
          "Args:\n"
          "    json: The text.\n"
          "\n"
          "Returns:\n"
          "    A new SampleSet.\n"
          "\n"
          "Raises:\n"
          "    ValueError: Text that is malformed or does not hold a sample set.",
          "    >>> vn.SampleSet.from_json(s.to_json()) == s\n"
          "    True")),
      py::method<&pandas, kToPandas>(documented(
          "The sample set as a table: pandas.concat([record.to_pandas(), evaluation.to_pandas()],\n"
          "axis=1), one row per sample. values_table() gives the solutions in long form, one\n"
          "row per sample and variable entry.",
          "    >>> s.to_pandas()[\"objective\"].tolist()\n"
          "    [1.0, 0.0]")),
      py::method<&dense, kToDense>(documented("The sample set with its record in dense format.",
                                              "    >>> s.to_dense().is_dense()\n"
                                              "    True")),
      py::method<&filtered<&feasible>, kFeasible>(documented(
          "The feasible samples: those whose total constraint violation v satisfies\n"
          "|v| <= atol + rtol * |v|. NaN and infinity are infeasible. Without constraint "
          "violations every\n"
          "sample is feasible.\n"
          "\n"
          "Args:\n"
          "    rtol: The relative tolerance.\n"
          "    atol: The absolute tolerance.\n"
          "\n"
          "Returns:\n"
          "    A new SampleSet of those samples, in sample order, sharing this one's metadata.",
          "    >>> s.feasible().record.num_occurrences\n"
          "    [2]")),
      py::method<&filtered<&infeasible>, kInfeasible>(documented(
          "The samples that are not feasible (see feasible).\n"
          "\n"
          "Args:\n"
          "    rtol: The relative tolerance.\n"
          "    atol: The absolute tolerance.\n"
          "\n"
          "Returns:\n"
          "    A new SampleSet of those samples, in sample order, sharing this one's metadata.",
          "    >>> s.infeasible().evaluation.objective\n"
          "    array([0.])")),
      py::method<&filtered<&lowest>, kLowest>(documented(
          "The feasible samples of the lowest objective, every tie kept in sample order.\n"
          "\n"
          "These are the best samples only when the problem minimises; best() picks them in the\n"
          "problem's own sense, and also for a model without constraints, where lowest()\n"
          "raises.\n"
          "\n"
          "Args:\n"
          "    rtol: The relative tolerance of the feasibility test.\n"
          "    atol: The absolute tolerance of the feasibility test.\n"
          "\n"
          "Returns:\n"
          "    A new SampleSet, sharing this one's metadata.\n"
          "\n"
          "Raises:\n"
          "    ValueError: The evaluation has no constraint violations.",
          "    >>> s.lowest().evaluation.objective\n"
          "    array([1.])")),
      py::method<&best_samples, kBest>(documented(
          "The best feasible samples in the problem's sense: those of the lowest objective when\n"
          "it minimises, of the highest when it maximises, every tie kept in sample order; NaN\n"
          "objectives are passed over. Without constraint violations (a model without\n"
          "constraints) every sample is feasible.\n"
          "\n"
          "The sense is the one metadata[\"sense\"] records, as Problem.solve writes it. A sample\n"
          "set read from a service's answer records none: give it then (sense=problem.sense).\n"
          "Nothing is guessed: without either, or when the two differ, best() raises.\n"
          "\n"
          "Args:\n"
          "    rtol: The relative tolerance of the feasibility test.\n"
          "    atol: The absolute tolerance of the feasibility test.\n"
          "    sense: \"minimize\", \"maximize\" or a ProblemSense; None for the recorded one.\n"
          "\n"
          "Returns:\n"
          "    A new SampleSet, sharing this one's metadata.\n"
          "\n"
          "Raises:\n"
          "    ValueError: No sense is recorded nor given, or the given one contradicts the\n"
          "        recorded one; the objective holds fewer values than there are samples.\n"
          "    TypeError: sense is neither a str nor a ProblemSense.",
          "    >>> s.best(sense=\"maximize\").evaluation.objective\n"
          "    array([1.])\n"
          "    >>> s.metadata[\"sense\"] = \"minimize\"\n"
          "    >>> s.best().record.num_occurrences\n"
          "    [2]")),
      py::method<&values, kValues>(documented(
          "The values a decision variable took in every sample, as one array whose first axis\n"
          "runs over the samples and whose other axes are the variable's: row i is sample i,\n"
          "dense whether the record is dense or sparse.\n"
          "\n"
          "Args:\n"
          "    variable: The decision variable, whose shape the record's must fit where numbers\n"
          "        declare it, or its name.\n"
          "\n"
          "Returns:\n"
          "    A new float64 numpy.ndarray.\n"
          "\n"
          "Raises:\n"
          "    KeyError: The record holds no values of the variable.\n"
          "    ValueError: The record's shape does not fit the variable's, or its samples differ\n"
          "        in shape.\n"
          "    TypeError: variable is neither a decision variable nor a str.",
          "    >>> x = vn.BinaryVar(\"x\", shape=(1,))\n"
          "    >>> s.values(x)\n"
          "    array([[1.],\n"
          "           [0.]])")),
      py::method<&values_table, kValuesTable>(documented(
          "The solutions as a long table, one row per sample and entry of each variable.\n"
          "\n"
          "The columns are sample_id (the sample's position: the row of to_pandas() to join\n"
          "on), variable (categorical), one index column per axis (index_0, index_1, ...: as\n"
          "many as the variable with the most axes has, missing where another has fewer) to\n"
          "join the data on, and value. Rows run over the variables, then the samples, then\n"
          "each entry in row-major order; the zeros of a sparse record have their rows too.\n"
          "\n"
          "Args:\n"
          "    *variables: Decision variables or their names, checked as values() checks them;\n"
          "        none for every variable of the record, in name order.\n"
          "\n"
          "Returns:\n"
          "    A pandas.DataFrame.\n"
          "\n"
          "Raises:\n"
          "    KeyError: The record holds no values of a variable.\n"
          "    ValueError: A variable's shape does not fit (see values()).\n"
          "    TypeError: An argument is neither a decision variable nor a str.",
          "    >>> s.values_table().to_dict(\"records\")[1]\n"
          "    {'sample_id': 1, 'variable': 'x', 'index_0': 0, 'value': 0.0}")),
      py::method<&summary_table, kViolationSummary>(documented(
          "How the samples fare against each constraint, one row each.\n"
          "\n"
          "A sample satisfies a constraint when that constraint's violation v satisfies\n"
          "|v| <= atol + rtol * |v|, as feasible() judges the total.\n"
          "\n"
          "Args:\n"
          "    rtol: The relative tolerance.\n"
          "    atol: The absolute tolerance.\n"
          "\n"
          "Returns:\n"
          "    A pandas.DataFrame indexed by constraint name: satisfied_samples and\n"
          "    satisfied_occurrences, the fractions of samples and of occurrences (samples\n"
          "    weighed by num_occurrences) that satisfy it; mean_violation, over the samples,\n"
          "    and max_violation. Fractions and mean are NaN without samples.\n"
          "\n"
          "Raises:\n"
          "    ValueError: A constraint's violations and num_occurrences differ in length.",
          "    >>> s.violation_summary().loc[\"c\"].tolist()\n"
          "    [0.5, 0.6666666666666666, 0.5, 1.0]")),
      py::method<&is_dense, kIsDense>(documented("Whether the record is in dense format.",
                                                 "    >>> s.is_dense()\n"
                                                 "    True")),
      py::method<&is_sparse, kIsSparse>(documented("Whether the record is in sparse format.",
                                                   "    >>> s.is_sparse()\n"
                                                   "    False")),
      py::method<&backend_time, kBackendTime>(documented(
          "The durations, in seconds, of the spans the solving service recorded in metadata.\n"
          "\n"
          "Returns:\n"
          "    A dict by span name: a span without child spans gives its duration, a span with "
          "children\n"
          "    a dict of them; empty when the metadata holds no spans.",
          "    >>> s.get_backend_calculation_time()\n"
          "    {}")),
  };
  // The pickling methods, built on to_dict and from_dict, are appended after the documented
  // methods.
  for (const PyMethodDef& method : ResultPickling<&to_dict, &from_dict>::methods()) {
    def.methods.push_back(method);
  }
  def.slots = value_slots<SampleSetValue, &text>();
  // Py_sq_length makes len(s) call sample_count.
  def.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&sample_count)});
  // traverse and clear are both set, since the metadata dict can hold this object and form a
  // cycle.
  def.traverse = &traverse;
  def.clear = &clear;
  return def;
}

py::Ref make_concatenate(PyObject* module) {
  // Registers concatenate on the module with this docstring; concatenate_sets does the work when
  // it is called.
  return py::function<&concatenate_sets, kConcatenate>(
      module,
      "Joins two or more sample sets into one, its samples those of each set in list order.\n\n"
      "Every record must be sparse (see Record.to_sparse); a list of one sample set gives a "
      "copy of it, whatever its format. Sets without samples are passed over, whatever their "
      "format; the others must "
      "name the same decision variables, constraints and penalty terms, so that the per-sample "
      "lists of the result line up: each variable's solutions, num_occurrences, energy, "
      "objective, each constraint's violations, each penalty term's values and "
      "constraint_values are appended in list order. The forall index tuples of a constraint "
      "must agree between the sets. The result has new, empty metadata and a MeasuringTime "
      "whose fields are all None, since the sets were not measured as one run.\n\n"
      "This function will be deprecated in v1.1.0.\n"
      "\n"
      "Args:\n"
      "    sample_sets: A list of SampleSet.\n"
      "\n"
      "Returns:\n"
      "    A new SampleSet.\n"
      "\n"
      "Raises:\n"
      "    ValueError: An empty list, a dense record among two or more sets, or sets that do not\n"
      "        line up.\n"
      "\n"
      "Example:\n"
      "    >>> def one(value):\n"
      "    ...     record = vn.Record({\"x\": [[value]]}, [1]).to_sparse()\n"
      "    ...     return vn.SampleSet(record, vn.Evaluation(energy=[value], objective=[value]),\n"
      "    ...                         vn.MeasuringTime())\n"
      "    >>> len(vn.concatenate([one(1.0), one(2.0)]))\n"
      "    2");
}

}  // namespace vn::bind
