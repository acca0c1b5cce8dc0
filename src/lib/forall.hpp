#pragma once

#include "lib/py/ref.hpp"
#include "model/constraint/forall.hpp"

namespace vn::bind {

// The `forall` argument: None, an Element, a pair (Element, condition or None), or a sequence
// of those. Raises TypeError "failed to create a forall list object" when it is none of these,
// or when the list repeats an element or a condition uses a later one.
ForallList to_forall_list(PyObject* object);

// A new list of (element, condition or None) pairs.
py::Ref forall_to_python(const ForallList& forall);

}  // namespace vn::bind
