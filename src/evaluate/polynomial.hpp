#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "evaluate/evaluator.hpp"

namespace vn {

// An entry of a decision variable: the variable and its row-major position. Variables are one
// when their names are (a problem gives one name to one variable).
struct VariableEntry {
  const DecisionVar* variable;
  uint64_t flat;
  friend auto operator<=>(const VariableEntry& a, const VariableEntry& b) {
    if (auto order = a.variable->name <=> b.variable->name; order != 0) return order;
    return a.flat <=> b.flat;
  }
  friend bool operator==(const VariableEntry& a, const VariableEntry& b) {
    return a.flat == b.flat && a.variable->name == b.variable->name;
  }
};

// A product of entries, in order, an entry repeated for its powers; the empty product is 1.
using Monomial = std::vector<VariableEntry>;
// An expression with the data filled in: a sum of monomials with their coefficients.
using Polynomial = std::map<Monomial, double>;

// Expands an expression, with the data and the bound elements of `evaluator`, into a
// polynomial in the entries of its decision variables. Raises ValueError naming the term when
// the expression is not a polynomial of at most `max_terms` terms (x ** 0.5, a product over a
// long range), with the part's text.
Polynomial expand(Evaluator& evaluator, const Expression& e, size_t max_terms);

// "x[0] * y[1, 2]": a monomial as messages write it.
std::string monomial_text(Evaluator& evaluator, const Monomial& monomial);

}  // namespace vn

namespace vn {

// A polynomial laid out for evaluation on many samples: the linear monomials of each variable
// together, so that a sample's value reads that sample's row of the variable once, in order.
class SampledPolynomial {
 public:
  SampledPolynomial(const Polynomial& p, const SampleData& samples);
  // out[s] is the value at sample first + s.
  void evaluate(size_t first, size_t count, double* out) const;

 private:
  struct Linear {
    const VariableSamples* rows;
    std::vector<uint64_t> flats;
    std::vector<double> coefficients;
  };
  struct Factor {
    const VariableSamples* rows;
    uint64_t flat;
  };
  struct Term {
    double coefficient;
    std::vector<Factor> factors;
  };
  double constant_ = 0;
  std::vector<Linear> linear_;
  std::vector<Term> higher_;
};

}  // namespace vn
