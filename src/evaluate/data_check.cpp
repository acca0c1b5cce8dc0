#include "evaluate/data_check.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "evaluate/entry_text.hpp"
#include "instance/instantiate.hpp"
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
  // One pass that vectorises finds whether anything is wrong; only then is it looked for.
  // NaN and the infinities have every exponent bit set; the bits are tested as integers, whose
  // or the compiler may reorder, where a sum of doubles would be one chain of additions.
  constexpr uint64_t kExponent = 0x7ff0000000000000;
  bool special = false;
  for (double v : array.values) special |= (std::bit_cast<uint64_t>(v) & kExponent) == kExponent;
  if (!special) return;
  for (uint64_t k = 0; k < array.values.size(); ++k) {
    const double v = array.values[k];
    if (std::isfinite(v) || (std::isinf(v) && !use.bound_of.empty())) continue;
    const std::string at =
        array.ndim == 0 ? "" : " at " + entry_text(name, coordinates_of(array, k));
    data_error(name, std::string("holds ") + (std::isnan(v) ? "NaN" : "an infinity") + at +
                         (std::isnan(v) ? "" : ", which only bounds may hold"));
  }
}

}  // namespace

void check_data_structure(const ProblemSymbols& symbols, const InstanceData& data) {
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
}

void check_instance_data(const Problem& problem, const ProblemSymbols& symbols,
                         const InstanceData& data, const ExpansionHooks& hooks) {
  check_data_structure(symbols, data);
  instantiate(lower(problem, symbols, data), hooks);
}

}  // namespace vn
