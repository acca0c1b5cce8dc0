/*
 * Evaluates expressions for a block of samples, rows first_ to first_ + count_ - 1, as lanes: a
 * lane holds one constant or count_ numbers, one per sample. scalar dispatches each node to its on
 * handler. Reductions push element values onto bound_, which value_of searches innermost first,
 * and pop each value after its term. Decision variables are read from the samples through a
 * per-variable block, holding the shape and, where small enough, transposed columns, which stays
 * valid until move_to changes the rows. Lanes no longer needed give their buffers to spare_ for
 * varying to reuse. Indices and conditions must come out constant.
 */
#include "evaluate/evaluator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/error.hpp"
#include "model/expression/visit.hpp"
#include "print/message_text.hpp"
#include "sample_set/float_text.hpp"

namespace vn {

std::string entry_text(const std::string& name, const std::vector<int64_t>& indices) {
  std::string text = name + "[";
  for (size_t k = 0; k < indices.size(); ++k) {
    text += (k > 0 ? ", " : "") + std::to_string(indices[k]);
  }
  return text + "]";
}

std::string shape_text(const std::vector<uint64_t>& shape) {
  std::string text = "(";
  for (size_t k = 0; k < shape.size(); ++k) text += (k > 0 ? ", " : "") + std::to_string(shape[k]);
  return text + (shape.size() == 1 ? ",)" : ")");
}

namespace {

// Python's modulo: the result takes the sign of the divisor, as % does on the data's side.
double floor_mod(double a, double b) {
  const double r = std::fmod(a, b);
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

double unary(UnaryKind kind, double v) {
  switch (kind) {
    case UnaryKind::Abs:
      return std::fabs(v);
    case UnaryKind::Ceil:
      return std::ceil(v);
    case UnaryKind::Floor:
      return std::floor(v);
    case UnaryKind::Ln:
      return std::log(v);
    case UnaryKind::Log10:
      return std::log10(v);
    case UnaryKind::Log2:
      return std::log2(v);
  }
  return v;
}

double binary(BinaryKind kind, double a, double b) {
  switch (kind) {
    case BinaryKind::Pow:
      return std::pow(a, b);
    case BinaryKind::Mod:
      return floor_mod(a, b);
  }
  return a;
}

// fmin and fmax return the other operand when one is NaN.
double commutative(CommutativeKind kind, double a, double b) {
  switch (kind) {
    case CommutativeKind::Add:
      return a + b;
    case CommutativeKind::Mul:
      return a * b;
    case CommutativeKind::Min:
      return std::fmin(a, b);
    case CommutativeKind::Max:
      return std::fmax(a, b);
  }
  return a;
}

bool compare(ComparisonKind kind, double a, double b) {
  switch (kind) {
    case ComparisonKind::Equal:
      return a == b;
    case ComparisonKind::NotEqual:
      return a != b;
    case ComparisonKind::LessThan:
      return a < b;
    case ComparisonKind::LessThanEqual:
      return a <= b;
    case ComparisonKind::GreaterThan:
      return a > b;
    case ComparisonKind::GreaterThanEqual:
      return a >= b;
  }
  return false;
}

// Raises ValueError; being noreturn, it can end a branch.
[[noreturn]] void data_error(const std::string& message) { fail(ErrorKind::Value, message); }

// The most numbers of one variable transposed for a block (8 MiB); larger variables are read
// where they lie.
constexpr uint64_t kNoTranspose = uint64_t{1} << 20;

}  // namespace

Evaluator::Evaluator(const InstanceData& data, const SampleData& samples, size_t first,
                     size_t count, void (*poll)())
    : data_(data), samples_(samples), first_(first), count_(count), poll_(poll) {}

// ---- lanes

Lane Evaluator::varying() {
  // A reused buffer keeps its old numbers after resize, so every caller must write all count_
  // values.
  Lane lane;
  lane.varying = true;
  if (!spare_.empty()) {
    lane.values = std::move(spare_.back());
    spare_.pop_back();
  }
  lane.values.resize(count_);
  return lane;
}

void Evaluator::recycle(Lane& lane) {
  // Only varying lanes hold a buffer worth keeping; the lane is then reset so it no longer refers
  // to the moved-from vector.
  if (lane.varying) spare_.push_back(std::move(lane.values));
  lane = Lane{};
}

namespace {

// into = f(into, other), element by element; other's buffer is taken over where that saves one.
template <class F>
void combine(Lane& into, Lane& other, F f) {
  // Constant with constant costs one call, and a constant `other` is applied across into's values.
  if (!other.varying) {
    if (!into.varying) {
      into.constant = f(into.constant, other.constant);
      return;
    }
    const double c = other.constant;
    for (double& v : into.values) v = f(v, c);
    return;
  }
  // A constant `into` is computed in other's buffer with the constant still the left operand, so 2
  // ** x stays 2 ** x. The lanes then swap, so `into` holds the result and `other` the constant.
  if (!into.varying) {
    const double c = into.constant;
    for (double& v : other.values) v = f(c, v);
    std::swap(into, other);
    return;
  }
  double* out = into.values.data();
  const double* in = other.values.data();
  // Both lanes are varying here and are combined sample by sample.
  for (size_t s = 0; s < into.values.size(); ++s) out[s] = f(out[s], in[s]);
}

template <class F>
void map(Lane& lane, F f) {
  if (!lane.varying) {
    lane.constant = f(lane.constant);
    return;
  }
  for (double& v : lane.values) v = f(v);
}

Lane constant(double v) { return Lane{false, v, {}}; }

}  // namespace

// ---- data

const InstanceArray& Evaluator::data_of(const Placeholder& p) {
  // Checks the dimension count the model expects before any read uses the array.
  auto found = data_.find(p.name);
  if (found == data_.end()) data_error("no data is given for the placeholder " + p.name);
  if (found->second.ndim != p.ndim) {
    data_error("the data of the placeholder " + p.name + " has " +
               std::to_string(found->second.ndim) + " dimensions, the model gives it " +
               std::to_string(p.ndim));
  }
  return found->second;
}

const ElementValue& Evaluator::value_of(const Element& element) {
  // Searching from the newest binding lets an inner sum over i hide an outer one over i. The
  // address test is the quick match when the bound node itself is read; the name test matches any
  // other node of that name.
  for (auto binding = bound_.rbegin(); binding != bound_.rend(); ++binding) {
    if (binding->name == &element.name || *binding->name == element.name) return binding->value;
  }
  modeling_error("the element " + element.name +
                 " is used outside every sum, product and forall that gives it values");
}

// Keeps the name's address, so the element must outlive its binding; reduce pops the binding with
// unbind after each value.
void Evaluator::bind(const Element& element, ElementValue value) {
  bound_.push_back({&element.name, value});
}

int64_t Evaluator::index(const Expression& e) {
  Lane lane = scalar(e);
  if (lane.varying) modeling_error("an index depends on a decision variable");
  const double v = lane.constant;
  // NaN fails the whole-number test. The 9e15 limit lies below 2^53, so every accepted value is an
  // exact integer and the cast is exact: 3.0 gives 3, and 2.5 is rejected.
  if (!(v == std::floor(v)) || std::fabs(v) > 9.0e15) not_whole(v);
  return static_cast<int64_t>(v);
}

void Evaluator::not_whole(double index) {
  data_error("an index or range end is " + float_text(index, FloatStyle::Python) +
             ", not a whole number");
}

namespace {

const std::string& name_of(const Expression& variable) {
  if (const Placeholder* p = variable.get_if<Placeholder>()) return p->name;
  if (const Element* element = variable.get_if<Element>()) return element->name;
  modeling_error("only placeholders and elements are read as instance data");
}

}  // namespace

// Narrows a view by one axis per subscript: for a of shape (3, 4), a[1, 2] takes row 1 of four
// numbers, then its number 2.
ArrayView Evaluator::array(const Expression& e) {
  DepthGuard guard;
  if (const Placeholder* p = e.get_if<Placeholder>()) return whole(data_of(*p));
  if (const Element* element = e.get_if<Element>()) {
    const ElementValue& value = value_of(*element);
    if (const ArrayView* row = std::get_if<ArrayView>(&value)) return *row;
    stands_for_a_number(*element);
  }
  if (const Subscript* s = e.get_if<Subscript>()) {
    ArrayView view = array(s->variable);
    for (size_t k = 0; k < s->subscripts.size(); ++k) {
      const int64_t i = index(s->subscripts[k]);
      // A zero-dimensional view means more subscripts than the data has axes; a negative or too
      // large index is outside its axis.
      if (view.ndim() == 0 || i < 0 || static_cast<uint64_t>(i) >= view.size()) {
        outside_data(*s, k, view);
      }
      view = view.row(static_cast<uint64_t>(i));
    }
    return view;
  }
  modeling_error("an array is expected here");
}

void Evaluator::stands_for_a_number(const Element& element) {
  data_error("the element " + element.name + " stands for a number, not an array");
}

void Evaluator::outside_data(const Subscript& s, size_t k, const ArrayView& view) {
  const std::string& name = name_of(s.variable);
  // Indices are read from data alone, so they are read again for the message.
  std::vector<int64_t> indices;
  // The indices up to and including the failing one are shown.
  for (size_t m = 0; m <= k; ++m) indices.push_back(index(s.subscripts[m]));
  if (view.ndim() == 0) {
    data_error(entry_text(name, indices) + " has more subscripts than " + name +
               " has dimensions in the data");
  }
  data_error(entry_text(name, indices) + " is outside the data of " + name + ": axis " +
             std::to_string(k) + " has length " + std::to_string(view.size()) + " there");
}

void Evaluator::outside_shape(const Subscript& s, const DecisionVar& variable,
                              const std::vector<uint64_t>& shape) {
  std::vector<int64_t> indices;
  for (const Expression& e : s.subscripts) indices.push_back(index(e));
  data_error(entry_text(variable.name, indices) +
             " is outside the shape of the decision variable " + variable.name + ", " +
             shape_text(shape) + " with this data");
}

void Evaluator::not_a_scalar(const DecisionVar& variable) {
  modeling_error(variable.name + " is not a scalar");
}

void Evaluator::move_to(size_t first, size_t count) {
  first_ = first;
  count_ = count;
  // Blocks keep their shapes, which depend on data alone, but must be transposed again for the new
  // rows.
  for (auto& [variable, block] : variables_) block.transposed = false;
}

Evaluator::VariableBlock& Evaluator::block_of(const DecisionVar& variable) {
  // Shapes are computed once per DecisionVar node, keyed by its address, from the data through
  // index.
  auto found = variables_.find(&variable);
  if (found == variables_.end()) {
    VariableBlock block;
    for (const Expression& axis : variable.shape) {
      const int64_t length = index(axis);
      if (length < 0) {
        data_error("the decision variable " + variable.name + " has a negative length " +
                   std::to_string(length) + " at axis " + std::to_string(block.shape.size()));
      }
      block.shape.push_back(static_cast<uint64_t>(length));
    }
    found = variables_.emplace(&variable, std::move(block)).first;
  }
  VariableBlock& block = found->second;
  // With no samples (count_ 0) only the shape is needed, so the samples are never looked up.
  if (count_ == 0 || block.transposed) return block;
  if (!block.samples) {
    auto samples = samples_.find(variable.name);
    if (samples == samples_.end()) {
      data_error("the solutions hold no values of the decision variable " + variable.name);
    }
    block.samples = &samples->second;
  }
  uint64_t entries = 1;
  for (uint64_t length : block.shape) {
    // The product is capped at kNoTranspose so it cannot overflow, and any zero length makes 0
    // entries: shape (1000, 2000) gives min(2000000, 1048576).
    entries = length == 0 ? 0 : std::min(entries * length, kNoTranspose);
  }
  block.columns.clear();
  // Transposes only while entries stays under kNoTranspose / count_. With 64 samples that allows
  // up to 16383 entries, so a (100, 100) variable is transposed, while larger ones are read row by
  // row in gather.
  if (entries < kNoTranspose / count_) {
    block.columns.resize(entries * stride());
    double* columns = block.columns.data();
    for (size_t s = 0; s < count_; ++s) {
      const double* row = block.samples->row(first_ + s);
      // Entry k of every sample lies in one run starting at k * stride(), which gather copies at
      // once.
      for (uint64_t k = 0; k < entries; ++k) columns[k * stride() + s] = row[k];
    }
  }
  block.transposed = true;
  return block;
}

const std::vector<uint64_t>& Evaluator::shape_of(const DecisionVar& variable) {
  return block_of(variable).shape;
}

// ---- expressions

Lane Evaluator::gather(const DecisionVar& variable, uint64_t flat) {
  Lane lane = varying();
  // With no samples the lane stays empty and no block is read.
  if (count_ == 0) return lane;
  const VariableBlock& block = block_of(variable);
  double* out = lane.values.data();
  if (!block.columns.empty()) {
    std::copy_n(block.columns.data() + flat * stride(), count_, out);
    return lane;
  }
  // Untransposed variables are read from each sample's row at the flat position.
  for (size_t s = 0; s < count_; ++s) out[s] = block.samples->row(first_ + s)[flat];
  return lane;
}

Lane Evaluator::on(const NumberLit& literal) { return constant(literal.value.as_double()); }

Lane Evaluator::on(const Placeholder& p) {
  const Expression placeholder = expression_of(p);
  return number_at(array(placeholder), placeholder);
}

Lane Evaluator::on(const Element& element) {
  const ElementValue& value = value_of(element);
  if (const double* number = std::get_if<double>(&value)) return constant(*number);
  return number_at(std::get<ArrayView>(value), expression_of(element));
}

Lane Evaluator::on(const DecisionVar& variable) {
  // A bare variable must have an empty shape; its one entry is at position 0.
  if (!shape_of(variable).empty()) not_a_scalar(variable);
  return gather(variable, 0);
}

Lane Evaluator::on(const Subscript& subscript) {
  const DecisionVar* variable = subscript.variable.get_if<DecisionVar>();
  if (!variable) {
    // A subscript of data reads a number from the instance arrays.
    const Expression read = expression_of(subscript);
    return number_at(array(read), read);
  }
  const std::vector<uint64_t>& shape = shape_of(*variable);
  // Every axis needs a subscript; fewer or more leave no single entry.
  if (subscript.subscripts.size() != shape.size()) not_a_scalar(*variable);
  uint64_t flat = 0;
  for (size_t k = 0; k < shape.size(); ++k) {
    const int64_t i = index(subscript.subscripts[k]);
    if (i < 0 || static_cast<uint64_t>(i) >= shape[k]) outside_shape(subscript, *variable, shape);
    // Row-major position: for shape (3, 4), x[2, 1] gives 2, then 2 × 4 + 1 = 9.
    flat = flat * shape[k] + static_cast<uint64_t>(i);
  }
  return gather(*variable, flat);
}

Lane Evaluator::on(const ArrayLength& length) {
  // len_at(1) of a 2-by-5 array steps into row 0 and returns 5; an empty outer axis gives 0
  // without reading further.
  ArrayView view = array(length.array);
  // An axis below the first is read from the first row: the data check makes sure the rows
  // agree wherever the model reads an axis of a whole array.
  for (uint64_t a = 0; a <= length.axis; ++a) {
    // The view has run out of axes before reaching the one asked for.
    if (view.ndim() == 0) data_error("an array of the data has fewer dimensions than the model's");
    if (a == length.axis) break;
    if (view.size() == 0) return constant(0);
    view = view.row(0);
  }
  return constant(static_cast<double>(view.size()));
}

Lane Evaluator::on(const UnaryOp& op) {
  Lane lane = scalar(op.operand);
  map(lane, [kind = op.kind](double v) { return unary(kind, v); });
  return lane;
}

Lane Evaluator::on(const BinaryOp& op) {
  Lane left = scalar(op.left);
  Lane right = scalar(op.right);
  // The left lane carries the result; after a swap in combine, right holds only a constant and
  // recycle keeps nothing of it.
  combine(left, right, [kind = op.kind](double a, double b) { return binary(kind, a, b); });
  recycle(right);
  return left;
}

Lane Evaluator::on(const CommutativeOp& op) {
  // The first term's lane becomes the result, so no identity value is needed.
  Lane result;
  bool first = true;
  for (const Expression& term : op.terms()) {
    Lane lane = scalar(term);
    if (first) {
      result = std::move(lane);
      first = false;
      continue;
    }
    // The common kinds get their own loops: a call through the kind per number would cost
    // more than the arithmetic.
    switch (op.kind) {
      case CommutativeKind::Add:
        combine(result, lane, [](double a, double b) { return a + b; });
        break;
      case CommutativeKind::Mul:
        combine(result, lane, [](double a, double b) { return a * b; });
        break;
      case CommutativeKind::Min:
      case CommutativeKind::Max:
        combine(result, lane,
                [kind = op.kind](double a, double b) { return commutative(kind, a, b); });
        break;
    }
    // Returns the term's buffer to the spares, unless combine swapped it into result.
    recycle(lane);
  }
  return result;
}

Lane Evaluator::on(const ReductionOp& op) { return reduce(op); }

void Evaluator::no_rows(const Element& element) {
  data_error("the element " + element.name + " runs over a number of the data, not an array");
}

// The expression is rendered for the message only: rendering every subscript read would cost
// nested subscripts a[a[...]] time in the square of their depth.
Lane Evaluator::number_at(const ArrayView& view, const Expression& read) {
  if (view.ndim() != 0) {
    data_error(subscript_text(read) + " is an array where the model expects a number");
  }
  return constant(view.number());
}

Lane Evaluator::reduce(const ReductionOp& op) {
  const bool sum = op.kind == ReductionKind::Sum;
  // Starts from the identity, 0 for a sum and 1 for a product, which is also the result when no
  // value passes.
  Lane result = constant(sum ? 0.0 : 1.0);
  const Element& element = op.index.as<Element>();
  for_each_value(element, [&](uint64_t, const ElementValue& value) {
    bind(element, value);
    // Values whose condition fails add nothing: over 0, 1, 2 with condition i != 1, a sum of i
    // gives 0 + 2 = 2.
    if (!op.condition || holds(op.condition)) {
      Lane term = scalar(op.operand);
      if (sum) {
        combine(result, term, [](double a, double b) { return a + b; });
      } else {
        combine(result, term, [](double a, double b) { return a * b; });
      }
      recycle(term);
    }
    // Popping after every value keeps bound_ at the depth it had before the reduction.
    unbind();
  });
  return result;
}

Lane Evaluator::scalar(const Expression& e) {
  DepthGuard guard;
  return visit(e, [this](const auto& record) { return on(record); });
}

bool Evaluator::holds(const Condition& c) {
  DepthGuard guard;
  return visit(c, Overloaded{
                      [&](const ComparisonOp& op) {
                        Lane left = scalar(op.left);
                        Lane right = scalar(op.right);
                        // Both sides must be constant; the comparison is made once, on their
                        // constants.
                        if (left.varying || right.varying) {
                          modeling_error("a condition depends on a decision variable");
                        }
                        return compare(op.kind, left.constant, right.constant);
                      },
                      [&](const LogicalOp& op) {
                        // And starts true, Or and Xor start false. Every term is evaluated, with
                        // no short cut, so an error in a later term is still raised.
                        bool result = op.kind == LogicalKind::And;
                        for (const Condition& term : op.terms) {
                          const bool t = holds(term);
                          switch (op.kind) {
                            case LogicalKind::And:
                              result = result && t;
                              break;
                            case LogicalKind::Or:
                              result = result || t;
                              break;
                            case LogicalKind::Xor:
                              // Xor holds for an odd number of true terms: three true terms give
                              // true, false, true in turn.
                              result = result != t;
                              break;
                          }
                        }
                        return result;
                      },
                  });
}

}  // namespace vn
