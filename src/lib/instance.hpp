#pragma once

#include <memory>

#include "instance/instance.hpp"
#include "lib/py/ref.hpp"
#include "model/problem/problem.hpp"
#include "sample_set/evaluation.hpp"

// Problems instantiated with instance data, and the compiled instance behind the Python class
// varnova.instance.Instance, which shows its arrays without a copy.
namespace vn::bind {

// The problem expanded with data given as Python objects: the data read and checked, the
// problem lowered while this thread holds it, the expansion done without the interpreter lock.
std::shared_ptr<const Instance> instantiate_from_python(const Problem& problem, PyObject* data);

// Solutions (a Record or a dict of arrays) evaluated on an instance, without the lock.
Evaluation evaluate_from_python(const Instance& instance, PyObject* solutions);

// A varnova.instance.Instance holding the instance.
py::Ref instance_object(std::shared_ptr<const Instance> instance);

// The private functions of the core behind varnova.instance: instance_from_arrays(arrays).
py::Ref make_instance_from_arrays(PyObject* module);

}  // namespace vn::bind
