#pragma once

#include "lib/py/ref.hpp"
#include "model/problem/problem.hpp"

namespace vn::bind {

// Problem.solve: the problem compiled with its checked data, handed to the Python module
// varnova.solvers for the named solver; returns the bridge's SampleSet.
py::Ref solve_locally(PyObject* problem_object, const Problem& problem, PyObject* data,
                      PyObject* solver);

}  // namespace vn::bind
