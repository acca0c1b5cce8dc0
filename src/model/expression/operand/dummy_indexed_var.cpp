/*
 * Turns a decision variable's index that holds slices into dummy elements and reduces over them.
 * make_dummy_indexed_var keeps scalar parts as they are and replaces each slice with a new element
 * over its range. reduce then subscripts the variable with the result and wraps it in one
 * reduction indexed by those elements.
 */
#include "model/expression/operand/dummy_indexed_var.hpp"

#include "model/error.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"
#include "model/text/message_text.hpp"

namespace vn {

Expression make_dummy_element(const DecisionVar& variable, size_t k, Expression start,
                              Expression stop) {
  const std::string position = std::to_string(k);
  return make_element("__dummy_" + variable.name + "_" + position,
                      make_range(std::move(start), std::move(stop)),
                      OptText("\\ast_{" + position + "}"),
                      OptText("dummy index at " + position + " for " + variable.name));
}

DummyIndexedVar make_dummy_indexed_var(const Expression& variable,
                                       const std::vector<IndexPart>& parts) {
  const DecisionVar& var = variable.as<DecisionVar>();
  const auto position = [&](size_t k) {
    return std::to_string(k) + "-th subscript of the " + row_of(var.kind).class_name + " named '" +
           var.name + "'";
  };
  DummyIndexedVar result{variable, {}, {}};
  for (size_t k = 0; k < parts.size(); ++k) {
    const Slice* slice = std::get_if<Slice>(&parts[k]);
    if (!slice) {
      result.subscripts.push_back(std::get<Expression>(parts[k]));
      continue;
    }
    // A missing stop falls back to the variable's length on axis k, so k must be one of its axes:
    // with two axes, `x[:, :, :]` fails at k = 2.
    if (!slice->stop && k >= var.shape.size()) {
      modeling_error("the " + position(k) +
                     " is a slice without a stop, but the variable has no axis " +
                     std::to_string(k) + " to take it from");
    }
    if (slice->step) {
      modeling_error("The " + position(k) + " uses a slice with a step `" +
                     subscript_text(*slice->step) +
                     "`. However, the slice with a step is not supported.");
    }
    // A missing start defaults to integer 0, so `x[:3]` ranges over [0, 3).
    Expression start = slice->start ? *slice->start : number_lit(Number(int64_t{0}));
    Expression dummy =
        make_dummy_element(var, k, std::move(start), slice->stop ? *slice->stop : var.shape[k]);
    // The same element goes into both lists: it indexes the variable as a subscript, and it
    // becomes a reduction index in reduce.
    result.dummy_indices.push_back(dummy);
    result.subscripts.push_back(dummy);
  }
  // Runs on the complete list, so an empty index or a subscript holding a decision variable fails
  // here.
  check_subscript_list(result.subscripts);
  return result;
}

Expression reduce(const DummyIndexedVar& var, ReductionKind kind) {
  // The variable must have axes, and the subscript must leave none free, so that the reduced
  // operand is a scalar.
  if (ndim(var.variable) == 0) raise_not_subscriptable(var.variable);
  Expression subscript = make_subscript(var.variable, var.subscripts);
  if (ndim(subscript) != 0) raise_not_scalar(subscript);
  std::vector<ReductionIndex> indices;
  for (const Expression& dummy : var.dummy_indices) indices.push_back({dummy, Condition()});
  return make_reduction(kind, indices, std::move(subscript));
}

}  // namespace vn
