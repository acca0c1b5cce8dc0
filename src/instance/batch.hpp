#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "instance/frame.hpp"
#include "instance/instance.hpp"

namespace vn {

// One polynomial per row of a frame, in monomials over factors (columns and function nodes):
// what an expression with decision variables expands to. The monomials of each degree lie in
// flat arrays with the row each belongs to, in no particular order and not yet merged: sums
// concatenate, sums over an element move each monomial to the row of the enclosing frame, and
// only the part's assembly at the end groups, merges and drops what cancels.
struct Batch {
  size_t rows = 0;
  Numbers constant = Numbers::uniform(0);

  Buffer<RowId> linear_rows;
  Buffer<FactorId> linear_factors;
  Buffer<double> linear_coefficients;

  Buffer<RowId> quadratic_rows;
  Buffer<FactorId> quadratic_a;
  Buffer<FactorId> quadratic_b;
  Buffer<double> quadratic_coefficients;

  Buffer<RowId> higher_rows;
  Monomials higher;

  static Batch of_numbers(size_t rows, Numbers numbers) {
    Batch batch;
    batch.rows = rows;
    batch.constant = std::move(numbers);
    return batch;
  }
  size_t monomials() const {
    return linear_coefficients.size() + quadratic_coefficients.size() + higher.size();
  }
  bool has_monomials() const { return monomials() != 0; }

  // Appends coefficient * factors[0] * ... at `row`; no factors add to the row's constant.
  void add_monomial(RowId row, double coefficient, std::span<const FactorId> factors);
};

// A batch's monomials grouped by row (the constant stays with the batch): monomial k of row r is
// position start[r] + k of the arrays below.
struct RowMonomials {
  std::vector<uint64_t> start;
  std::vector<double> coefficients;
  std::vector<uint64_t> factor_start{0};
  std::vector<FactorId> factors;
  std::span<const FactorId> factors_of(uint64_t k) const {
    return {factors.data() + factor_start[k], factors.data() + factor_start[k + 1]};
  }
};
RowMonomials by_row(const Batch& batch);

// into += other, row by row.
void add_into(Batch& into, Batch&& other);
// Multiplies every row by a number.
void scale(Batch& batch, const Numbers& factor);
// Adds every row r of `child` to row parent_rows[r] of `into`.
void add_to_parents(Batch& into, Batch&& child, const Buffer<RowId>& parent_rows);

// The most monomials a product may expand to; a larger one stays a product of its factors.
inline constexpr uint64_t kMaxExpandedProduct = uint64_t{1} << 22;

// Function nodes of an instance under construction.
class NodeBuilder {
 public:
  explicit NodeBuilder(FunctionNodes& nodes) : nodes_(nodes) {}
  // A node applying `function` to the polynomials of row `row` of each argument.
  FactorId add(NodeFunction function, std::span<const Batch* const> arguments,
               std::span<const RowMonomials* const> grouped, RowId row);

 private:
  FunctionNodes& nodes_;
};

// a * b, row by row: expanded, or kept as a product node where the expansion would exceed
// kMaxExpandedProduct monomials.
Batch multiply(Batch&& a, Batch&& b, NodeBuilder& nodes);

// function(arguments...) row by row: a node per row, or the number itself where every argument
// is a number at that row.
Batch apply(NodeFunction function, std::span<const Batch* const> arguments, NodeBuilder& nodes);

// The function at numbers, as the evaluation computes it.
double apply_function(NodeFunction function, std::span<const double> arguments);

}  // namespace vn
