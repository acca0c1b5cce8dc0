/*
 * Binds Record as a Python class over a solution and a per-sample count list. The constructor and
 * the property setters read through solution_from_python and counts_from_python, and the getters
 * write through solution_to_python and counts_to_python, so all of them accept the same forms. The
 * dict, JSON and pickle methods come from Conversions. is_dense, is_sparse, to_dense and to_sparse
 * query or convert the solution's format, each conversion returning a new Record, and to_pandas
 * builds its table from the to_dict form.
 */
#include "lib/class_registry.hpp"
#include "lib/py/convert.hpp"
#include "lib/sample_set/members.hpp"
#include "lib/sample_set/record_dict.hpp"
#include "lib/sample_set/runtime.hpp"

namespace vn::bind {

namespace {

// Neither parameter has a default, so both must be given.
const py::Signature kConstructor("Record", {{"solution"}, {"num_occurrences"}});
const py::Signature kToDense("to_dense", {});
const py::Signature kToSparse("to_sparse", {});
const py::Signature kToPandas("to_pandas", {});
const py::Signature kIsDense("is_dense", {});
const py::Signature kIsSparse("is_sparse", {});

py::Ref wrap(Record record) { return wrap_value(ClassId::Record, std::move(record)); }
const Record& self_record(PyObject* self) { return py::value_of<Record>(self); }

// The solution is read before the counts, so a bad solution is reported first; each error carries
// its argument's name through py::convert_argument.
py::Ref construct(PyTypeObject*, const py::Args& args) {
  Solution solution =
      py::convert_argument("solution", [&] { return solution_from_python(args[0]); });
  auto counts =
      py::convert_argument("num_occurrences", [&] { return counts_from_python(args[1]); });
  return wrap(Record{std::move(solution), std::move(counts)});
}

py::Ref get_solution(const Record& record) { return solution_to_python(record.solution); }
// The new solution is built before it is assigned, so a value that fails to convert leaves the old
// solution in place.
void set_solution(Record& record, PyObject* value) {
  record.solution = solution_from_python(value);
}
py::Ref get_counts(const Record& record) { return counts_to_python(record.num_occurrences); }
// As with the solution, a failing conversion leaves the old counts untouched.
void set_counts(Record& record, PyObject* value) {
  record.num_occurrences = counts_from_python(value);
}

// record_to_dict has a defaulted second parameter, so its address does not fit the one-parameter
// pointer that Conversions takes; this wrapper calls it with the Python form of numbers.
py::Ref dict_of(const Record& record) { return record_to_dict(record); }
using RecordConversions =
    Conversions<Record, ClassId::Record, &dict_of, &record_from_dict, &to_json, &record_from_json>;

py::Ref is_dense(PyObject* self, const py::Args&) {
  return py::from_bool(self_record(self).is_dense());
}
// is_sparse is the negation of is_dense, so every Record answers true to exactly one of them.
py::Ref is_sparse(PyObject* self, const py::Args&) {
  return py::from_bool(!self_record(self).is_dense());
}
// Both conversions wrap a new Record and leave self unchanged.
py::Ref dense(PyObject* self, const py::Args&) { return wrap(to_dense(self_record(self))); }
py::Ref sparse(PyObject* self, const py::Args&) { return wrap(to_sparse(self_record(self))); }
// The table is made from the to_dict form, with the lists of numbers in their Python form.
py::Ref pandas(PyObject* self, const py::Args&) {
  return pandas_table("record_table", record_to_dict(self_record(self)).get());
}

}  // namespace

py::ClassDef define_record() {
  py::ClassDef def = py::class_of<Record>("Record");
  def.doc =
      "The solutions a solver returned, one per sample, and how often each was seen.\n\n"
      "A solution is dense, a dict of variable name to a list of float64 numpy.ndarray (one "
      "per sample), or sparse, a dict of variable name to a list of (indices, values, shape) "
      "triples in coordinate form: indices holds one list of indices per axis, each with one "
      "index per value. Nested lists of floats are read as dense arrays.\n"
      "\n"
      "Args:\n"
      "    solution: A dict of variable name to one dense array, or one sparse triple, per\n"
      "        sample; every variable in one format.\n"
      "    num_occurrences: One count per sample.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A solution that is neither format, or formats mixed.\n"
      "\n"
      "Example:\n"
      "    >>> record = vn.Record({\"x\": [[1.0, 0.0], [0.0, 1.0]]}, [3, 1])\n"
      "    >>> record.solution[\"x\"][1]\n"
      "    array([0., 1.])\n"
      "    >>> record.to_sparse().solution[\"x\"][1]\n"
      "    (([1],), [1.0], (2,))";
  // The text signature and the constructor use the same kConstructor, so the signature shown to
  // users matches what the constructor parses.
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  // Assigning either property replaces the whole solution or the whole count list through its
  // setter.
  def.getters = {
      py::property<Record, &get_solution, &set_solution>(
          "solution", "The solution in its format's Python form (a new dict each time)."),
      py::property<Record, &get_counts, &set_counts>("num_occurrences",
                                                     "How often each sample was seen."),
  };
  // The four strings are taken positionally as to_dict, from_dict, to_json and from_json; the
  // pickling methods come with them.
  def.methods = RecordConversions::methods({
      "The record as a dict.\n"
      "\n"
      "Returns:\n"
      "    {\"solution\": ..., \"num_occurrences\": [...]}, the solution in its format's Python\n"
      "    form.\n"
      "\n"
      "Example:\n"
      "    >>> vn.Record({\"x\": [[1.0]]}, [2]).to_dict()[\"num_occurrences\"]\n"
      "    [2]",
      "A Record from a dict as to_dict writes it.\n"
      "\n"
      "Args:\n"
      "    dict: The dict; a missing \"solution\" gives an empty sparse solution, a missing\n"
      "        \"num_occurrences\" an empty list.\n"
      "\n"
      "Returns:\n"
      "    A new Record.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A part of the wrong type.\n"
      "\n"
      "Example:\n"
      "    >>> record = vn.Record({\"x\": [[1.0]]}, [2])\n"
      "    >>> vn.Record.from_dict(record.to_dict()) == record\n"
      "    True",
      "The record as compact JSON text.\n"
      "\n"
      "Returns:\n"
      "    A str that from_json reads back.\n"
      "\n"
      "Example:\n"
      "    >>> vn.Record({\"x\": [[1.0]]}, [2]).to_json()\n"
      "    "
      "'{\"solution\":{\"Dense\":{\"x\":[{\"v\":1,\"dim\":[1],\"data\":[1.0]}]}},\"num_"
      "occurrences\":[2]}'",
      "A Record from JSON text as to_json writes it.\n"
      "\n"
      "Args:\n"
      "    json: The text.\n"
      "\n"
      "Returns:\n"
      "    A new Record.\n"
      "\n"
      "Raises:\n"
      "    ValueError: Text that is malformed or does not hold a record, with the line and\n"
      "        column.\n"
      "\n"
      "Example:\n"
      "    >>> record = vn.Record({\"x\": [[1.0]]}, [2])\n"
      "    >>> vn.Record.from_json(record.to_json()) == record\n"
      "    True",
  });
  // These five methods follow the conversion and pickling methods in the method table.
  def.methods.insert(
      def.methods.end(),
      {
          py::method<&is_dense, kIsDense>("Whether the solution is in dense format.\n"
                                          "\n"
                                          "Example:\n"
                                          "    >>> vn.Record({\"x\": [[1.0]]}, [1]).is_dense()\n"
                                          "    True"),
          py::method<&is_sparse, kIsSparse>(
              "Whether the solution is in sparse format.\n"
              "\n"
              "Example:\n"
              "    >>> vn.Record({\"x\": [[1.0]]}, [1]).to_sparse().is_sparse()\n"
              "    True"),
          py::method<&dense, kToDense>(
              "The record in dense format.\n"
              "\n"
              "Returns:\n"
              "    A new Record: one float64 array of the variable's shape per sample.\n"
              "\n"
              "Raises:\n"
              "    IndexError: A coordinate outside its shape.\n"
              "    ValueError: The arrays would hold more than 2**28 elements together.\n"
              "\n"
              "Example:\n"
              "    >>> sparse = vn.Record({\"x\": [(([1],), [2.0], (3,))]}, [1])\n"
              "    >>> sparse.to_dense().solution[\"x\"][0]\n"
              "    array([0., 2., 0.])"),
          py::method<&sparse, kToSparse>(
              "The record in sparse format.\n"
              "\n"
              "Returns:\n"
              "    A new Record listing every element that is not 0.0 (NaN included).\n"
              "\n"
              "Example:\n"
              "    >>> vn.Record({\"x\": [[0.0, 2.0]]}, [1]).to_sparse().solution[\"x\"][0]\n"
              "    (([1],), [2.0], (2,))"),
          py::method<&pandas, kToPandas>(
              "The record as a table.\n"
              "\n"
              "Returns:\n"
              "    A pandas.DataFrame with one row per sample: a column \"solution[name]\" per\n"
              "    variable, then \"num_occurrences\".\n"
              "\n"
              "Example:\n"
              "    >>> vn.Record({\"x\": [[1.0, 0.0]]}, [3]).to_pandas().columns.tolist()\n"
              "    ['solution[x]', 'num_occurrences']"),
      });
  // repr and str both give to_text of the value; == and != compare Record values.
  def.slots = value_slots<Record, &to_text>();
  return def;
}

}  // namespace vn::bind
