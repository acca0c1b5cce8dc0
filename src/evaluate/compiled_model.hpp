#pragma once

#include <string>
#include <utility>
#include <vector>

#include "evaluate/instance_data.hpp"
#include "evaluate/placeholder_usage.hpp"
#include "evaluate/variable_bounds.hpp"
#include "model/problem/problem.hpp"

namespace vn {

// A monomial with its coefficient, its entries by variable name and row-major position, and
// its text for messages ("x[0] * x[1]").
struct CompiledTerm {
  double coefficient;
  std::vector<std::pair<std::string, uint64_t>> entries;
  std::string text;
};
using CompiledPolynomial = std::vector<CompiledTerm>;

// One forall instance of a constraint (left - right, compared with 0) or of a penalty term.
struct CompiledPart {
  std::string name;
  ConstraintSense sense;  // of a constraint
  CompiledPolynomial polynomial;
};

// A problem with its data filled in, as solvers take it: its variables with their bounds, and
// each part expanded into a polynomial in the variables' entries.
struct CompiledModel {
  std::vector<BoundedVariable> variables;
  CompiledPolynomial objective;
  std::vector<CompiledPart> constraints;
  std::vector<CompiledPart> penalties;
};

// The most monomials one part may expand to for a solver.
inline constexpr size_t kMaxCompiledMonomials = size_t{1} << 20;

// Raises ValueError, naming the part and the term, for a part that is no polynomial.
CompiledModel compile(const Problem& problem, const ProblemSymbols& symbols,
                      const InstanceData& data, void (*poll)());

}  // namespace vn
