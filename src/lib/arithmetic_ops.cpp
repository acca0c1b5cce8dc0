#include "lib/class_registry.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "lib/record_fields.hpp"

namespace vn::bind {

namespace {

py::Ref terms(const Expression& e) {
  const CommutativeOp::Terms terms = e.as<CommutativeOp>().terms();
  auto term = terms.begin();
  return py::list_of(terms.size(), [&](size_t) { return wrap(*term++); });
}

py::ClassDef operator_class(const char* name, const char* doc, std::vector<PyGetSetDef> getters) {
  py::ClassDef def = expression_class(name);
  def.doc = doc;
  def.getters = std::move(getters);
  def.methods = {set_latex_method()};
  return def;
}

}  // namespace

PyGetSetDef terms_getter() {
  return py::getter<Expression, &terms>("terms", "The terms, in order.");
}

py::ClassDef define_add_op() {
  return operator_class("AddOp", "A sum; built by `+`, `-` and unary `-`.", {terms_getter()});
}

py::ClassDef define_mul_op() {
  return operator_class("MulOp", "A product; built by `*`, `/` and unary `-`.", {terms_getter()});
}

py::ClassDef define_pow_op() {
  return operator_class(
      "PowOp", "A power; built by `**` and `/`.",
      {field_getter<&BinaryOp::left>("base"), field_getter<&BinaryOp::right>("exponent")});
}

py::ClassDef define_mod_op() {
  return operator_class(
      "ModOp", "A remainder; built by `%`.",
      {field_getter<&BinaryOp::left>("left"), field_getter<&BinaryOp::right>("right")});
}

}  // namespace vn::bind
