#include "model/expression/operand/subscript.hpp"

#include <algorithm>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/visit.hpp"
#include "model/text/message_text.hpp"

namespace vn {

void check_subscript_list(const std::vector<Expression>& subscripts) {
  if (subscripts.empty()) modeling_error("the number of subscripts is zero");
  for (const Expression& subscript : subscripts) {
    if (contains_decision_variable(subscript)) {
      modeling_error("a subscript contains a decision variable");
    }
  }
}

// A named operand is called by its name; anything else by its text.
std::string variable_text(const Expression& variable) {
  return visit(variable, [&](const auto& record) -> std::string {
    if constexpr (requires { record.name; }) {
      return record.name;
    } else {
      return subscript_text(variable);
    }
  });
}

std::string operand_text(const Expression& operand) {
  const auto named = [](const char* class_name, const std::string& name) {
    return std::string(class_name) + " { name: " + name + " }";
  };
  return visit(operand,
               Overloaded{
                   [&](const Placeholder& p) { return named("Placeholder", p.name); },
                   [&](const Element& e) { return named("Element", e.name); },
                   [&](const DecisionVar& v) { return named(row_of(v.kind).class_name, v.name); },
                   [&](const auto&) { return subscript_text(operand); },
               });
}

void raise_not_subscriptable(const Expression& scalar) {
  modeling_error("the scalar `" + operand_text(scalar) + "` is not subscriptable");
}

namespace {

// What to write instead of an array where a scalar is needed: one entry, with an index for each
// axis left, or a sum over one. `base` is the text up to the first index to add ("x[" or
// "x[i"); the example indices skip the names already there, so that an element i gets "i[j]".
std::string scalar_hint(std::string base, const std::vector<std::string>& taken, uint64_t missing) {
  std::vector<std::string> indices;
  for (char letter = 'i'; indices.size() < missing && letter <= 'z'; ++letter) {
    if (std::ranges::find(taken, std::string(1, letter)) == taken.end()) {
      indices.emplace_back(1, letter);
    }
  }
  for (size_t k = 0; k < indices.size(); ++k) {
    base += (k > 0 || base.back() != '[' ? ", " : "") + indices[k];
  }
  const std::string entry = base + "]";
  return "Use one entry, " + entry + ", with an element or a number for each axis, or sum " +
         "entries, as vn.sum(" + indices[0] + ", " + entry + ") sums over " + indices[0] + ".";
}

}  // namespace

void raise_not_scalar(const Expression& operand) {
  const uint64_t missing = ndim(operand);
  const std::string actually = std::to_string(missing);
  if (const Subscript* subscript = operand.get_if<Subscript>()) {
    const std::string text = operand_text(operand);
    std::vector<std::string> taken = {variable_text(subscript->variable)};
    for (const Expression& index : subscript->subscripts) taken.push_back(subscript_text(index));
    modeling_error("the dimensionality of the subscripted variable `" + text +
                       "` must be zero, but actually " + actually,
                   scalar_hint(text.substr(0, text.size() - 1), taken, missing));
  }
  const std::string name = variable_text(operand);
  modeling_error("the dimensionality of the " + operand_text(operand) +
                     " must be zero, but is actually " + actually,
                 scalar_hint(name + "[", {name}, missing));
}

Expression make_subscript(const Expression& variable, std::vector<Expression> subscripts) {
  const uint64_t d = ndim(variable);
  const uint64_t n = subscripts.size();
  if (n > d) {
    modeling_error("the number of subscripts (= " + std::to_string(n) +
                   ") is greater than the dimensionality of the variable `" +
                   variable_text(variable) + "` (= " + std::to_string(d) + ")");
  }
  if (const Subscript* inner = variable.get_if<Subscript>()) {
    std::vector<Expression> all = inner->subscripts.to_vector();
    all.insert(all.end(), subscripts.begin(), subscripts.end());
    check_subscript_list(all);
    return make_expression<Subscript>(inner->variable, std::move(all), d - n);
  }
  return make_expression<Subscript>(variable, std::move(subscripts), d - n);
}

Expression make_subscript(const Expression& variable, Expression subscript) {
  const uint64_t d = ndim(variable);
  if (d == 0 || variable.is<Subscript>()) {
    std::vector<Expression> subscripts = {std::move(subscript)};
    check_subscript_list(subscripts);
    return make_subscript(variable, std::move(subscripts));
  }
  if (contains_decision_variable(subscript)) {
    modeling_error("a subscript contains a decision variable");
  }
  return make_expression<Subscript>(variable, std::move(subscript), d - 1);
}

}  // namespace vn
