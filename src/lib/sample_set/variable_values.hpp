#pragma once

#include <string>

#include "lib/py/ref.hpp"
#include "sample_set/record.hpp"

// A decision variable's values read out of a record as one NumPy array.
namespace vn::bind {

struct VariableValues {
  std::string name;
  py::Ref array;
};

// The values of `variable` (a decision-variable object, or a variable's name) in every sample,
// as a float64 array of shape (samples, *shape), whatever the record's format. TypeError for
// any other object, KeyError when the record holds no such variable, ValueError when the
// record's shape does not fit the variable's.
VariableValues variable_values(const Record& record, PyObject* variable);

}  // namespace vn::bind
