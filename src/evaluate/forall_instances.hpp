#pragma once

#include <cstdint>
#include <vector>

#include "evaluate/evaluator.hpp"
#include "model/constraint/forall.hpp"
#include "sample_set/evaluation.hpp"

namespace vn {

// The most forall index tuples of all constraints and penalty terms of a problem together.
inline constexpr uint64_t kMaxForallTuples = uint64_t{1} << 22;

// The index tuples of a forall list, in order, and the element values behind each, row-major.
// A tuple holds each element's value, or its position in its set when the value is not a
// whole number. A list without items has one tuple, of no index.
struct Instances {
  std::vector<ElementValue> values;
  IndexTable table;
  size_t size() const { return table.rows; }
};

// The tuples of a forall list with the data of `evaluator`; ValueError beyond `limit` tuples.
Instances instances_of(Evaluator& evaluator, const ForallList& forall, uint64_t limit);

// Calls f(r) for each tuple r, with the forall's elements bound to it.
template <class F>
void for_each_instance(Evaluator& evaluator, const ForallList& forall, const Instances& instances,
                       F&& f) {
  for (size_t r = 0; r < instances.size(); ++r) {
    for (size_t k = 0; k < forall.size(); ++k) {
      evaluator.bind(forall[k].element.as<Element>(), instances.values[r * forall.size() + k]);
    }
    f(r);
    for (size_t k = 0; k < forall.size(); ++k) evaluator.unbind();
  }
}

}  // namespace vn
