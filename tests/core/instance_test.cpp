#include <cmath>
#include <string>

#include "check.hpp"
#include "evaluate/data_check.hpp"
#include "instance/expansion.hpp"
#include "instance/instance_check.hpp"
#include "instance/instance_evaluation.hpp"
#include "instance/instantiate.hpp"
#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"
#include "model/expression/operator/unary_op/unary_op.hpp"
#include "model/text/message_text.hpp"

namespace vn {

namespace {

Expression integer(int64_t v) { return number_lit(Number(v)); }
Expression real(double v) { return number_lit(Number(v)); }
Expression sum_over(const Expression& i, const Expression& body) {
  return make_reduction(ReductionKind::Sum, {{i, Condition()}}, body);
}

std::string text_of(const Node* node) {
  return subscript_text(Expression(Ref<Node>(const_cast<Node*>(node))));
}
const ExpansionHooks kHooks{nullptr, &text_of};

Instance instance_of(const Problem& problem, const InstanceData& data) {
  const ProblemSymbols symbols = symbols_of(problem);
  check_data_structure(symbols, data);
  return instantiate(lower(problem, symbols, data), kHooks);
}

// The objective's value on one sample, through the evaluation.
double objective_at(const Instance& instance, const std::string& name, std::vector<double> row) {
  SampleData samples;
  samples[name] = VariableSamples{instance.variables[0].shape, 1, row.data(), row.size(), {}};
  return evaluate(instance, samples, 1, nullptr).objective[0];
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

struct Knapsack {
  Expression n = make_placeholder("n", 0, {}, {});
  Expression c = make_placeholder("c", 1, {}, {});
  Expression x =
      make_decision_var(DecisionVarKind::Binary, "x", {n}, integer(0), integer(1), {}, {});
  Expression i = make_element("i", Range{integer(0), n}, {}, {});
};

}  // namespace

// A linear part's rows: each column once per row (x[i] + x[i] merged), what cancels dropped
// (x[0] - x[0]), constants moved to the row's constant, rows in forall order.
VN_TEST(linear_rows_merge_and_drop_what_cancels) {
  Knapsack k;
  Problem problem("p", ProblemSense::Minimize);
  const Expression xi = make_subscript(k.x, {k.i});
  const Expression x0 = make_subscript(k.x, {integer(0)});
  problem.add(make_constraint(
      "c",
      make_comparison(ComparisonKind::LessThanEqual,
                      addition(addition(addition(xi, xi), subtraction(x0, x0)), integer(3)),
                      make_subscript(k.c, {k.i})),
      {{k.i, Condition()}}));
  const Instance instance = instance_of(
      problem, {{"n", InstanceArray::number(3)}, {"c", InstanceArray::dense({5, 6, 7}, {3})}});
  VN_CHECK(instance.columns() == 3);
  const InstancePart& part = instance.constraints[0];
  VN_CHECK(part.rows == 3);
  VN_CHECK((part.row_start == Buffer<uint64_t>{0, 1, 2, 3}));
  VN_CHECK((part.columns == Buffer<ColumnId>{0, 1, 2}));
  VN_CHECK((part.coefficients == Buffer<double>{2, 2, 2}));
  VN_CHECK((part.constant == Buffer<double>{3 - 5, 3 - 6, 3 - 7}));
  VN_CHECK((part.forall.data == std::vector<int64_t>{0, 1, 2}));
}

// sum(i, c[i] * x[i] * x[(i + 1) % n]) + 2 * x[0] ** 2 on four samples: quadratic terms each
// pair once, x[0] ** 2 a square, and the evaluation gives the numbers by hand.
VN_TEST(a_quadratic_objective_evaluates_as_by_hand) {
  Knapsack k;
  const Expression next = modulo(addition(k.i, integer(1)), k.n);
  const Expression term =
      multiplication(multiplication(make_subscript(k.c, {k.i}), make_subscript(k.x, {k.i})),
                     make_subscript(k.x, {next}));
  Problem problem("p", ProblemSense::Minimize);
  problem.set_objective(
      addition(sum_over(k.i, term),
               multiplication(integer(2), power(make_subscript(k.x, {integer(0)}), integer(2)))));
  const Instance instance = instance_of(
      problem,
      {{"n", InstanceArray::number(3)}, {"c", InstanceArray::dense({1.0, 2.0, 3.0}, {3})}});
  const QuadraticTerms& q = instance.objective.quadratic;
  VN_CHECK((q.a == std::vector<ColumnId>{0, 0, 0, 1}));
  VN_CHECK((q.b == std::vector<ColumnId>{0, 1, 2, 2}));
  VN_CHECK((q.coefficients == std::vector<double>{2, 1, 3, 2}));
  // c0 x0 x1 + c1 x1 x2 + c2 x2 x0 + 2 x0
  VN_CHECK(objective_at(instance, "x", {1, 1, 1}) == 1 + 2 + 3 + 2);
  VN_CHECK(objective_at(instance, "x", {0, 1, 1}) == 2);
  VN_CHECK(objective_at(instance, "x", {1, 0, 1}) == 3 + 2);
}

// Sums and foralls longer than a chunk give what one pass would: 200 000 rows, and a sum of
// 200 000 terms whose coefficients are their indices.
VN_TEST(chunks_add_up_to_the_whole) {
  Knapsack k;
  Problem problem("p", ProblemSense::Minimize);
  problem.set_objective(sum_over(k.i, multiplication(k.i, make_subscript(k.x, {k.i}))));
  problem.add(make_constraint(
      "each", make_comparison(ComparisonKind::LessThanEqual, make_subscript(k.x, {k.i}), k.i),
      {{k.i, Condition()}}));
  const uint64_t n = 200000;
  const Instance instance = instance_of(problem, {{"n", InstanceArray::number(double(n))}});
  for (uint64_t j = 0; j < n; ++j) VN_CHECK(instance.objective.linear[j] == double(j));
  const InstancePart& part = instance.constraints[0];
  VN_CHECK(part.rows == n && part.row_start.back() == n);
  VN_CHECK(part.constant[n - 1] == -double(n - 1) && part.forall.data[n - 1] == int64_t(n - 1));
}

// Functions of decision variables stay function nodes, evaluated as the functions of the
// sample's numbers; a product too large to expand stays a product. (The API refuses abs of a
// decision variable; the expansion takes any tree all the same.)
VN_TEST(functions_and_large_products_are_nodes) {
  Knapsack k;
  const Expression x0 = make_subscript(k.x, {integer(0)});
  const Expression x1 = make_subscript(k.x, {integer(1)});
  Problem problem("p", ProblemSense::Minimize);
  problem.set_objective(
      addition(make_expression<UnaryOp>(subtraction(x0, multiplication(integer(3), x1)), OptText{},
                                        UnaryKind::Abs),
               addition(power(addition(x0, integer(1)), real(0.5)),
                        make_reduction(ReductionKind::Prod, {{k.i, Condition()}},
                                       addition(integer(1), make_subscript(k.x, {k.i}))))));
  const uint64_t n = 24;  // 2**24 monomials expanded
  const Instance instance = instance_of(problem, {{"n", InstanceArray::number(double(n))}});
  VN_CHECK(instance.nodes.size() >= 3);
  std::vector<double> row(n, 1.0);
  row[1] = 0;
  const double want = std::fabs(1 - 0) + std::sqrt(2.0) + std::pow(2.0, double(n - 1));
  VN_CHECK(std::fabs(objective_at(instance, "x", row) - want) < 1e-9);
}

VN_TEST(errors_name_the_part_and_the_entry) {
  Knapsack k;
  // x[i + shift] <= c[i], for each i
  const auto refusal = [&](int64_t shift, const InstanceData& data) {
    Problem problem("p", ProblemSense::Minimize);
    problem.add(
        make_constraint("c",
                        make_comparison(ComparisonKind::LessThanEqual,
                                        make_subscript(k.x, {addition(k.i, integer(shift))}),
                                        make_subscript(k.c, {k.i})),
                        {{k.i, Condition()}}));
    return error_of([&] { instance_of(problem, data); });
  };
  VN_CHECK(
      refusal(1, {{"n", InstanceArray::number(3)}, {"c", InstanceArray::dense({1, 2, 3}, {3})}}) ==
      "constraint c: x[3] is outside the shape of the decision variable x, (3,) with this data");
  VN_CHECK(refusal(0, {{"n", InstanceArray::number(2)}, {"c", InstanceArray::dense({1}, {1})}}) ==
           "constraint c: c[1] is outside the data of c: axis 0 has length 1 there");
  // An element whose set turns out a number with the data (a model read from elsewhere, not
  // checked as the API checks) raises instead of reading rows that are not there.
  const Expression j = make_expression<Element>(BelongTo(k.n), "j", 0, OptText{}, OptText{});
  Problem over_number("p", ProblemSense::Minimize);
  over_number.set_objective(multiplication(sum_over(j, j), make_subscript(k.x, {integer(0)})));
  VN_CHECK(error_of([&] {
             instance_of(over_number, {{"n", InstanceArray::number(3)}});
           }) == "the objective: the element j runs over a number of the data, not an array");
}

VN_TEST(jagged_rows_keep_their_lengths) {
  // [[1, 2], [], [3, 4, 5]] read level by level
  const InstanceArray jagged = InstanceArray::owning(2, {1, 2, 3, 4, 5}, {{0, 3}, {0, 2, 2, 5}});
  VN_CHECK(jagged.is_jagged_at(1));
  VN_CHECK(!jagged.is_jagged_at(0));
  const ArrayView last = whole(jagged).row(2);
  VN_CHECK(last.size() == 3);
  VN_CHECK(last.row(1).number() == 4);
  VN_CHECK(whole(jagged).row(1).size() == 0);
  VN_CHECK(!InstanceArray::dense({1, 2, 3, 4, 5, 6}, {2, 3}).is_jagged_at(1));
}

// What a pickle brings is checked: each fault below would make the evaluation read memory that
// is not there.
VN_TEST(a_broken_instance_is_refused) {
  Knapsack k;
  Problem problem("p", ProblemSense::Minimize);
  problem.set_objective(sum_over(k.i, make_subscript(k.x, {k.i})));
  problem.add(make_constraint(
      "c", make_comparison(ComparisonKind::LessThanEqual, make_subscript(k.x, {k.i}), integer(1)),
      {{k.i, Condition()}}));
  const Instance good = instance_of(problem, {{"n", InstanceArray::number(3)}});
  check_instance(good);
  const std::vector<std::function<void(Instance&)>> faults = {
      [](Instance& i) { i.lower.pop_back(); },
      [](Instance& i) { i.objective.linear.push_back(1); },
      [](Instance& i) { i.constraints[0].columns[0] = 3; },
      [](Instance& i) { i.constraints[0].columns[0] = -1; },
      [](Instance& i) { i.constraints[0].row_start[1] = 9; },
      [](Instance& i) { i.constraints[0].constant.pop_back(); },
      [](Instance& i) { i.constraints[0].forall.data.pop_back(); },
      [](Instance& i) { i.variables[0].first_column = 1; },
      [](Instance& i) {
        i.objective.nonlinear.start.push_back(1);
        i.objective.nonlinear.factors.push_back(factor_of_node(0));
        i.objective.nonlinear.coefficients.push_back(1);
      },
  };
  for (const auto& fault : faults) {
    Instance broken = good;
    fault(broken);
    VN_CHECK(error_of([&] {
               check_instance(broken);
             }).starts_with("the instance's arrays do not fit together"));
  }
}

}  // namespace vn
