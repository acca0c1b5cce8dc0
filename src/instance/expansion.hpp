#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instance/batch.hpp"
#include "instance/frame.hpp"
#include "instance/program.hpp"

namespace vn {

// What the expansion asks of its caller, which may run it without holding the model: to be
// asked now and then whether to stop (it throws to stop), and the text of a tree node for an
// error, which only the thread holding the model may render.
struct ExpansionHooks {
  void (*poll)() = nullptr;
  std::string (*text_of)(const Node* node) = nullptr;
};

// The most rows a frame is built with at once: the rows of a sum or a forall list beyond it are
// taken a chunk at a time, so that a sum over many indices needs no more memory than one chunk
// (and stops when asked to between chunks). A chunk's columns stay in the core's own cache.
inline constexpr size_t kChunkRows = size_t{1} << 13;

// The most forall index tuples and monomials an instance may hold, all parts together: a
// problem beyond them is refused before it is expanded, or as soon as it is seen to be.
inline constexpr uint64_t kMaxInstanceRows = uint64_t{1} << 28;
inline constexpr uint64_t kMaxInstanceMonomials = uint64_t{1} << 28;

// The terms `rows` rows hold at the rate of `terms` in the first `first_rows`: the room a sum or
// a part makes at its first chunk, so that it does not copy itself as it grows. At most what an
// instance may hold.
inline uint64_t terms_at_rate(uint64_t terms, uint64_t first_rows, uint64_t rows) {
  return std::min<uint64_t>(terms * rows / std::max<uint64_t>(first_rows, 1),
                            kMaxInstanceMonomials);
}

// Expands a lowered problem, a frame at a time: expressions without decision variables to
// numbers (or parts of data arrays), conditions to a flag per row, and expressions with
// decision variables to a polynomial per row.
class Expansion {
 public:
  Expansion(const Program& program, const std::vector<InstanceVariable>& variables,
            FunctionNodes& nodes, const ExpansionHooks& hooks);

  Numbers numbers(ProgramNodeId id, const Frame& frame);
  Views views(ProgramNodeId id, const Frame& frame);
  std::vector<uint8_t> holds(ProgramNodeId id, const Frame& frame);
  Batch expand(ProgramNodeId id, const Frame& frame);

  // Calls f(child) for the rows `binding` gives the rows of `frame`: each row repeated for each
  // value of the element whose condition holds, a chunk of at most kChunkRows rows at a time,
  // in order. With `positions`, the child also binds position_id(element) to each value's
  // position among the values the element takes (not for a range: its values are whole
  // numbers, which a forall table holds as they are). `limit` bounds the rows before conditions
  // (refused beyond it, naming `what`: "a sum", "the forall"), and is told in `candidates`
  // where given, before the first chunk.
  template <class F>
  void for_each_chunk(const Frame& frame, const ProgramBinding& binding, bool positions,
                      uint64_t limit, const char* what, F&& f, uint64_t* candidates = nullptr);

  // Calls f(child, candidates) for the sum `node` over the rows of `frame`, a chunk of its
  // index tuples at a time: each row of `child` one tuple of a row of `frame`
  // (child.parent_rows()), `candidates` the number of tuples in all.
  template <class F>
  void for_each_sum_chunk(const ProgramNode& node, const Frame& frame, F&& f);

  static uint32_t position_id(uint32_t element) { return element | (uint32_t{1} << 31); }

  // The whole number each row gives an index or a range end.
  Indices whole_numbers(ProgramNodeId id, const Frame& frame);

  void poll() {
    if (hooks_.poll) hooks_.poll();
  }
  std::string text_of(ProgramNodeId id) const;
  const Program& program() const { return program_; }

  // Monomials expanded so far, against kMaxInstanceMonomials.
  void count_monomials(const Batch& batch, const char* what);

 private:
  [[noreturn]] void refuse(const ProgramBinding& binding, const char* what, uint64_t total) const;

  // The domain of `binding` at each row of `frame`: where its values start and how many there
  // are; the values themselves are made per chunk.
  struct Domain {
    Buffer<int64_t> range_start;  // of a range
    Views rows;                   // of an array
    Buffer<uint64_t> counts;
  };
  Domain domain(const Frame& frame, const ProgramBinding& binding);
  // The values of the element at the given rows; for a range, none: they are whole numbers,
  // made as `indices` only.
  std::optional<ElementValues> values_in(const Domain& domain, const ProgramBinding& binding,
                                         const Buffer<RowId>& parent_rows,
                                         const Buffer<uint64_t>& positions, Indices& indices);

  // An index such as i + 1 or t - 1, a sum of elements whose whole numbers are made and whole
  // numbers, added up in whole numbers; null for any other node.
  Indices whole_sum(const ProgramNode& node, const Frame& frame);
  Numbers element_numbers(const ProgramNode& node, const Frame& frame);
  Numbers reduce_numbers(const ProgramNode& node, const Frame& frame);
  Batch reduce(const ProgramNode& node, const Frame& frame);
  Batch product_over(const ProgramReduction& reduction, const Frame& frame);
  Batch product(const ProgramNode& node, const Frame& frame);
  // An entry of a decision variable at every row, times `coefficients` where given.
  Batch variable_entry(const ProgramNode& node, const Frame& frame,
                       std::optional<Numbers> coefficients);
  Batch power(const ProgramNode& node, const Frame& frame);
  Batch function_of(NodeFunction function, const ProgramNode& node, const Frame& frame);

  // A subscript of data: the part each row reads, its indices checked.
  Views entry_views(const ProgramNode& node, const Frame& frame);
  Numbers as_numbers(Views views, const ProgramNode& node);

  const Program& program_;
  const std::vector<InstanceVariable>& variables_;
  NodeBuilder nodes_;
  ExpansionHooks hooks_;
  uint64_t monomials_ = 0;
};

template <class F>
void Expansion::for_each_chunk(const Frame& frame, const ProgramBinding& binding, bool positions,
                               uint64_t limit, const char* what, F&& f, uint64_t* candidates) {
  const Domain d = domain(frame, binding);
  uint64_t total = 0;
  for (uint64_t n : d.counts) total = n > UINT64_MAX - total ? UINT64_MAX : total + n;
  if (total > limit) refuse(binding, what, total);
  if (candidates) *candidates = total;
  Buffer<uint64_t> at(kChunkRows);  // each child row's position among its row's values
  size_t row = 0;
  uint64_t done = 0;  // of the current row's values
  while (row < frame.rows()) {
    Buffer<RowId> parent_rows(kChunkRows);
    size_t filled = 0;
    while (row < frame.rows() && filled < kChunkRows) {
      const uint64_t take = std::min<uint64_t>(d.counts[row] - done, kChunkRows - filled);
      std::fill_n(parent_rows.begin() + static_cast<std::ptrdiff_t>(filled), take,
                  static_cast<RowId>(row));
      for (uint64_t k = 0; k < take; ++k) at[filled + k] = done + k;
      filled += take;
      done += take;
      if (done == d.counts[row]) {
        ++row;
        done = 0;
      }
    }
    if (filled == 0) break;
    parent_rows.resize(filled);
    std::vector<std::pair<uint32_t, ElementValues>> bound;
    Indices whole;  // the values of a range, whole numbers as they are made
    if (std::optional<ElementValues> values = values_in(d, binding, parent_rows, at, whole)) {
      bound.emplace_back(binding.element, std::move(*values));
    }
    if (positions && !whole) {
      Buffer<double> numbers(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(filled));
      bound.emplace_back(position_id(binding.element), Numbers::per_row(std::move(numbers)));
    }
    Frame child(frame, std::move(parent_rows), std::move(bound));
    if (whole) child.bind_whole(binding.element, std::move(whole));
    if (binding.condition != kNoNode) child.keep(holds(binding.condition, child));
    f(child);
    poll();
  }
}

template <class F>
void Expansion::for_each_sum_chunk(const ProgramNode& node, const Frame& frame, F&& f) {
  const ProgramReduction& reduction = program_.reductions[node.id];
  // Without a condition, each index gives at least a monomial: too many indices are refused
  // before any is expanded.
  const uint64_t limit =
      reduction.binding.condition == kNoNode ? kMaxInstanceMonomials - monomials_ : UINT64_MAX;
  uint64_t candidates = 0;
  for_each_chunk(
      frame, reduction.binding, false, limit, "a sum",
      [&](const Frame& child) { f(child, candidates); }, &candidates);
}

}  // namespace vn
