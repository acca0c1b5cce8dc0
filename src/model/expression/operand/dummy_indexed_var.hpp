#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "model/expression/expression.hpp"

namespace vn {

// A decision variable subscripted with at least one slice. Each slice stands for a dummy
// element over the sliced range; the only use of the whole is its sum or product over those.
struct DummyIndexedVar {
  Expression variable;                    // a DecisionVar
  std::vector<Expression> subscripts;     // one per index item; a slice is its dummy element
  std::vector<Expression> dummy_indices;  // the dummy elements, in axis order
};

// A slice of an index, each part optional: `x[1:n]`, `x[:]`.
struct Slice {
  std::optional<Expression> start;
  std::optional<Expression> stop;
  std::optional<Expression> step;
};

// One part of a decision variable's index: a scalar expression or a slice.
using IndexPart = std::variant<Expression, Slice>;

// `x[parts]` with at least one slice. Each slice becomes a dummy element over [start, stop),
// from 0 and up to the variable's own axis when those are left out; a step is refused.
DummyIndexedVar make_dummy_indexed_var(const Expression& variable,
                                       const std::vector<IndexPart>& parts);

// The dummy element of a slice at position k of the index: "__dummy_{name}_{k}" over
// [start, stop).
Expression make_dummy_element(const DecisionVar& variable, size_t k, Expression start,
                              Expression stop);

// `x[...].sum()` and `.prod()`: the reductions over the dummy elements, the first outermost.
Expression reduce(const DummyIndexedVar& var, ReductionKind kind);

}  // namespace vn
