#include "analysis/degree.hpp"

#include <algorithm>
#include <limits>

#include "model/expression/visit.hpp"

namespace vn {

namespace {

// After walking a node, `current` is its degree and `highest` the largest degree recorded on
// the way. Operands of sums over an index, modulo operations and reductions share the state of
// their node; terms and power bases are walked in states of their own (see `isolated`). Every
// kind has a degree of its own, so the pass names them all.
class DegreePass : public Walker<DegreePass, Answers::EveryKind> {
 public:
  double current = 0;
  double highest = -std::numeric_limits<double>::infinity();
  bool dynamic = false;

  void on(const NumberLit&) { record(0); }
  void on(const Placeholder&) { record(0); }
  void on(const Element&) { record(0); }
  void on(const ArrayLength&) { record(0); }
  void on(const DecisionVar&) { record(1); }
  void on(const Subscript& s) { record(s.variable.is<DecisionVar>() ? 1 : 0); }
  // The operands of one-operand functions cannot hold decision variables.
  void on(const UnaryOp&) { record(0); }

  void on(const BinaryOp& op) {
    if (op.kind == BinaryKind::Mod) {
      walk(op.left);
      walk(op.right);  // the right operand's degree is the modulo's
      return;
    }
    // The power's degree is e × b; the base's own highest degree must not outlive it, or
    // x ** 0.5 would count as linear. Only the base's flag reaches the power.
    const DegreePass base = isolated(op.left);
    dynamic = dynamic || base.dynamic;
    if (const NumberLit* exponent = op.right.get_if<NumberLit>()) {
      record(exponent->value.as_double() * base.current);
    } else {
      dynamic = true;
      record(base.current);
    }
  }

  void on(const CommutativeOp& op) {
    const bool product = op.kind == CommutativeKind::Mul;
    double degree = product ? 0 : -std::numeric_limits<double>::infinity();
    for (const Expression& term : op.terms()) {
      const DegreePass t = isolated(term);
      // A term of pure data (a discount factor (1 + r) ** t) keeps its unknown exponent to
      // itself; a term with decision variables passes an unknown degree on.
      if (t.current != 0) dynamic = dynamic || t.dynamic;
      degree = product ? degree + t.current : std::max(degree, t.current);
    }
    record(degree);
  }

  void on(const ReductionOp& op) {
    walk(op.operand);
    if (op.kind == ReductionKind::Sum) return record(current);
    const Element& index = op.index.as<Element>();
    const Range* range = std::get_if<Range>(&index.belong_to);
    if (range && range->start.is<NumberLit>() && range->end.is<NumberLit>()) {
      const double length = range->end.as<NumberLit>().value.as_double() -
                            range->start.as<NumberLit>().value.as_double();
      return record(current * length);
    }
    dynamic = true;
    record(current);
  }

 private:
  void record(double d) {
    current = d;
    highest = std::max(highest, d);
  }

  static DegreePass isolated(const Expression& e) {
    DegreePass pass;
    pass.walk(e);
    return pass;
  }
};

}  // namespace

Degree degree_of(const Expression& e) {
  DegreePass pass;
  pass.walk(e);
  return {pass.highest, pass.dynamic};
}

bool is_linear(const Degree& d) { return !d.dynamic && d.highest == 1; }
bool is_quadratic(const Degree& d) { return !d.dynamic && d.highest == 2; }
bool is_higher_order(const Degree& d) { return !d.dynamic && d.highest > 2; }

}  // namespace vn
