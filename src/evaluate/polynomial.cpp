/*
 * Turns an expression into a polynomial over decision-variable entries: a map from monomial to
 * nonzero coefficient. Expansion walks the tree and hands every subtree without decision variables
 * to the Evaluator, which reads it as one constant. It names an entry by its variable and its
 * row-major flat position. Monomials are sorted lists of entries, so equal products share one key
 * and their coefficients merge. SampledPolynomial then groups the terms by degree to evaluate them
 * on blocks of samples.
 */
#include "evaluate/polynomial.hpp"

#include <algorithm>
#include <cmath>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/visit.hpp"
#include "model/text/message_text.hpp"

namespace vn {

std::string monomial_text(Evaluator& evaluator, const Monomial& monomial) {
  if (monomial.empty()) return "1";
  std::string text;
  for (const VariableEntry& entry : monomial) {
    const std::vector<uint64_t>& shape = evaluator.shape_of(*entry.variable);
    std::vector<int64_t> indices(shape.size());
    uint64_t flat = entry.flat;
    // Undoes the row-major flattening, last axis first. Shape {2, 3} and flat 5 give 5 % 3 = 2,
    // then 1 % 2 = 1, so x[1, 2]. A scalar variable shows its bare name.
    for (size_t k = shape.size(); k > 0; --k) {
      indices[k - 1] = static_cast<int64_t>(flat % shape[k - 1]);
      flat /= shape[k - 1];
    }
    text += (text.empty() ? "" : " * ") +
            (indices.empty() ? entry.variable->name : entry_text(entry.variable->name, indices));
  }
  return text;
}

namespace {

[[noreturn]] void not_polynomial(const Expression& e, const std::string& why) {
  fail(ErrorKind::Value, "the term " + subscript_text(e) + " " + why);
}

Polynomial constant(double c) {
  Polynomial p;
  // Zero coefficients are never stored, here or in add_into and product, so the map's size counts
  // only real terms toward the limit.
  if (c != 0) p[{}] = c;
  return p;
}

void add_into(Polynomial& into, const Polynomial& other, double factor = 1.0) {
  for (const auto& [monomial, coefficient] : other) {
    double& slot = into[monomial];
    slot += factor * coefficient;
    if (slot == 0) into.erase(monomial);
  }
}

class Expansion {
 public:
  Expansion(Evaluator& evaluator, size_t max_terms)
      : evaluator_(evaluator), max_terms_(max_terms) {}

  Polynomial expand(const Expression& e) {
    DepthGuard guard;
    // A subtree of data alone has one value for all samples, held in the lane's constant.
    if (!contains_decision_variable(e)) return constant(evaluator_.scalar(e).constant);
    return visit(e, [&](const auto& record) { return on(record, e); });
  }

 private:
  Polynomial on(const NumberLit& literal, const Expression&) {
    return constant(literal.value.as_double());
  }
  Polynomial on(const Placeholder&, const Expression& e) { return data(e); }
  Polynomial on(const Element&, const Expression& e) { return data(e); }
  Polynomial on(const ArrayLength&, const Expression& e) { return data(e); }

  Polynomial on(const DecisionVar& variable, const Expression& e) {
    // An array variable stands for many entries, so only one of its subscripted entries can be a
    // single term.
    if (!evaluator_.shape_of(variable).empty()) not_polynomial(e, "is not a scalar");
    return Polynomial{{Monomial{{&variable, 0}}, 1.0}};
  }

  Polynomial on(const Subscript& subscript, const Expression& e) {
    const DecisionVar* variable = subscript.variable.get_if<DecisionVar>();
    if (!variable) return data(e);
    // The evaluator checks the indices and computes the position; its lane is not used.
    Lane lane = evaluator_.scalar(e);
    (void)lane;
    const std::vector<uint64_t>& shape = evaluator_.shape_of(*variable);
    uint64_t flat = 0;
    for (size_t k = 0; k < shape.size(); ++k) {
      // Row-major position: indices 1, 2 in shape {2, 3} give (0 * 2 + 1) * 3 + 2 = 5, which
      // monomial_text turns back into the indices.
      flat = flat * shape[k] + static_cast<uint64_t>(evaluator_.index(subscript.subscripts[k]));
    }
    return Polynomial{{Monomial{{variable, flat}}, 1.0}};
  }

  Polynomial on(const UnaryOp&, const Expression& e) {
    not_polynomial(e, "is not a polynomial in the decision variables");
  }

  Polynomial on(const BinaryOp& op, const Expression& e) {
    if (op.kind != BinaryKind::Pow || contains_decision_variable(op.right)) {
      not_polynomial(e, "is not a polynomial in the decision variables");
    }
    const double exponent = evaluator_.scalar(op.right).constant;
    // Only a whole exponent from 0 to 64 is expanded. A NaN fails every comparison and is refused
    // as well.
    if (!(exponent >= 0 && exponent == std::floor(exponent) && exponent <= 64)) {
      not_polynomial(e, "is not a polynomial in the decision variables");
    }
    const Polynomial base = expand(op.left);
    Polynomial result = constant(1.0);
    // Repeated products: x ** 3 goes 1, x, x * x, x * x * x, and an exponent of 0 leaves the
    // constant 1.
    for (int k = 0; k < static_cast<int>(exponent); ++k) result = product(result, base, e);
    return result;
  }

  Polynomial on(const CommutativeOp& op, const Expression& e) {
    if (op.kind != CommutativeKind::Add && op.kind != CommutativeKind::Mul) {
      not_polynomial(e, "is not a polynomial in the decision variables");
    }
    const bool sum = op.kind == CommutativeKind::Add;
    Polynomial result = constant(sum ? 0.0 : 1.0);
    for (const Expression& term : op.terms()) {
      const Polynomial p = expand(term);
      if (sum) {
        add_into(result, p);
        // A sum is checked after each term; a product is checked inside product itself.
        limit(result, e);
      } else {
        result = product(result, p, e);
      }
    }
    return result;
  }

  Polynomial on(const ReductionOp& op, const Expression& e) {
    // A Sum adds its operands; any other kind multiplies them.
    const bool sum = op.kind == ReductionKind::Sum;
    Polynomial result = constant(sum ? 0.0 : 1.0);
    const Element& element = op.index.as<Element>();
    evaluator_.for_each_value(element, [&](uint64_t, const ElementValue& value) {
      evaluator_.bind(element, value);
      if (!op.condition || evaluator_.holds(op.condition)) {
        const Polynomial p = expand(op.operand);
        if (sum) {
          add_into(result, p);
          limit(result, e);
        } else {
          result = product(result, p, e);
        }
      }
      // Unbinding after every value, whether kept or not, keeps the binding stack balanced for the
      // enclosing walk.
      evaluator_.unbind();
    });
    return result;
  }

  Polynomial data(const Expression& e) { return constant(evaluator_.scalar(e).constant); }

  Polynomial product(const Polynomial& a, const Polynomial& b, const Expression& e) {
    Polynomial result;
    for (const auto& [ma, ca] : a) {
      for (const auto& [mb, cb] : b) {
        Monomial m = ma;
        m.insert(m.end(), mb.begin(), mb.end());
        // Sorting makes x * y and y * x the same key.
        std::sort(m.begin(), m.end());
        double& slot = result[m];
        slot += ca * cb;
        if (slot == 0) result.erase(m);
        // The limit is checked after every pair, so a product that grows too large stops early
        // instead of being built in full.
        limit(result, e);
      }
    }
    return result;
  }

  void limit(const Polynomial& p, const Expression& e) {
    if (p.size() > max_terms_) {
      not_polynomial(e, "expands to more than " + std::to_string(max_terms_) + " monomials");
    }
  }

  Evaluator& evaluator_;
  size_t max_terms_;
};

}  // namespace

Polynomial expand(Evaluator& evaluator, const Expression& e, size_t max_terms) {
  return Expansion(evaluator, max_terms).expand(e);
}

}  // namespace vn

namespace vn {

// Constant monomials add into one number. Linear ones gather by variable name, so each sample's
// row is found once per variable. Higher ones keep a row source and flat position per factor.
// samples.at requires every variable in the polynomial to have samples.
SampledPolynomial::SampledPolynomial(const Polynomial& p, const SampleData& samples) {
  std::map<std::string, Linear> linear;
  const auto rows_of = [&](const DecisionVar& variable) { return &samples.at(variable.name); };
  for (const auto& [monomial, coefficient] : p) {
    if (monomial.empty()) {
      constant_ += coefficient;
    } else if (monomial.size() == 1) {
      Linear& group = linear[monomial[0].variable->name];
      group.rows = rows_of(*monomial[0].variable);
      group.flats.push_back(monomial[0].flat);
      group.coefficients.push_back(coefficient);
    } else {
      Term term{coefficient, {}};
      for (const VariableEntry& entry : monomial) {
        term.factors.push_back({rows_of(*entry.variable), entry.flat});
      }
      higher_.push_back(std::move(term));
    }
  }
  for (auto& [name, group] : linear) linear_.push_back(std::move(group));
}

void SampledPolynomial::evaluate(size_t first, size_t count, double* out) const {
  // Every sample starts at the constant, and each group and term then adds into it.
  for (size_t s = 0; s < count; ++s) out[s] = constant_;
  for (const Linear& group : linear_) {
    const size_t terms = group.flats.size();
    const uint64_t* flats = group.flats.data();
    const double* coefficients = group.coefficients.data();
    // Entries one after the other (a sum over a whole variable) are read without their
    // positions, and four running sums keep the additions from waiting on each other.
    const bool consecutive = flats[terms - 1] - flats[0] == terms - 1;
    for (size_t s = 0; s < count; ++s) {
      const double* row = group.rows->row(first + s);
      double sums[4] = {0, 0, 0, 0};
      size_t k = 0;
      if (consecutive) {
        const double* entries = row + flats[0];
        for (; k + 4 <= terms; k += 4) {
          for (size_t lane = 0; lane < 4; ++lane) {
            sums[lane] += coefficients[k + lane] * entries[k + lane];
          }
        }
        // The last terms % 4 products go into the first running sum.
        for (; k < terms; ++k) sums[0] += coefficients[k] * entries[k];
      } else {
        for (; k + 4 <= terms; k += 4) {
          for (size_t lane = 0; lane < 4; ++lane) {
            sums[lane] += coefficients[k + lane] * row[flats[k + lane]];
          }
        }
        for (; k < terms; ++k) sums[0] += coefficients[k] * row[flats[k]];
      }
      out[s] += (sums[0] + sums[1]) + (sums[2] + sums[3]);
    }
  }
  for (const Term& term : higher_) {
    for (size_t s = 0; s < count; ++s) {
      double product = term.coefficient;
      // Each factor reads its own variable's row for this sample, so one monomial may mix
      // variables.
      for (const Factor& factor : term.factors) product *= factor.rows->row(first + s)[factor.flat];
      out[s] += product;
    }
  }
}

}  // namespace vn
