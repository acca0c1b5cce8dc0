#pragma once

#include "lib/py/ref.hpp"
#include "sample_set/timing.hpp"

// The timing records' Python form: a dict of one key per field, None for a stage not measured.
namespace vn::bind {

// SolvingTime and SystemTime: one key per field, None for an absent or None value.
template <class T>
py::Ref timing_to_dict(const T& time);
template <class T>
T timing_from_dict(PyObject* dict);
py::Ref measuring_time_to_dict(const MeasuringTime& time);
MeasuringTime measuring_time_from_dict(PyObject* dict);

}  // namespace vn::bind
