/*
 * Lists the index tuples of a forall list by a depth-first walk. Each item's element is bound in
 * turn to every value of its set and kept where its condition holds, and the walk moves on to the
 * next item. Each complete row is appended to the table.
 */
#include "evaluate/forall_instances.hpp"

#include <cmath>

#include "model/depth_guard.hpp"
#include "model/error.hpp"

namespace vn {

namespace {

int64_t table_entry(uint64_t position, const ElementValue& value) {
  if (const double* number = std::get_if<double>(&value)) {
    // A whole-number value within the bound is its own entry (3.0 gives 3). A fraction, a larger
    // number or an array row gives its position in the set (2.5 at position 1 gives 1).
    if (*number == std::floor(*number) && std::fabs(*number) < 9.0e15) {
      return static_cast<int64_t>(*number);
    }
  }
  return static_cast<int64_t>(position);
}

void enumerate(Evaluator& evaluator, const ForallList& forall, size_t k,
               std::vector<ElementValue>& values, std::vector<int64_t>& row, Instances& out,
               uint64_t limit) {
  DepthGuard guard;  // one level per item of the list
  if (k == forall.size()) {
    // The limit is checked before appending, so at most `limit` tuples are kept. An empty list
    // arrives here at once and yields one tuple with no columns.
    if (out.table.rows >= limit) {
      fail(ErrorKind::Value, "the forall holds more index tuples than an evaluation may hold (" +
                                 std::to_string(kMaxForallTuples) + " in all)");
    }
    out.values.insert(out.values.end(), values.begin(), values.end());
    out.table.data.insert(out.table.data.end(), row.begin(), row.end());
    ++out.table.rows;
    return;
  }
  const Element& element = forall[k].element.as<Element>();
  evaluator.for_each_value(element, [&](uint64_t position, const ElementValue& value) {
    evaluator.bind(element, value);
    // The condition is tested after binding because it may name the element. Unbind follows every
    // value, kept or not, which keeps the evaluator's binding stack balanced.
    if (!forall[k].condition || evaluator.holds(forall[k].condition)) {
      values.push_back(value);
      row.push_back(table_entry(position, value));
      enumerate(evaluator, forall, k + 1, values, row, out, limit);
      values.pop_back();
      row.pop_back();
    }
    evaluator.unbind();
  });
}

}  // namespace

Instances instances_of(Evaluator& evaluator, const ForallList& forall, uint64_t limit) {
  Instances out;
  out.table.columns = forall.size();
  std::vector<ElementValue> values;
  std::vector<int64_t> row;
  enumerate(evaluator, forall, 0, values, row, out, limit);
  return out;
}

}  // namespace vn
