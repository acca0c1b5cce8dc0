/*
 * Builds the pandas tables of Record and Evaluation. Each function gathers a dict of column name
 * to per-sample values, in a fixed column order, and hands it to data_frame.
 */
#include "lib/sample_set/pandas_tables.hpp"

#include "lib/py/convert.hpp"
#include "lib/py/dict.hpp"
#include "lib/sample_set/evaluation_dict.hpp"
#include "lib/sample_set/record_dict.hpp"
#include "lib/sample_set/runtime.hpp"

namespace vn::bind {

py::Ref record_table(const Record& record) {
  py::Ref columns = py::new_dict();
  const py::Ref solution = solution_to_python(record.solution);
  const py::DictItems variables(solution.get());
  for (Py_ssize_t i = 0; i < variables.size(); ++i) {
    // A variable x becomes the column "solution[x]", holding its per-sample list from
    // solution_to_python.
    py::Ref key = py::check(PyUnicode_FromFormat("solution[%U]", variables.key(i)));
    // The value is borrowed from the solution dict; PyDict_SetItem takes its own reference, so the
    // value outlives that dict.
    py::check_status(PyDict_SetItem(columns.get(), key.get(), variables.value(i)));
  }
  py::set_item(columns.get(), "num_occurrences", counts_to_python(record.num_occurrences));
  return data_frame(columns.get());
}

py::Ref evaluation_table(const Evaluation& e) {
  py::Ref columns = py::new_dict();
  py::set_item(columns.get(), "energy", to_python(e.energy));
  py::set_item(columns.get(), "objective", to_python(e.objective));
  // The forall tables belong to every sample alike: a copy of them in each row.
  py::set_item(columns.get(), "constraint_forall",
               e.constraint_forall.empty() ? py::Ref::borrow(Py_None)
                                           : py::list_of(e.energy.size(), [&](size_t) {
                                               return to_python(e.constraint_forall);
                                             }));
  py::set_item(
      columns.get(), "constraint_values",
      e.constraint_values.empty() ? py::Ref::borrow(Py_None) : to_python(e.constraint_values));
  for (const auto& [name, values] : e.constraint_violations) {
    py::set_item(columns.get(), "constraint_violation[" + name + "]", to_python(values));
  }
  for (const auto& [name, values] : e.penalty) {
    py::set_item(columns.get(), "penalty[" + name + "]", to_python(values));
  }
  return data_frame(columns.get());
}

}  // namespace vn::bind
