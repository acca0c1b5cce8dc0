/*
 * Expands a program's expressions over the rows of a frame into numbers, array views, condition
 * flags and batches. numbers, views and holds evaluate nodes free of decision variables for every
 * row at once, and refuse any that depend on one. expand builds the polynomial of a node that
 * does: it turns variable entries into linear terms and passes products, powers and functions to
 * multiply and apply. Reductions run their body over child frames from for_each_chunk or
 * for_each_sum_chunk and move each child row's result to its parent row. Element indices are
 * cached in the frame, and a running monomial count is checked against kMaxInstanceMonomials.
 */
#include "instance/expansion.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "evaluate/entry_text.hpp"
#include "model/depth_guard.hpp"
#include "model/error.hpp"
#include "sample_set/float_text.hpp"

namespace vn {

namespace {

// Errors in the data are raised as ErrorKind::Value through fail.
[[noreturn]] void data_error(const std::string& message) { fail(ErrorKind::Value, message); }

// A uniform value stays uniform, so f runs once instead of once per row.
template <class F>
Numbers mapped(Numbers numbers, F f) {
  if (numbers.is_uniform()) return Numbers::uniform(f(numbers.value()));
  for (double& v : numbers.values()) v = f(v);
  return numbers;
}

// a = f(a, b) at every row; a uniform a takes b's storage where b has one.
template <class F>
Numbers combined(Numbers a, Numbers b, F f) {
  if (a.is_uniform() && b.is_uniform()) return Numbers::uniform(f(a.value(), b.value()));
  if (!a.is_uniform()) {
    double* out = a.values().data();
    for (size_t r = 0; r < a.values().size(); ++r) out[r] = f(out[r], b[r]);
    return a;
  }
  const double left = a.value();
  for (double& v : b.values()) v = f(left, v);
  return b;
}

// A unary kind outside the switch falls back to Abs.
NodeFunction function_of_unary(UnaryKind kind) {
  switch (kind) {
    case UnaryKind::Abs:
      return NodeFunction::Abs;
    case UnaryKind::Ceil:
      return NodeFunction::Ceil;
    case UnaryKind::Floor:
      return NodeFunction::Floor;
    case UnaryKind::Ln:
      return NodeFunction::Ln;
    case UnaryKind::Log10:
      return NodeFunction::Log10;
    case UnaryKind::Log2:
      return NodeFunction::Log2;
  }
  return NodeFunction::Abs;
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

[[noreturn]] void not_whole(double v) {
  data_error("an index or range end is " + float_text(v, FloatStyle::Python) +
             ", not a whole number");
}

// Accepts v only where the conversion to int64 gives it back exactly and it lies within ±9e15,
// which is below 2^53, so every whole number there is exact in a double. Example: 2.5 converts to
// 2, which differs from 2.5, so not_whole raises.
int64_t whole(double v) {
  const auto i = static_cast<int64_t>(v);
  // One comparison for the usual index: a whole number well inside the range of int64.
  if (static_cast<double>(i) != v || i > int64_t{9000000000000000} ||
      i < -int64_t{9000000000000000}) {
    not_whole(v);
  }
  return i;
}

}  // namespace

Expansion::Expansion(const Program& program, const std::vector<InstanceVariable>& variables,
                     FunctionNodes& nodes, const ExpansionHooks& hooks)
    : program_(program), variables_(variables), nodes_(nodes), hooks_(hooks) {}

// Falls back to "an expression" where no text_of hook is set or the node has no source.
std::string Expansion::text_of(ProgramNodeId id) const {
  const Node* source = program_[id].source;
  return hooks_.text_of && source ? hooks_.text_of(source) : "an expression";
}

// The count adds up over every call on this Expansion, so the limit holds for all expanded
// expressions together, not for each batch.
void Expansion::count_monomials(const Batch& batch, const char* what) {
  monomials_ += batch.monomials();
  if (monomials_ > kMaxInstanceMonomials) {
    data_error(std::string(what) + " expands to more monomials than an instance may hold (" +
               std::to_string(kMaxInstanceMonomials) + " in all)");
  }
}

void Expansion::refuse(const ProgramBinding& binding, const char* what, uint64_t total) const {
  data_error(std::string(what) + " over " + program_.elements[binding.element] + " runs over " +
             std::to_string(total) + " index tuples, more than an instance may hold (" +
             std::to_string(kMaxInstanceRows) + ")");
}

// ---- numbers

Indices Expansion::whole_numbers(ProgramNodeId id, const Frame& frame) {
  // Tries, in order, an element's cached indices, the integer sum of cached indices and whole
  // numbers, then the element's own numbers or numbers() of the node; an element's result is
  // cached in the frame for its next use.
  const ProgramNode& node = program_[id];
  const bool element = node.op == Op::Element;
  if (element) {
    if (Indices cached = frame.cached_indices(node.id)) return cached;
  }
  if (Indices sum = whole_sum(node, frame)) return sum;
  Numbers computed;
  const Numbers* n_pointer = nullptr;
  if (element) {
    const ElementValues* values = frame.values_of(node.id);
    n_pointer = values ? std::get_if<Numbers>(values) : nullptr;
  }
  if (!n_pointer) {
    computed = numbers(id, frame);
    n_pointer = &computed;
  }
  const Numbers& n = *n_pointer;
  auto result = std::make_shared<Buffer<int64_t>>(frame.rows());
  int64_t* out = result->data();
  if (n.is_uniform()) {
    std::fill_n(out, frame.rows(), whole(n.value()));
  } else {
    // Converted in one pass that vectorises, checked in another; a row that is no whole
    // number is looked for only then, for the message.
    const double* in = n.values().data();
    const size_t rows = frame.rows();
    bool exact = true;
    for (size_t r = 0; r < rows; ++r) {
      const double v = in[r];
      // The clamp keeps the conversion in range for large values; a clamped value no longer equals
      // v, so exact turns false and the second pass raises.
      const double clamped = v < -9.0e15 ? -9.0e15 : (v > 9.0e15 ? 9.0e15 : v);
      out[r] = static_cast<int64_t>(clamped);
      exact &= static_cast<double>(out[r]) == v;
    }
    if (!exact) {
      // whole raises at the first row that is not a whole number, so this loop ends in an error.
      for (size_t r = 0; r < rows; ++r) whole(in[r]);
    }
  }
  if (element) frame.cache_indices(node.id, result);
  return result;
}

Indices Expansion::whole_sum(const ProgramNode& node, const Frame& frame) {
  // At most a few terms: each is below 9e15, so that their sum cannot overflow.
  if (node.op != Op::Commutative ||
      static_cast<CommutativeKind>(node.kind) != CommutativeKind::Add || node.child_count > 8) {
    return nullptr;
  }
  // Returns nullptr, leaving whole_numbers its slower path, unless every term is a whole number or
  // an element with cached indices and at least one is an element. Example: i + 1 with i cached as
  // [0, 4] gives [1, 5]; eight terms below 9e15 sum to under 7.2e16.
  int64_t constant = 0;
  std::vector<Indices> elements;
  for (uint32_t k = 0; k < node.child_count; ++k) {
    const ProgramNode& term = program_[program_.child(node, k)];
    if (term.op == Op::Number && term.value == std::floor(term.value) &&
        std::fabs(term.value) < 9.0e15) {
      constant += static_cast<int64_t>(term.value);
    } else if (Indices indices = term.op == Op::Element ? frame.cached_indices(term.id) : nullptr) {
      elements.push_back(std::move(indices));
    } else {
      return nullptr;
    }
  }
  if (elements.empty()) return nullptr;
  auto sum = std::make_shared<Buffer<int64_t>>(frame.rows());
  int64_t* out = sum->data();
  const int64_t* first = elements[0]->data();
  for (size_t r = 0; r < frame.rows(); ++r) out[r] = first[r] + constant;
  for (size_t e = 1; e < elements.size(); ++e) {
    const int64_t* more = elements[e]->data();
    for (size_t r = 0; r < frame.rows(); ++r) out[r] += more[r];
  }
  return sum;
}

Numbers Expansion::element_numbers(const ProgramNode& node, const Frame& frame) {
  const ElementValues* values = frame.values_of(node.id);
  if (!values) {
    modeling_error("the element " + program_.elements[node.id] +
                   " is used outside every sum, product and forall that gives it values");
  }
  if (const Numbers* numbers = std::get_if<Numbers>(values)) return *numbers;
  data_error(program_.elements[node.id] + " is an array where the model expects a number");
}

Numbers Expansion::numbers(ProgramNodeId id, const Frame& frame) {
  DepthGuard guard;
  const ProgramNode& node = program_[id];
  if (node.has_variable) modeling_error("an index depends on a decision variable");
  switch (node.op) {
    case Op::Number:
      return Numbers::uniform(node.value);
    case Op::Data: {
      const ProgramArray& array = program_.arrays[node.id];
      // Only a 0-dimensional array is a number, read from its single value.
      if (array.data->ndim != 0) {
        data_error(array.name + " is an array where the model expects a number");
      }
      return Numbers::uniform(array.data->values[0]);
    }
    case Op::Element:
      return element_numbers(node, frame);
    case Op::Entry:
      return as_numbers(entry_views(node, frame), node);
    case Op::Length: {
      const Views views = this->views(program_.child(node, 0), frame);
      Buffer<double> lengths(frame.rows());
      for (size_t r = 0; r < frame.rows(); ++r) {
        // An axis below the first is read from the first row: the data check makes sure the
        // rows agree wherever the model reads an axis of a whole array.
        uint64_t level = views.level;
        uint64_t item = views.item(r);
        const InstanceArray& array = *views.array;
        // Walks from the views' level to `axis`, each step moving to the first child of the
        // current item. Example: for [[1, 2, 3], [4]], offsets[0] = [0, 2] and offsets[1] = [0, 3,
        // 4]; axis 1 reads size 2 at level 0, steps to item 0 of level 1 and finds 3 - 0 = 3. An
        // empty axis has no first child, so the length is 0.
        for (uint64_t a = 0;; ++a) {
          if (level == array.ndim) {
            data_error("an array of the data has fewer dimensions than the model's");
          }
          const uint64_t size = array.offsets[level][item + 1] - array.offsets[level][item];
          if (a == node.axis) {
            lengths[r] = static_cast<double>(size);
            break;
          }
          if (size == 0) {
            lengths[r] = 0;
            break;
          }
          item = array.offsets[level][item];
          ++level;
        }
      }
      return Numbers::per_row(std::move(lengths));
    }
    case Op::Unary:
      return mapped(numbers(program_.child(node, 0), frame),
                    [f = function_of_unary(static_cast<UnaryKind>(node.kind))](double v) {
                      return apply_function(f, std::span<const double>(&v, 1));
                    });
    case Op::Binary: {
      Numbers left = numbers(program_.child(node, 0), frame);
      Numbers right = numbers(program_.child(node, 1), frame);
      // Any binary kind other than Pow is taken as Mod, computed with the sign of the divisor.
      if (static_cast<BinaryKind>(node.kind) == BinaryKind::Pow) {
        return combined(std::move(left), std::move(right),
                        [](double a, double b) { return std::pow(a, b); });
      }
      return combined(std::move(left), std::move(right), [](double a, double b) {
        return apply_function(NodeFunction::Mod, std::array{a, b});
      });
    }
    case Op::Commutative: {
      Numbers result = numbers(program_.child(node, 0), frame);
      for (uint32_t k = 1; k < node.child_count; ++k) {
        Numbers term = numbers(program_.child(node, k), frame);
        switch (static_cast<CommutativeKind>(node.kind)) {
          case CommutativeKind::Add:
            result = combined(std::move(result), std::move(term),
                              [](double a, double b) { return a + b; });
            break;
          case CommutativeKind::Mul:
            result = combined(std::move(result), std::move(term),
                              [](double a, double b) { return a * b; });
            break;
          case CommutativeKind::Min:
            result = combined(std::move(result), std::move(term),
                              [](double a, double b) { return std::fmin(a, b); });
            break;
          case CommutativeKind::Max:
            result = combined(std::move(result), std::move(term),
                              [](double a, double b) { return std::fmax(a, b); });
            break;
        }
        if (k % 4096 == 0) poll();
      }
      return result;
    }
    case Op::Reduction:
      return reduce_numbers(node, frame);
    case Op::Variable:
    case Op::Comparison:
    case Op::Logical:
      break;
  }
  modeling_error("a number is expected here");
}

// A Sum starts each parent row at 0 and adds; any other reduction kind starts at 1 and multiplies.
// Each child row's value goes to the parent row parent_rows names, so a parent with no child rows
// keeps 0 or 1.
Numbers Expansion::reduce_numbers(const ProgramNode& node, const Frame& frame) {
  const ProgramReduction& reduction = program_.reductions[node.id];
  const bool sum = static_cast<ReductionKind>(node.kind) == ReductionKind::Sum;
  Buffer<double> result(frame.rows(), sum ? 0.0 : 1.0);
  // Numbers need no memory beyond a chunk, so a sum of numbers has no limit but time.
  for_each_chunk(frame, reduction.binding, false, UINT64_MAX, "a sum", [&](const Frame& child) {
    const Numbers body = numbers(reduction.body, child);
    const Buffer<RowId>& parents = child.parent_rows();
    for (size_t r = 0; r < child.rows(); ++r) {
      if (sum) {
        result[parents[r]] += body[r];
      } else {
        result[parents[r]] *= body[r];
      }
    }
  });
  return Numbers::per_row(std::move(result));
}

// ---- arrays

Views Expansion::views(ProgramNodeId id, const Frame& frame) {
  DepthGuard guard;
  const ProgramNode& node = program_[id];
  switch (node.op) {
    case Op::Data:
      // A placeholder is one view of its array's root, level 0 and item 0, shared by every row.
      return Views{program_.arrays[node.id].data, 0, {0}};
    case Op::Element: {
      const ElementValues* values = frame.values_of(node.id);
      if (!values) {
        modeling_error("the element " + program_.elements[node.id] +
                       " is used outside every sum, product and forall that gives it values");
      }
      if (const Views* views = std::get_if<Views>(values)) return *views;
      data_error("the element " + program_.elements[node.id] +
                 " stands for a number, not an array");
    }
    case Op::Entry:
      return entry_views(node, frame);
    case Op::Number:  // none of these is an array
    case Op::Variable:
    case Op::Length:
    case Op::Unary:
    case Op::Binary:
    case Op::Commutative:
    case Op::Reduction:
    case Op::Comparison:
    case Op::Logical:
      break;
  }
  modeling_error("an array is expected here");
}

namespace {

// The name an entry of data is written with in messages: its placeholder's or element's.
const std::string& name_of_array(const Program& program, ProgramNodeId id) {
  const ProgramNode& node = program[id];
  if (node.op == Op::Data) return program.arrays[node.id].name;
  if (node.op == Op::Element) return program.elements[node.id];
  if (node.op == Op::Entry) return name_of_array(program, program.child(node, 0));
  modeling_error("only placeholders and elements are read as instance data");
}

}  // namespace

// Each subscript moves every row one level down: its item becomes the first child of the current
// item plus the index. Example: at level 0 of [[1, 2, 3], [4]], item 0 with index 1 is inside
// since 1 < 2, and becomes item 0 + 1 = 1 at level 1. A subscript past the array's dimensions has
// no offsets and fails at once.
Views Expansion::entry_views(const ProgramNode& node, const Frame& frame) {
  const ProgramNodeId base = program_.child(node, 0);
  Views views = this->views(base, frame);
  const uint32_t count = node.child_count - 1;
  std::vector<Indices> indices;
  indices.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    indices.push_back(whole_numbers(program_.child(node, k + 1), frame));
  }

  const InstanceArray& array = *views.array;
  Buffer<uint64_t> items(frame.rows());
  // A single item is shared by all rows; it is copied to each row so that the subscripts can move
  // rows apart. Otherwise there is one item per row already.
  if (views.items.size() == 1) {
    std::fill(items.begin(), items.end(), views.items[0]);
  } else {
    std::copy(views.items.begin(), views.items.end(), items.begin());
  }
  uint64_t level = views.level;
  for (uint32_t k = 0; k < count; ++k, ++level) {
    const uint64_t* offsets = level < array.ndim ? array.offsets[level].data() : nullptr;
    const int64_t* index = indices[k]->data();
    uint64_t* item = items.data();
    const size_t rows = frame.rows();
    // A negative index wraps above too; whether any row is outside is found in a pass that
    // vectorises, and the row to name is looked for only then.
    bool inside = offsets != nullptr;
    for (size_t r = 0; inside && r < rows; ++r) {
      const uint64_t first = offsets[item[r]];
      inside &= static_cast<uint64_t>(index[r]) < offsets[item[r] + 1] - first;
    }
    if (!inside) {
      for (size_t r = 0; r < rows; ++r) {
        const uint64_t size = offsets ? offsets[item[r] + 1] - offsets[item[r]] : 0;
        if (static_cast<uint64_t>(index[r]) < size) continue;
        const std::string& name = name_of_array(program_, base);
        std::vector<int64_t> written;
        for (uint32_t m = 0; m <= k; ++m) written.push_back((*indices[m])[r]);
        // offsets is null where this subscript goes past the data's dimensions; size was then
        // taken as 0, so the first row fails here.
        if (!offsets) {
          data_error(entry_text(name, written) + " has more subscripts than " + name +
                     " has dimensions in the data");
        }
        data_error(entry_text(name, written) + " is outside the data of " + name + ": axis " +
                   std::to_string(k) + " has length " + std::to_string(size) + " there");
      }
    }
    for (size_t r = 0; r < rows; ++r) item[r] = offsets[item[r]] + static_cast<uint64_t>(index[r]);
  }
  return Views{&array, level, std::move(items)};
}

// Views name numbers only once no axis is left. A single item gives a uniform value; otherwise
// each row reads its own.
Numbers Expansion::as_numbers(Views views, const ProgramNode& node) {
  if (views.ndim() != 0) {
    data_error(text_of(static_cast<ProgramNodeId>(&node - program_.nodes.data())) +
               " is an array where the model expects a number");
  }
  if (views.items.size() == 1) return Numbers::uniform(views.array->values[views.items[0]]);
  Buffer<double> values(views.items.size());
  const double* from = views.array->values.data();
  for (size_t r = 0; r < values.size(); ++r) values[r] = from[views.items[r]];
  return Numbers::per_row(std::move(values));
}

// ---- conditions

std::vector<uint8_t> Expansion::holds(ProgramNodeId id, const Frame& frame) {
  DepthGuard guard;
  const ProgramNode& node = program_[id];
  if (node.has_variable) modeling_error("a condition depends on a decision variable");
  std::vector<uint8_t> flags(frame.rows());
  if (node.op == Op::Comparison) {
    const Numbers left = numbers(program_.child(node, 0), frame);
    const Numbers right = numbers(program_.child(node, 1), frame);
    const auto kind = static_cast<ComparisonKind>(node.kind);
    for (size_t r = 0; r < flags.size(); ++r) flags[r] = compare(kind, left[r], right[r]);
    return flags;
  }
  const auto kind = static_cast<LogicalKind>(node.kind);
  // And starts every flag true, Or and Xor false, and each child then folds in; Xor of several
  // children holds where an odd number of them hold.
  std::fill(flags.begin(), flags.end(), kind == LogicalKind::And);
  for (uint32_t k = 0; k < node.child_count; ++k) {
    const std::vector<uint8_t> term = holds(program_.child(node, k), frame);
    for (size_t r = 0; r < flags.size(); ++r) {
      switch (kind) {
        case LogicalKind::And:
          flags[r] = flags[r] && term[r];
          break;
        case LogicalKind::Or:
          flags[r] = flags[r] || term[r];
          break;
        case LogicalKind::Xor:
          flags[r] = flags[r] != term[r];
          break;
      }
    }
  }
  return flags;
}

// ---- domains

Expansion::Domain Expansion::domain(const Frame& frame, const ProgramBinding& binding) {
  Domain d;
  d.counts.resize(frame.rows());
  // A range runs from start up to but not including end, so its count per row is end - start, or 0
  // where end is not above start (start 3, end 1 gives 0). An array domain counts the items under
  // each row's view.
  if (binding.domain.is_range) {
    d.range_start = *whole_numbers(binding.domain.start, frame);
    const Indices end = whole_numbers(binding.domain.end, frame);
    for (size_t r = 0; r < frame.rows(); ++r) {
      const int64_t e = (*end)[r];
      d.counts[r] = e > d.range_start[r] ? static_cast<uint64_t>(e - d.range_start[r]) : 0;
    }
    return d;
  }
  d.rows = views(binding.domain.array, frame);
  if (d.rows.ndim() == 0) {
    data_error("the element " + program_.elements[binding.element] +
               " runs over a number of the data, not an array");
  }
  for (size_t r = 0; r < frame.rows(); ++r) d.counts[r] = d.rows.size(r);
  return d;
}

// For each child row, given its parent row and its position within the parent's domain, gives the
// element's value there. A range sets `indices` to start + position and returns nothing. An array
// gives the position-th child of the parent's item: as views where axes remain below it, as
// numbers at the last axis.
std::optional<ElementValues> Expansion::values_in(const Domain& d, const ProgramBinding& binding,
                                                  const Buffer<RowId>& parent_rows,
                                                  const Buffer<uint64_t>& positions,
                                                  Indices& indices) {
  const size_t rows = parent_rows.size();
  if (binding.domain.is_range) {
    auto whole = std::make_shared<Buffer<int64_t>>(rows);
    for (size_t r = 0; r < rows; ++r) {
      (*whole)[r] = d.range_start[parent_rows[r]] + static_cast<int64_t>(positions[r]);
    }
    indices = std::move(whole);
    return std::nullopt;
  }
  const InstanceArray& array = *d.rows.array;
  const std::vector<uint64_t>& offsets = array.offsets[d.rows.level];
  Buffer<uint64_t> items(rows);
  for (size_t r = 0; r < rows; ++r) items[r] = offsets[d.rows.item(parent_rows[r])] + positions[r];
  if (d.rows.level + 1 < array.ndim) return Views{&array, d.rows.level + 1, std::move(items)};
  Buffer<double> values(rows);
  for (size_t r = 0; r < rows; ++r) values[r] = array.values[items[r]];
  return Numbers::per_row(std::move(values));
}

// ---- polynomials

Batch Expansion::expand(ProgramNodeId id, const Frame& frame) {
  DepthGuard guard;
  const ProgramNode& node = program_[id];
  // A node free of decision variables is its numbers, as the constant of each row.
  if (!node.has_variable) return Batch::of_numbers(frame.rows(), numbers(id, frame));
  switch (node.op) {
    case Op::Variable:
    case Op::Entry:
      return variable_entry(node, frame, std::nullopt);
    case Op::Unary:
      return function_of(function_of_unary(static_cast<UnaryKind>(node.kind)), node, frame);
    case Op::Binary:
      if (static_cast<BinaryKind>(node.kind) == BinaryKind::Pow) return power(node, frame);
      // Pow may expand (see power); the other binary kind stays a Mod node per row.
      return function_of(NodeFunction::Mod, node, frame);
    case Op::Commutative:
      switch (static_cast<CommutativeKind>(node.kind)) {
        case CommutativeKind::Add: {
          Batch sum = expand(program_.child(node, 0), frame);
          for (uint32_t k = 1; k < node.child_count; ++k) {
            add_into(sum, expand(program_.child(node, k), frame));
            if (k % 4096 == 0) poll();
          }
          return sum;
        }
        case CommutativeKind::Mul:
          return product(node, frame);
        case CommutativeKind::Min:
          return function_of(NodeFunction::Min, node, frame);
        case CommutativeKind::Max:
          return function_of(NodeFunction::Max, node, frame);
      }
      break;
    case Op::Reduction:
      return reduce(node, frame);
    case Op::Number:  // none of these is a polynomial in decision variables
    case Op::Data:
    case Op::Element:
    case Op::Length:
    case Op::Comparison:
    case Op::Logical:
      break;
  }
  modeling_error("a decision variable stands where the model expects a number of the data");
}

Batch Expansion::product(const ProgramNode& node, const Frame& frame) {
  // The usual term, numbers of the data times one entry of a variable (c[i] * x[i]), is made
  // in one pass with its coefficients; any other product multiplies its factors in turn.
  std::optional<Numbers> data;
  const ProgramNode* entry = nullptr;
  uint32_t entries = 0;
  for (uint32_t k = 0; k < node.child_count; ++k) {
    const ProgramNode& factor = program_[program_.child(node, k)];
    if (!factor.has_variable) continue;
    entry = &factor;
    ++entries;
  }
  // The one-pass path needs exactly one factor with a variable, and that factor a variable or an
  // entry of one; the other factors' numbers are multiplied into one coefficient per row. Example:
  // factors 2, c[i] and x[i] give coefficient 2·c[i] and one linear term per row. A product such
  // as x[i] * y[i] has its factors expanded and multiplied in turn.
  if (entries == 1 && (entry->op == Op::Entry || entry->op == Op::Variable)) {
    for (uint32_t k = 0; k < node.child_count; ++k) {
      const ProgramNodeId id = program_.child(node, k);
      if (program_[id].has_variable) continue;
      Numbers factor = numbers(id, frame);
      data = data ? combined(std::move(*data), std::move(factor),
                             [](double a, double b) { return a * b; })
                  : std::move(factor);
    }
    return variable_entry(*entry, frame, std::move(data));
  }
  Batch result = expand(program_.child(node, 0), frame);
  for (uint32_t k = 1; k < node.child_count; ++k) {
    result = multiply(std::move(result), expand(program_.child(node, k), frame), nodes_);
  }
  return result;
}

Batch Expansion::variable_entry(const ProgramNode& node, const Frame& frame,
                                std::optional<Numbers> coefficients) {
  // The variable, and the indices of x[i][j] as of x[i, j].
  std::vector<ProgramNodeId> index_nodes;
  const ProgramNode* base = &node;
  // Walking from the outer entry inward, each entry's subscripts go in front, so x[i][j], an entry
  // of the entry x[i], gives [i, j], as x[i, j] does.
  while (base->op == Op::Entry) {
    for (uint32_t k = base->child_count; k > 1; --k) {
      index_nodes.insert(index_nodes.begin(), program_.child(*base, k - 1));
    }
    base = &program_[program_.child(*base, 0)];
  }
  if (base->op != Op::Variable) {
    modeling_error("a decision variable stands where the model expects a number of the data");
  }
  const InstanceVariable& variable = variables_[base->id];
  // Every axis needs a subscript: an entry such as x[i] of a variable with two axes is refused.
  if (index_nodes.size() != variable.shape.size())
    modeling_error(variable.name + " is not a scalar");

  std::vector<Indices> indices;
  for (ProgramNodeId index : index_nodes) indices.push_back(whole_numbers(index, frame));
  const size_t rows = frame.rows();
  // The row-major position of each row's entry: its only index, or the indices combined. The
  // largest index of each axis, found on the way, tells whether to look for a row to name (a
  // negative index wraps above too).
  Buffer<uint64_t> combined;
  const int64_t* flat = indices.empty() ? nullptr : indices[0]->data();
  bool inside = true;
  for (size_t k = 0; k < indices.size(); ++k) {
    // Read as unsigned, a negative index is larger than any length, so the check on the largest
    // index catches it too.
    const auto* index = reinterpret_cast<const uint64_t*>(indices[k]->data());
    const uint64_t length = variable.shape[k];
    uint64_t largest = 0;
    if (indices.size() == 1) {
      for (size_t r = 0; r < rows; ++r) largest = std::max(largest, index[r]);
    } else if (k == 0) {
      combined.assign(index, index + rows);
      for (size_t r = 0; r < rows; ++r) largest = std::max(largest, index[r]);
    } else {
      for (size_t r = 0; r < rows; ++r) {
        // Row-major: for shape [3, 4] and indices (2, 1), the position is 2 * 4 + 1 = 9.
        combined[r] = combined[r] * length + index[r];
        largest = std::max(largest, index[r]);
      }
    }
    // An empty frame has no index to check.
    inside &= rows == 0 || largest < length;
  }
  if (indices.size() > 1) flat = reinterpret_cast<const int64_t*>(combined.data());
  // Runs only where some index is outside, to name the first such row in the error.
  for (size_t k = 0; !inside && k < indices.size(); ++k) {
    const int64_t* index = indices[k]->data();
    for (size_t r = 0; r < rows; ++r) {
      if (static_cast<uint64_t>(index[r]) >= variable.shape[k]) {
        std::vector<int64_t> written;
        for (const Indices& each : indices) written.push_back((*each)[r]);
        data_error(entry_text(variable.name, written) +
                   " is outside the shape of the decision variable " + variable.name + ", " +
                   shape_text(variable.shape) + " with this data");
      }
    }
  }
  Batch batch;
  batch.rows = rows;
  batch.linear_rows.resize(rows);
  batch.linear_factors.resize(rows);
  // With no coefficients every term gets 1 and a uniform one is repeated; a per-row one is moved
  // in, so its length must be the frame's rows.
  if (!coefficients) {
    batch.linear_coefficients.assign(rows, 1.0);
  } else if (coefficients->is_uniform()) {
    batch.linear_coefficients.assign(rows, coefficients->value());
  } else {
    batch.linear_coefficients = std::move(coefficients->values());
  }
  const auto first = static_cast<FactorId>(variable.first_column);
  RowId* row = batch.linear_rows.data();
  FactorId* factor = batch.linear_factors.data();
  for (size_t r = 0; r < rows; ++r) row[r] = static_cast<RowId>(r);
  // A variable of no axes has no indices, so every row's term is its first column.
  if (flat) {
    for (size_t r = 0; r < rows; ++r) factor[r] = first + static_cast<FactorId>(flat[r]);
  } else {
    std::fill_n(factor, rows, first);
  }
  return batch;
}

// Every argument is expanded in full before apply, which makes a node at each row where an
// argument has monomials.
Batch Expansion::function_of(NodeFunction function, const ProgramNode& node, const Frame& frame) {
  std::vector<Batch> arguments;
  for (uint32_t k = 0; k < node.child_count; ++k)
    arguments.push_back(expand(program_.child(node, k), frame));
  std::vector<const Batch*> pointers;
  for (const Batch& argument : arguments) pointers.push_back(&argument);
  return apply(function, pointers, nodes_);
}

Batch Expansion::power(const ProgramNode& node, const Frame& frame) {
  const ProgramNodeId exponent_id = program_.child(node, 1);
  if (!program_[exponent_id].has_variable) {
    const Numbers exponent = numbers(exponent_id, frame);
    // A whole exponent expands; any other stays a power.
    if (exponent.is_uniform() && exponent.value() >= 0 && exponent.value() <= 64 &&
        exponent.value() == std::floor(exponent.value())) {
      // A copy of the base is multiplied into a running result that starts at 1: an exponent of 0
      // gives the constant 1, and (x + 1)^2 goes 1, then x + 1, then x^2 + 2x + 1. A per-row
      // exponent, even a whole one, stays a Pow node.
      Batch base = expand(program_.child(node, 0), frame);
      Batch result = Batch::of_numbers(frame.rows(), Numbers::uniform(1));
      for (auto n = static_cast<unsigned>(exponent.value()); n > 0; --n) {
        Batch factor = base;
        result = multiply(std::move(result), std::move(factor), nodes_);
      }
      return result;
    }
  }
  return function_of(NodeFunction::Pow, node, frame);
}

Batch Expansion::reduce(const ProgramNode& node, const Frame& frame) {
  const ProgramReduction& reduction = program_.reductions[node.id];
  if (static_cast<ReductionKind>(node.kind) == ReductionKind::Prod)
    return product_over(reduction, frame);
  // The sum starts at 0 in each parent row. Each chunk's body counts toward the monomial limit
  // before its rows move to their parents through add_to_parents.
  Batch sum = Batch::of_numbers(frame.rows(), Numbers::uniform(0));
  for_each_sum_chunk(node, frame, [&](const Frame& child, uint64_t candidates) {
    Batch body = expand(reduction.body, child);
    count_monomials(body, "a sum");
    if (!sum.has_monomials() && reduction.binding.condition == kNoNode) {
      // Room for every index's terms at the first chunk's rate. A condition may keep any share
      // of the indices: a sum with one grows as it goes.
      const uint64_t expected = terms_at_rate(body.linear_factors.size(), child.rows(), candidates);
      sum.linear_rows.reserve(expected);
      sum.linear_factors.reserve(expected);
      sum.linear_coefficients.reserve(expected);
    }
    add_to_parents(sum, std::move(body), child.parent_rows());
  });
  return sum;
}

Batch Expansion::product_over(const ProgramReduction& reduction, const Frame& frame) {
  // Each row's factors are multiplied in order: the k-th factor of every row at once.
  Batch product = Batch::of_numbers(frame.rows(), Numbers::uniform(1));
  for_each_chunk(frame, reduction.binding, false, UINT64_MAX, "a product", [&](const Frame& child) {
    const Batch body = expand(reduction.body, child);
    const RowMonomials grouped = by_row(body);
    const Buffer<RowId>& parents = child.parent_rows();
    std::vector<Buffer<RowId>> layers;
    // Rows of the child that are each parent's first, second, ... factor within this chunk.
    Buffer<uint64_t> seen(frame.rows(), 0);
    // Example: child rows with parents [0, 0, 1] give layers [[0, 2], [1]]. Row 0 is parent 0's
    // first factor, row 1 its second, and row 2 parent 1's first.
    for (size_t r = 0; r < child.rows(); ++r) {
      const uint64_t k = seen[parents[r]]++;
      if (k == layers.size()) layers.emplace_back();
      layers[k].push_back(static_cast<RowId>(r));
    }
    for (const Buffer<RowId>& layer : layers) {
      // Every row starts as the constant 1, so a parent with no factor in this layer is multiplied
      // by 1 and keeps its value.
      Batch factor =
          Batch::of_numbers(frame.rows(), Numbers::per_row(Buffer<double>(frame.rows(), 1.0)));
      for (RowId r : layer) {
        factor.constant.values()[parents[r]] = body.constant[r];
        for (uint64_t k = grouped.start[r]; k < grouped.start[r + 1]; ++k) {
          factor.add_monomial(parents[r], grouped.coefficients[k], grouped.factors_of(k));
        }
      }
      product = multiply(std::move(product), std::move(factor), nodes_);
    }
  });
  // Only the finished product counts toward the limit; the products of earlier layers, replaced as
  // they go, are not added.
  count_monomials(product, "a product");
  return product;
}

}  // namespace vn
