#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "evaluate/instance_data.hpp"
#include "model/expression/expression.hpp"

namespace vn {

// One decision variable's values in every sample: sample s holds row(s), its elements in
// row-major order, of the given shape. Samples that lie in one array (a dict's) are found from
// its start, those of a Record each by its own pointer.
struct VariableSamples {
  std::vector<uint64_t> shape;
  size_t count = 0;
  const double* start = nullptr;
  size_t stride = 0;
  std::vector<const double*> rows;  // when not in one array
  const double* row(size_t s) const { return rows.empty() ? start + s * stride : rows[s]; }
};
using SampleData = std::map<std::string, VariableSamples>;

// A scalar in every sample of a block: one number for all (what instance data and literals
// give), or one number per sample (what decision variables give).
struct Lane {
  bool varying = false;
  double constant = 0;
  std::vector<double> values;  // one per sample when varying
};

// What an element stands for while it is bound: a number, or a row of an array.
using ElementValue = std::variant<double, ArrayView>;

// Evaluates expressions on instance data for a block of consecutive samples, all at once: each
// node is visited once per block, not once per sample, so the walk costs little beside the
// arithmetic on whole lanes. Elements take values as sums, products and foralls bind them.
// Everything not a decision variable is read from the data alone; indices, ranges and
// conditions must be such, which the model's own rules guarantee.
class Evaluator {
 public:
  // `poll` is called now and then during long walks, so that the caller can stop them (it
  // throws to do so).
  Evaluator(const InstanceData& data, const SampleData& samples, size_t first, size_t count,
            void (*poll)());

  Lane scalar(const Expression& e);
  ArrayView array(const Expression& e);
  // An index: a whole number read from the data.
  int64_t index(const Expression& e);
  bool holds(const Condition& c);

  // Calls f(position, value) for each value an element runs over, in order.
  template <class F>
  void for_each_value(const Element& element, F&& f);
  void bind(const Element& element, ElementValue value);
  void unbind() { bound_.pop_back(); }

  // The shape of a decision variable, from the data.
  const std::vector<uint64_t>& shape_of(const DecisionVar& variable);

  size_t count() const { return count_; }
  // Moves on to another block of samples, keeping what the data alone gave and every buffer.
  void move_to(size_t first, size_t count);

 private:
  struct Binding {
    const std::string* name;
    ElementValue value;
  };
  // One per expression kind: visit does not compile without all of them.
  Lane on(const NumberLit& literal);
  Lane on(const Placeholder& p);
  Lane on(const Element& element);
  Lane on(const DecisionVar& variable);
  Lane on(const Subscript& subscript);
  Lane on(const ArrayLength& length);
  Lane on(const UnaryOp& op);
  Lane on(const BinaryOp& op);
  Lane on(const CommutativeOp& op);
  Lane on(const ReductionOp& op);
  // The number `read` gives, which must be one and not an array.
  Lane number_at(const ArrayView& view, const Expression& read);
  [[noreturn]] static void no_rows(const Element& element);
  // Errors met on the way down a tree, each raised by a function of its own, so that the
  // recursion through array(), index() and on(Subscript) keeps small frames: a deep tree takes
  // less of the stack.
  [[noreturn, gnu::noinline]] static void not_whole(double index);
  [[noreturn, gnu::noinline]] static void stands_for_a_number(const Element& element);
  [[noreturn, gnu::noinline]] static void not_a_scalar(const DecisionVar& variable);
  [[noreturn, gnu::noinline]] void outside_data(const Subscript& s, size_t k,
                                                const ArrayView& view);
  [[noreturn, gnu::noinline]] void outside_shape(const Subscript& s, const DecisionVar& variable,
                                                 const std::vector<uint64_t>& shape);
  Lane gather(const DecisionVar& variable, uint64_t flat);
  Lane reduce(const ReductionOp& op);
  const InstanceArray& data_of(const Placeholder& p);
  const ElementValue& value_of(const Element& element);

  Lane varying();
  void recycle(Lane& lane);

  void tick() {
    if (++ticks_ % (size_t{1} << 16) == 0) poll_();
  }

  const InstanceData& data_;
  const SampleData& samples_;
  size_t first_;
  size_t count_;
  std::vector<Binding> bound_;
  // What a block needs of each decision variable, found once: its shape, its samples and, for
  // variables small enough, the block's values transposed, one contiguous run per entry, so
  // that reading an entry for the whole block reads consecutive numbers.
  struct VariableBlock {
    std::vector<uint64_t> shape;
    const VariableSamples* samples = nullptr;
    std::vector<double> columns;
    bool transposed = false;  // for the current block
  };
  VariableBlock& block_of(const DecisionVar& variable);
  // The distance between two entries' runs: a cache line more than a block, as runs a power of
  // two apart would all fall into the same few cache sets.
  size_t stride() const { return count_ + 8; }
  std::unordered_map<const DecisionVar*, VariableBlock> variables_;
  std::vector<std::vector<double>> spare_;  // lanes given back, reused to spare allocations
  void (*poll_)();
  size_t ticks_ = 0;
};

template <class F>
void Evaluator::for_each_value(const Element& element, F&& f) {
  if (const Range* range = std::get_if<Range>(&element.belong_to)) {
    const int64_t start = index(range->start);
    const int64_t end = index(range->end);
    for (int64_t v = start; v < end; ++v) {
      tick();
      f(static_cast<uint64_t>(v - start), ElementValue(static_cast<double>(v)));
    }
    return;
  }
  const ArrayView set = array(std::get<Expression>(element.belong_to));
  if (set.ndim() == 0) no_rows(element);
  for (uint64_t i = 0; i < set.size(); ++i) {
    tick();
    const ArrayView row = set.row(i);
    f(i, row.ndim() == 0 ? ElementValue(row.number()) : ElementValue(row));
  }
}

// "x[1, 2]": how an entry appears in messages.
std::string entry_text(const std::string& name, const std::vector<int64_t>& indices);
// "(3,)", "(2, 3)": how a shape appears in messages, as NumPy writes it.
std::string shape_text(const std::vector<uint64_t>& shape);

}  // namespace vn
