/*
 * Binds the timing records SolvingTime, SystemTime and MeasuringTime as Python classes. The first
 * two share the TimingClass template. It walks Timing<T>::fields, a table of names and member
 * pointers, to build the constructor, one property per field and the dict and JSON conversions.
 * MeasuringTime nests one record of each kind plus an optional total, so its class is written out
 * by hand. It reaches its parts through value_argument and wrap_value, keyed by their class ids.
 * Each define_* function returns a ClassDef that carries the class's docstrings.
 */
#include <utility>

#include "lib/class_registry.hpp"
#include "lib/py/convert.hpp"
#include "lib/sample_set/members.hpp"
#include "lib/sample_set/timing_dict.hpp"
#include "model/error.hpp"

namespace vn::bind {

namespace {

// Reads the field at index `field` through its member pointer. An empty optional becomes None,
// which is how a stage not measured shows in Python.
template <class T>
py::Ref seconds_of(const T& time, size_t field) {
  return py::from_optional_float(time.*Timing<T>::fields[field].member);
}

// The index is a template argument so that each field gets its own function. py::property takes
// its getter and setter as template arguments, so a runtime index could not tell the properties
// apart.
template <class T, size_t I>
py::Ref get_field(const T& time) {
  return seconds_of(time, I);
}

// Assignment converts the value the same way as construction: a float, or None for a stage not
// measured.
template <class T, size_t I>
void set_field(T& time, PyObject* value) {
  time.*Timing<T>::fields[I].member = py::to_optional_float(value);
}

// The members every timing record has, told once for SolvingTime and SystemTime.
template <class T, ClassId Id, const py::Signature& Constructor>
struct TimingClass {
  // The i-th argument fills the i-th entry of Timing<T>::fields. The parameter order of
  // Constructor must therefore match the field table. For SolvingTime that order is preprocess,
  // solve, postprocess. convert_argument puts the field's name on a conversion error.
  static py::Ref construct(PyTypeObject*, const py::Args& args) {
    T time;
    size_t i = 0;
    for (const auto& field : Timing<T>::fields) {
      time.*field.member =
          py::convert_argument(field.name, [&] { return py::to_optional_float(args[i]); });
      ++i;
    }
    // Hands the filled record to wrap_value under this class's id, which gives the new Python
    // object.
    return wrap_value(Id, time);
  }
  static T from_json(std::string_view text) {
    // The JSON readers are separate functions, not templates, so the choice is made at compile
    // time. Any T other than SolvingTime takes system_time_from_json, which makes this template
    // fit for these two records only.
    if constexpr (std::is_same_v<T, SolvingTime>) {
      return solving_time_from_json(text);
    } else {
      return system_time_from_json(text);
    }
  }
  using Methods = Conversions<T, Id, &timing_to_dict<T>, &timing_from_dict<T>, &to_json,
                              &TimingClass::from_json>;

  // Expands the index pack into one PyGetSetDef per field, in field order. All of them share the
  // same docstring.
  template <size_t... I>
  static std::vector<PyGetSetDef> properties(std::index_sequence<I...>) {
    return {py::property<T, &get_field<T, I>, &set_field<T, I>>(
        Timing<T>::fields[I].name, "Seconds spent, or None when not measured.")...};
  }

  // The class name comes from Timing<T>::name. def.signature stores the address of Constructor,
  // which is why Constructor is a reference to a namespace-scope object that outlives the
  // ClassDef.
  static py::ClassDef define(const char* doc, const ConversionDocs& conversions) {
    py::ClassDef def = py::class_of<T>(Timing<T>::name);
    def.doc = doc;
    def.signature = &Constructor;
    def.constructor = py::constructor<&construct, Constructor>();
    // The index sequence runs over std::size of the field table, so adding a field to
    // Timing<T>::fields adds its property with no change here.
    def.getters = properties(std::make_index_sequence<std::size(Timing<T>::fields)>());
    def.methods = Methods::methods(conversions);
    def.slots = value_slots<T, &to_text>();
    return def;
  }
};

// Every parameter defaults to None, so SolvingTime(solve=0.25) leaves preprocess and postprocess
// unmeasured.
const py::Signature kSolvingTime("SolvingTime",
                                 {py::optional("preprocess", "None"), py::optional("solve", "None"),
                                  py::optional("postprocess", "None")});
const py::Signature kSystemTime("SystemTime",
                                {py::optional("post_problem_and_instance_data", "None"),
                                 py::optional("request_queue", "None"),
                                 py::optional("fetch_problem_and_instance_data", "None"),
                                 py::optional("fetch_result", "None"),
                                 py::optional("deserialize_solution", "None")});
// The order solve, system, total is the order in which construct_measuring_time reads args[0],
// args[1] and args[2].
const py::Signature kMeasuringTime("MeasuringTime",
                                   {py::optional("solve", "None"), py::optional("system", "None"),
                                    py::optional("total", "None")});

using SolvingTimeClass = TimingClass<SolvingTime, ClassId::SolvingTime, kSolvingTime>;
using SystemTimeClass = TimingClass<SystemTime, ClassId::SystemTime, kSystemTime>;

// ---- MeasuringTime

template <class T>
T part_argument(const char* name, PyObject* object, ClassId id) {
  // A missing or None argument gives a default-built record, whose fields are all empty and read
  // as None. Any other object goes to value_argument, which checks it against the class id.
  if (!object || object == Py_None) return T{};
  return py::convert_argument(name, [&] { return value_argument<T>(object, id); });
}

py::Ref construct_measuring_time(PyTypeObject*, const py::Args& args) {
  MeasuringTime time;
  // The solve and system parts are converted before total, so a wrong part is reported before a
  // bad total.
  time.solve = part_argument<SolvingTime>("solve", args[0], ClassId::SolvingTime);
  time.system = part_argument<SystemTime>("system", args[1], ClassId::SystemTime);
  time.total = py::convert_argument("total", [&] { return py::to_optional_float(args[2]); });
  return wrap_value(ClassId::MeasuringTime, time);
}

// Wraps the nested SolvingTime under its own class id, so Python sees an object of class
// SolvingTime.
py::Ref get_solve(const MeasuringTime& time) {
  return wrap_value(ClassId::SolvingTime, time.solve);
}
// Unlike the constructor, assignment has no None shortcut: the value goes straight to
// value_argument.
void set_solve(MeasuringTime& time, PyObject* value) {
  time.solve = value_argument<SolvingTime>(value, ClassId::SolvingTime);
}
py::Ref get_system(const MeasuringTime& time) {
  return wrap_value(ClassId::SystemTime, time.system);
}
void set_system(MeasuringTime& time, PyObject* value) {
  time.system = value_argument<SystemTime>(value, ClassId::SystemTime);
}
// total is a plain optional float, read and written like one field of the simpler records.
py::Ref get_total(const MeasuringTime& time) { return py::from_optional_float(time.total); }
void set_total(MeasuringTime& time, PyObject* value) { time.total = py::to_optional_float(value); }

using MeasuringTimeConversions =
    Conversions<MeasuringTime, ClassId::MeasuringTime, &measuring_time_to_dict,
                &measuring_time_from_dict, &to_json, &measuring_time_from_json>;

}  // namespace

// The four conversion docstrings are given in the order to_dict, from_dict, to_json, from_json,
// the order of ConversionDocs.
py::ClassDef define_solving_time() {
  return SolvingTimeClass::define(
      "The solver's own stages, in seconds: preprocess, solve and postprocess the problem.\n"
      "A stage not measured is None.\n"
      "\n"
      "Args:\n"
      "    preprocess: Seconds spent preparing the problem, or None.\n"
      "    solve: Seconds spent solving it, or None.\n"
      "    postprocess: Seconds spent on the results, or None.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A time that is not a number or None.\n"
      "\n"
      "Example:\n"
      "    >>> vn.SolvingTime(solve=0.25).solve\n"
      "    0.25",
      {
          "The SolvingTime as a dict, one key per field in field order.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SolvingTime(solve=0.25)\n"
          "    >>> t.to_dict()[\"solve\"]\n"
          "    0.25",
          "A SolvingTime from a dict as to_dict writes it.\n"
          "\n"
          "Args:\n"
          "    dict: The dict; a missing key or None gives None.\n"
          "\n"
          "Returns:\n"
          "    A new SolvingTime.\n"
          "\n"
          "Raises:\n"
          "    TypeError: A field that is not a number or None.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SolvingTime(solve=0.25)\n"
          "    >>> vn.SolvingTime.from_dict(t.to_dict()) == t\n"
          "    True",
          "The SolvingTime as compact JSON text, one key per field.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SolvingTime(solve=0.25)\n"
          "    >>> \"solve\" in t.to_json()\n"
          "    True",
          "A SolvingTime from JSON text as to_json writes it.\n"
          "\n"
          "Args:\n"
          "    json: The text; missing keys and null give None.\n"
          "\n"
          "Returns:\n"
          "    A new SolvingTime.\n"
          "\n"
          "Raises:\n"
          "    ValueError: Text that is malformed or does not hold a SolvingTime.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SolvingTime(solve=0.25)\n"
          "    >>> vn.SolvingTime.from_json(t.to_json()) == t\n"
          "    True",
      });
}

// Built the same way as SolvingTime, with SystemTime's own docstrings and its five-parameter
// signature.
py::ClassDef define_system_time() {
  return SystemTimeClass::define(
      "The stages of a remote run on the solving service, in seconds. A stage not measured is\n"
      "None.\n"
      "\n"
      "Args:\n"
      "    post_problem_and_instance_data: Uploading the problem and instance data to storage.\n"
      "    request_queue: Sending the request to the queue.\n"
      "    fetch_problem_and_instance_data: Fetching the problem and instance data from storage.\n"
      "    fetch_result: Fetching the result.\n"
      "    deserialize_solution: Deserializing the returned JSON object.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A time that is not a number or None.\n"
      "\n"
      "Example:\n"
      "    >>> vn.SystemTime(fetch_result=0.5).fetch_result\n"
      "    0.5",
      {
          "The SystemTime as a dict, one key per field in field order.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SystemTime(fetch_result=0.5)\n"
          "    >>> t.to_dict()[\"fetch_result\"]\n"
          "    0.5",
          "A SystemTime from a dict as to_dict writes it.\n"
          "\n"
          "Args:\n"
          "    dict: The dict; a missing key or None gives None.\n"
          "\n"
          "Returns:\n"
          "    A new SystemTime.\n"
          "\n"
          "Raises:\n"
          "    TypeError: A field that is not a number or None.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SystemTime(fetch_result=0.5)\n"
          "    >>> vn.SystemTime.from_dict(t.to_dict()) == t\n"
          "    True",
          "The SystemTime as compact JSON text, one key per field.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SystemTime(fetch_result=0.5)\n"
          "    >>> \"fetch_result\" in t.to_json()\n"
          "    True",
          "A SystemTime from JSON text as to_json writes it.\n"
          "\n"
          "Args:\n"
          "    json: The text; missing keys and null give None.\n"
          "\n"
          "Returns:\n"
          "    A new SystemTime.\n"
          "\n"
          "Raises:\n"
          "    ValueError: Text that is malformed or does not hold a SystemTime.\n"
          "\n"
          "Example:\n"
          "    >>> t = vn.SystemTime(fetch_result=0.5)\n"
          "    >>> vn.SystemTime.from_json(t.to_json()) == t\n"
          "    True",
      });
}

// MeasuringTime does not go through TimingClass: two of its fields are records rather than floats,
// so its constructor, properties and conversions are given here one by one.
py::ClassDef define_measuring_time() {
  py::ClassDef def = py::class_of<MeasuringTime>("MeasuringTime");
  def.doc =
      "The timing of a solve: the solver's stages (solve), the solving service's stages\n"
      "(system) and the total time in seconds (total, None when not measured).\n"
      "\n"
      "Args:\n"
      "    solve: A SolvingTime, or None for one whose fields are all None.\n"
      "    system: A SystemTime, or None likewise.\n"
      "    total: The total time in seconds, or None.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A part of the wrong class, or a total that is not a number or None.\n"
      "\n"
      "Example:\n"
      "    >>> vn.MeasuringTime(solve=vn.SolvingTime(solve=0.25), total=1.5).solve.solve\n"
      "    0.25";
  // Points at kMeasuringTime, a namespace-scope object, so the pointer stays valid for as long as
  // the class exists.
  def.signature = &kMeasuringTime;
  def.constructor = py::constructor<&construct_measuring_time, kMeasuringTime>();
  def.getters = {
      py::property<MeasuringTime, &get_solve, &set_solve>("solve", "The SolvingTime."),
      py::property<MeasuringTime, &get_system, &set_system>("system", "The SystemTime."),
      py::property<MeasuringTime, &get_total, &set_total>("total", "Total time in seconds."),
  };
  // Uses the dict and JSON functions for MeasuringTime, with its docstrings in the same order as
  // for the other two records.
  def.methods = MeasuringTimeConversions::methods({
      "The MeasuringTime as a dict, one key per field in field order.\n"
      "\n"
      "Example:\n"
      "    >>> t = vn.MeasuringTime(total=1.5)\n"
      "    >>> t.to_dict()[\"total\"]\n"
      "    1.5",
      "A MeasuringTime from a dict as to_dict writes it.\n"
      "\n"
      "Args:\n"
      "    dict: The dict; a missing \"solve\" or \"system\" gives a part whose fields are all "
      "None.\n"
      "\n"
      "Returns:\n"
      "    A new MeasuringTime.\n"
      "\n"
      "Raises:\n"
      "    TypeError: A field that is not a number or None.\n"
      "\n"
      "Example:\n"
      "    >>> t = vn.MeasuringTime(total=1.5)\n"
      "    >>> vn.MeasuringTime.from_dict(t.to_dict()) == t\n"
      "    True",
      "The MeasuringTime as compact JSON text, one key per field.\n"
      "\n"
      "Example:\n"
      "    >>> t = vn.MeasuringTime(total=1.5)\n"
      "    >>> \"total\" in t.to_json()\n"
      "    True",
      "A MeasuringTime from JSON text as to_json writes it.\n"
      "\n"
      "Args:\n"
      "    json: The text; \"solve\" and \"system\" are required.\n"
      "\n"
      "Returns:\n"
      "    A new MeasuringTime.\n"
      "\n"
      "Raises:\n"
      "    ValueError: Text that is malformed or does not hold a MeasuringTime.\n"
      "\n"
      "Example:\n"
      "    >>> t = vn.MeasuringTime(total=1.5)\n"
      "    >>> vn.MeasuringTime.from_json(t.to_json()) == t\n"
      "    True",
  });
  // The same value slots as the two simpler records, with to_text giving the object's text form.
  def.slots = value_slots<MeasuringTime, &to_text>();
  return def;
}

}  // namespace vn::bind
