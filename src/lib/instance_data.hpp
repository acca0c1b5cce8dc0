#pragma once

#include <vector>

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "evaluate/samples.hpp"
#include "lib/py/numpy.hpp"
#include "lib/py/ref.hpp"
#include "sample_set/record.hpp"

// Instance data and solutions from their Python forms, for the evaluation of a problem.
namespace vn::bind {

// A dict of placeholder name -> number, NumPy array or nested lists (rows may differ in length).
// Names the problem does not know are kept, without data, for the check to report.
InstanceData instance_data_from_python(PyObject* data, const ProblemSymbols& symbols);

// Solutions read for evaluation, with what keeps their numbers alive.
struct Solutions {
  SampleData variables;
  size_t count = 0;
  Record dense;                                     // a Record's solutions, in dense form
  std::vector<py::numpy::Elements<double>> arrays;  // a dict's arrays
};

// The decision variables solutions may name, with their dimensionality.
using VariableNdims = std::map<std::string, uint64_t>;

// A Record (dense or sparse), or a dict of decision variable name -> array whose first axis
// runs over the samples.
Solutions solutions_from_python(PyObject* solutions, const VariableNdims& variables);

// Raises KeyboardInterrupt (or whatever a signal handler raised) when a signal is pending.
void poll_interrupt();

}  // namespace vn::bind
