#include "evaluate/data_check.hpp"

#include <algorithm>
#include <cmath>

#include "evaluate/problem_evaluation.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

[[noreturn]] void data_error(const std::string& placeholder, const std::string& what) {
  fail(ErrorKind::Value, "the data of the placeholder " + placeholder + " " + what);
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The coordinates of the k-th number of an array, for messages.
std::vector<int64_t> coordinates_of(const InstanceArray& array, uint64_t k) {
  std::vector<int64_t> coordinates(array.ndim);
  for (uint64_t level = array.ndim; level > 0; --level) {
    const std::vector<uint64_t>& offsets = array.offsets[level - 1];
    // The item of the level above that holds item k: offsets are sorted.
    const auto above = std::upper_bound(offsets.begin(), offsets.end(), k) - offsets.begin() - 1;
    coordinates[level - 1] = static_cast<int64_t>(k - offsets[static_cast<size_t>(above)]);
    k = static_cast<uint64_t>(above);
  }
  return coordinates;
}

void check_numbers(const std::string& name, const PlaceholderUse& use, const InstanceArray& array) {
  for (uint64_t k = 0; k < array.values.size(); ++k) {
    const double v = array.values[k];
    if (std::isfinite(v) || (std::isinf(v) && !use.bound_of.empty())) continue;
    const std::string at =
        array.ndim == 0 ? "" : " at " + entry_text(name, coordinates_of(array, k));
    data_error(name, std::string("holds ") + (std::isnan(v) ? "NaN" : "an infinity") + at +
                         (std::isnan(v) ? "" : ", which only bounds may hold"));
  }
}

// Whether the view is a rectangular array of the given shape.
bool has_shape(const ArrayView& view, std::span<const uint64_t> shape) {
  if (view.ndim() != shape.size()) return false;
  if (shape.empty()) return true;
  if (view.size() != shape[0]) return false;
  for (uint64_t i = 0; i < view.size(); ++i) {
    if (!has_shape(view.row(i), shape.subspan(1))) return false;
  }
  return true;
}

void check_bounds(Evaluator& evaluator, const DecisionVar& variable) {
  for (const auto& [bound, which] :
       {std::pair{&variable.lower_bound, "lower"}, std::pair{&variable.upper_bound, "upper"}}) {
    if (ndim(*bound) == 0) continue;
    const std::vector<uint64_t>& shape = evaluator.shape_of(variable);
    if (!has_shape(evaluator.array(*bound), shape)) {
      fail(ErrorKind::Value, std::string("the ") + which + " bound of the decision variable " +
                                 variable.name + " must have its shape " + shape_text(shape) +
                                 " with this data");
    }
  }
}

void no_poll() {}

}  // namespace

void check_instance_data(const Problem& problem, const ProblemSymbols& symbols,
                         const InstanceData& data, void (*poll)()) {
  std::vector<std::string> known;
  for (const auto& [name, use] : symbols.placeholders) known.push_back(name);
  for (const auto& [name, array] : data) {
    if (!symbols.placeholders.contains(name)) {
      fail(ErrorKind::Value,
           "the data names " + name + ", which is no placeholder of the problem" +
               (known.empty() ? "" : " (its placeholders: " + joined(known) + ")"));
    }
  }
  for (const auto& [name, use] : symbols.placeholders) {
    auto found = data.find(name);
    if (found == data.end()) {
      fail(ErrorKind::Value,
           "no data is given for the placeholder " + name + ", used in " + joined(use.used_in));
    }
    const InstanceArray& array = found->second;
    if (array.ndim != use.ndim) {
      data_error(name, "has " + std::to_string(array.ndim) + " dimensions, the problem gives it " +
                           std::to_string(use.ndim));
    }
    check_numbers(name, use, array);
    for (uint64_t axis : use.len_at) {
      if (axis > 0 && array.is_jagged_at(axis)) {
        data_error(name, "has rows of different lengths along axis " + std::to_string(axis) +
                             ", whose one length the problem reads with len_at(" +
                             std::to_string(axis) + ")");
      }
    }
  }
  Evaluator evaluator(data, {}, 0, 0, poll ? poll : &no_poll);
  for (const auto& [name, variable] : symbols.decision_variables) {
    check_bounds(evaluator, variable.as<DecisionVar>());
  }
  evaluate(problem, symbols, data, {}, 0, poll ? poll : &no_poll);
}

}  // namespace vn
