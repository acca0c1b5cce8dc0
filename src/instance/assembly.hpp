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
  explicit Assembly(uint64_t columns) : stamp_(columns, UINT64_MAX), slot_(columns) {}

  void add_objective(Batch&& batch, InstanceObjective& objective);
  // Appends the batch's rows to the part's, after its last.
  void add_rows(Batch&& batch, InstancePart& part);

 private:
  // For the merge of a row's linear terms: the last row a column was seen in (counting the rows
  // of every part), and where its term is.
  std::vector<uint64_t> stamp_;
  std::vector<uint64_t> slot_;
  uint64_t rows_seen_ = 0;
};

}  // namespace vn
