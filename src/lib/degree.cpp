#include "analysis/degree.hpp"

#include "lib/conversion_to_model.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/type.hpp"

namespace vn::bind {

namespace {

template <bool (*Test)(const Degree&)>
py::Ref degree_test(const py::Args& args) {
  Expression e = py::convert_argument("expr", [&] { return to_expression(args[0]); });
  return py::from_bool(Test(degree_of(e)));
}

bool is_dynamic(const Degree& d) { return d.dynamic; }

const py::Signature kIsLinear("is_linear", {{"expr"}});
const py::Signature kIsQuadratic("is_quadratic", {{"expr"}});
const py::Signature kIsHigherOrder("is_higher_order", {{"expr"}});
const py::Signature kIsDynamicDegree("is_dynamic_degree", {{"expr"}});

}  // namespace

py::Ref make_is_linear(PyObject* m) {
  return py::function<&degree_test<&is_linear>, kIsLinear>(
      m, "Return true if the given expression is linear.");
}
py::Ref make_is_quadratic(PyObject* m) {
  return py::function<&degree_test<&is_quadratic>, kIsQuadratic>(
      m, "Return true if the given expression is quadratic.");
}
py::Ref make_is_higher_order(PyObject* m) {
  return py::function<&degree_test<&is_higher_order>, kIsHigherOrder>(
      m, "Return true if the degree of the given expression is higher than 2.");
}
py::Ref make_is_dynamic_degree(PyObject* m) {
  return py::function<&degree_test<&is_dynamic>, kIsDynamicDegree>(
      m, "Return true if degree of the expression is not determined statically.");
}

}  // namespace vn::bind
