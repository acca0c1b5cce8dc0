#include <cmath>

#include "check.hpp"
#include "evaluate/evaluator.hpp"
#include "evaluate/polynomial.hpp"
#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"

namespace vn {

namespace {

Expression integer(int64_t v) { return number_lit(Number(v)); }

void no_poll() {}

}  // namespace

// The walk over blocks of samples and the expansion into a polynomial are two ways to the
// same numbers: sum(i, c[i] * x[i] * x[(i + 1) % n]) + 2 * x[0] ** 2 on four samples.
VN_TEST(walk_and_expansion_agree) {
  const Expression n = make_placeholder("n", 0, {}, {});
  const Expression c = make_placeholder("c", 1, {}, {});
  const Expression x =
      make_decision_var(DecisionVarKind::Binary, "x", {n}, integer(0), integer(1), {}, {});
  const Expression i = make_element("i", Range{integer(0), n}, {}, {});
  const Expression next = modulo(addition(i, integer(1)), n);
  const Expression term = multiplication(
      multiplication(make_subscript(c, {i}), make_subscript(x, {i})), make_subscript(x, {next}));
  const Expression e =
      addition(make_reduction(ReductionKind::Sum, {{i, Condition()}}, term),
               multiplication(integer(2), power(make_subscript(x, {integer(0)}), integer(2))));

  const InstanceData data = {{"n", InstanceArray::number(3)},
                             {"c", InstanceArray::dense({1.0, 2.0, 3.0}, {3})}};
  const std::vector<double> rows = {1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0};
  SampleData samples;
  samples["x"] = VariableSamples{{3}, 4, rows.data(), 3, {}};

  Evaluator walker(data, samples, 0, 4, &no_poll);
  const Lane walked = walker.scalar(e);

  Evaluator setup(data, samples, 0, 0, &no_poll);
  const SampledPolynomial polynomial(expand(setup, e, 1000), samples);
  std::vector<double> expanded(4);
  polynomial.evaluate(0, 4, expanded.data());

  // c0 x0 x1 + c1 x1 x2 + c2 x2 x0 + 2 x0
  const std::vector<double> want = {1 + 2 + 3 + 2, 2, 3 + 2, 0};
  VN_CHECK(walked.varying);
  for (size_t s = 0; s < 4; ++s) {
    VN_CHECK(walked.values[s] == want[s]);
    VN_CHECK(expanded[s] == want[s]);
  }
}

// An element whose set turns out a number with the data (a model read from elsewhere, not
// checked as the API checks) raises instead of reading rows that are not there.
VN_TEST(an_element_over_a_number_raises) {
  const Expression n = make_placeholder("n", 0, {}, {});
  const Expression j = make_expression<Element>(BelongTo(n), "j", 0, OptText{}, OptText{});
  const Expression e = make_reduction(ReductionKind::Sum, {{j, Condition()}}, j);
  const InstanceData data = {{"n", InstanceArray::number(3)}};
  const SampleData samples;
  Evaluator evaluator(data, samples, 0, 0, &no_poll);
  bool raised = false;
  try {
    evaluator.scalar(e);
  } catch (const Error& error) {
    raised = error.kind() == ErrorKind::Value;
  }
  VN_CHECK(raised);
}

VN_TEST(jagged_rows_keep_their_lengths) {
  // [[1, 2], [], [3, 4, 5]] read level by level
  InstanceArray jagged{2, {1, 2, 3, 4, 5}, {{0, 3}, {0, 2, 2, 5}}};
  VN_CHECK(jagged.is_jagged_at(1));
  VN_CHECK(!jagged.is_jagged_at(0));
  const ArrayView last = whole(jagged).row(2);
  VN_CHECK(last.size() == 3);
  VN_CHECK(last.row(1).number() == 4);
  VN_CHECK(whole(jagged).row(1).size() == 0);
  VN_CHECK(!InstanceArray::dense({1, 2, 3, 4, 5, 6}, {2, 3}).is_jagged_at(1));
}

}  // namespace vn
