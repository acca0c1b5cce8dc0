#pragma once

#include <cstdint>
#include <vector>

#include "instance/batch.hpp"
#include "instance/instance.hpp"

namespace vn {

// Lays batches out as an instance keeps them: monomials grouped by row, each column, pair or
// monomial once per row with its coefficients summed, those that cancel dropped, and the
// monomials with a function node among their factors apart as the nonlinear terms.
class Assembly {
 public:
  explicit Assembly(uint64_t columns) : columns_(columns) {}

  // Adds a one-row batch to the objective.
  void add_objective(Batch&& batch, InstanceObjective& objective);
  // Adds the linear terms of a batch of any rows to the objective: they merge into its dense
  // costs in any order, where terms of higher degree are merged once all are in.
  void add_objective_linear(const Batch& batch, InstanceObjective& objective);
  // Appends the batch's rows to the part's, after its last. The part is expected to have
  // `expected_rows` rows in all: room for them is made at its first batch, at that batch's
  // rate of terms per row.
  void add_rows(Batch&& batch, InstancePart& part, uint64_t expected_rows);

 private:
  // Appends a row's linear terms, `terms` of them from position `first` of the batch (in the
  // order `at` gives), each column once, those that cancel dropped.
  template <class At>
  void add_linear(const Batch& batch, uint64_t first, uint64_t terms, At at, InstancePart& part,
                  uint64_t row);

  // The longest row merged on the stack.
  static constexpr uint64_t kShortRow = 16;

  uint64_t columns_;
  // For the merge of a row's linear terms that repeat a column: the last row a column was seen
  // in (counting the rows of every part), and where its term is. Made on first need: a row
  // whose columns increase, as most do, needs none.
  std::vector<uint64_t> stamp_;
  Buffer<uint64_t> slot_;
  uint64_t rows_seen_ = 0;
};

}  // namespace vn
