#include <string>
#include <vector>

#include "check.hpp"
#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/same.hpp"
#include "model/text/renderer.hpp"

namespace vn {

namespace {

using Operation = Expression (*)(const Expression&, const Expression&);

// Operands of every shape the shortcuts tell apart: numbers (zero and one among them), leaves
// with and without LaTeX, decision variables, sums and products with and without a number and
// LaTeX, powers and remainders; then every sum and product of two of these, for longer ones.
std::vector<Expression> operands() {
  const auto integer = [](int64_t v) { return number_lit(Number(v)); };
  const Expression p = make_placeholder("p", 0, {}, {});
  const Expression labelled = make_placeholder("q", 0, OptText("Q"), {});
  const Expression x =
      make_decision_var(DecisionVarKind::Binary, "x", {integer(3)}, {}, {}, {}, {});
  const Expression xi = make_subscript(x, {integer(1)});
  const Expression y = make_decision_var(DecisionVarKind::Binary, "y", {}, {}, {}, {}, {});
  std::vector<Expression> base = {integer(0),
                                  integer(1),
                                  integer(2),
                                  number_lit(Number(-1.5)),
                                  number_lit(Number(0.0)),
                                  p,
                                  labelled,
                                  xi,
                                  y,
                                  with_latex(general_addition(p, y), OptText("S")),
                                  with_latex(general_multiplication(integer(2), p), OptText("M")),
                                  power(p, integer(2)),
                                  power(xi, integer(3)),
                                  modulo(p, integer(3))};
  std::vector<Expression> all = base;
  for (const Expression& a : base) {
    for (const Expression& b : base) {
      all.push_back(general_addition(a, b));
      all.push_back(general_multiplication(a, b));
    }
  }
  return all;
}

// The same tree, text, LaTeX and decision-variable answer, or the same error.
void check_same_results(Operation shortcut, Operation general, const Expression& a,
                        const Expression& b) {
  std::string shortcut_error, general_error;
  Expression fast, slow;
  try {
    fast = shortcut(a, b);
  } catch (const Error& error) {
    shortcut_error = error.what();
  }
  try {
    slow = general(a, b);
  } catch (const Error& error) {
    general_error = error.what();
  }
  VN_CHECK(shortcut_error == general_error);
  if (!fast || !slow) return;
  VN_CHECK(is_same(fast, slow));
  VN_CHECK(render_root(fast, RenderMode::Repr) == render_root(slow, RenderMode::Repr));
  VN_CHECK(latex_root(fast) == latex_root(slow));
  VN_CHECK(contains_decision_variable(fast) == contains_decision_variable(slow));
}

}  // namespace

VN_TEST(operator_shortcuts_build_what_the_general_steps_build) {
  const std::vector<Expression> all = operands();
  for (const Expression& a : all) {
    for (const Expression& b : all) {
      check_same_results(&addition, &general_addition, a, b);
      check_same_results(&multiplication, &general_multiplication, a, b);
    }
  }
}

}  // namespace vn
