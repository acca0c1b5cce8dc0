/*
 * Builds one sample expression or condition for each node kind and sub-kind in the kind tables,
 * then checks that the samples cover exactly the listed keys, that structural equality tells every
 * pair apart, and that the walker visits a reduction's children in a fixed order. Each call to
 * samples() builds fresh trees, so equal trees can be compared without sharing nodes. every_key()
 * derives the expected keys from the kind macros and row tables, and key_of_record maps a visited
 * record back to its key.
 */
#include <set>
#include <utility>
#include <vector>

#include "check.hpp"
#include "model/expression/operand/array_length.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"
#include "model/expression/operator/logical_op/logical_op.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"
#include "model/expression/operator/unary_op/unary_op.hpp"
#include "model/expression/same.hpp"
#include "model/expression/visit.hpp"

namespace vn {

namespace {

using Key = std::pair<NodeKind, int>;  // a kind, and its sub-kind (0 for kinds without one)

template <class Record>
Key key_of_record(const Record& record) {
  // Only records with a `kind` member have sub-kinds; the requires-expression picks this branch at
  // compile time, and any other record gets sub-kind 0.
  if constexpr (requires { record.kind; }) {
    return {Record::kKind, static_cast<int>(record.kind)};
  } else {
    return {Record::kKind, 0};
  }
}

// One sample of every kind and every sub-kind, built afresh on each call, so that two calls
// give equal trees that share no node.
struct Samples {
  std::vector<Expression> expressions;
  std::vector<Condition> conditions;
};

Samples samples() {
  const Expression n = make_placeholder("n", 0, {}, {});
  const Expression a = make_placeholder("a", 1, {}, {});
  const Expression i = make_element("i", make_range(number_lit(Number(int64_t{0})), n), {}, {});
  // x is later subscripted by the element i, so the binary, commutative, reduction and comparison
  // samples each hold a decision variable.
  const Expression x = make_decision_var(DecisionVarKind::Binary, "x", {n}, {}, {}, {}, {});
  Samples s;
  s.expressions = {number_lit(Number(int64_t{2})), n, i, make_subscript(a, {i}),
                   make_array_length(a, 0, {}, {})};
  // One decision variable per kind row, each with lower and upper bound both 5.
  for (const DecisionVarRow& row : kDecisionVarRows) {
    const Expression bound = number_lit(Number(int64_t{5}));
    s.expressions.push_back(make_decision_var(row.kind, "v", {n}, bound, bound, {}, {}));
  }
  const Expression xi = make_subscript(x, {i});
  for (const UnaryRow& row : kUnaryRows) s.expressions.push_back(make_unary(row.kind, n));
  for (const BinaryRow& row : kBinaryRows) {
    // Built unchecked through make_expression, so every binary kind takes a decision-variable
    // operand without refusal.
    s.expressions.push_back(make_expression<BinaryOp>(xi, n, OptText{}, row.kind));
  }
  for (const CommutativeRow& row : kCommutativeRows) {
    s.expressions.push_back(make_commutative({xi, n}, row.kind));
  }
  for (const ReductionRow& row : kReductionRows) {
    s.expressions.push_back(make_reduction(row.kind, {{i, Condition()}}, xi));
  }
  for (const ComparisonRow& row : kComparisonRows) {
    s.conditions.push_back(make_comparison(row.kind, xi, n));
  }
  // Each logical sample joins an Equal and a LessThan comparison, so the sample's key comes from
  // the logical record itself.
  for (const LogicalRow& row : kLogicalRows) {
    s.conditions.push_back(make_logical(row.kind, make_comparison(ComparisonKind::Equal, i, n),
                                        make_comparison(ComparisonKind::LessThan, i, n)));
  }
  return s;
}

// Every kind of the list, with every row of its family.
std::set<Key> every_key() {
  std::set<Key> keys;
  const auto add_rows = [&](NodeKind kind, const auto& rows) {
    for (const auto& row : rows) keys.insert({kind, static_cast<int>(row.kind)});
  };
// Every kind from the macro lists first enters with sub-kind 0.
#define VN_KEY(Kind) keys.insert({NodeKind::Kind, 0});
  VN_FOR_EACH_EXPRESSION_KIND(VN_KEY)
  VN_FOR_EACH_CONDITION_KIND(VN_KEY)
#undef VN_KEY
  for (NodeKind kind :
       {NodeKind::DecisionVar, NodeKind::UnaryOp, NodeKind::BinaryOp, NodeKind::CommutativeOp,
        NodeKind::ReductionOp, NodeKind::ComparisonOp, NodeKind::LogicalOp}) {
    // Kinds with a row family drop their 0 entry; the add_rows calls then put in one key per row,
    // so a family of three rows gives three keys and no 0.
    keys.erase({kind, 0});
  }
  add_rows(NodeKind::DecisionVar, kDecisionVarRows);
  add_rows(NodeKind::UnaryOp, kUnaryRows);
  add_rows(NodeKind::BinaryOp, kBinaryRows);
  add_rows(NodeKind::CommutativeOp, kCommutativeRows);
  add_rows(NodeKind::ReductionOp, kReductionRows);
  add_rows(NodeKind::ComparisonOp, kComparisonRows);
  add_rows(NodeKind::LogicalOp, kLogicalRows);
  return keys;
}

template <class Tree>
void check_structural_equality(const std::vector<Tree>& first, const std::vector<Tree>& second) {
  for (size_t p = 0; p < first.size(); ++p) {
    for (size_t q = 0; q < second.size(); ++q) {
      // Diagonal pairs must be the same and off-diagonal pairs must differ; on a failure, p != q
      // is exactly the is_same result that was got.
      if (is_same(first[p], second[q]) != (p == q)) {
        std::fprintf(stderr, "samples %zu and %zu: is_same gives %d\n", p, q, p != q);
        VN_CHECK(false);
      }
    }
  }
}

}  // namespace

// A kind or sub-kind added to the lists fails here until it has a sample, so every pass below is
// tested on it the day it is added.
VN_TEST(every_kind_and_sub_kind_has_a_sample) {
  std::set<Key> sampled;
  const Samples s = samples();
  for (const Expression& e : s.expressions) {
    sampled.insert(visit(e, [](const auto& record) { return key_of_record(record); }));
  }
  for (const Condition& c : s.conditions) {
    sampled.insert(visit(c, [](const auto& record) { return key_of_record(record); }));
  }
  VN_CHECK(sampled == every_key());
  // The set drops duplicates, so equal counts show that no two samples share a key.
  VN_CHECK(sampled.size() == s.expressions.size() + s.conditions.size());
}

// Equal trees built apart are the same; any two different samples are not.
VN_TEST(structural_equality_over_every_kind) {
  // Two separate calls, so that a match can come only from structure and not from shared nodes.
  const Samples one = samples(), two = samples();
  check_structural_equality(one.expressions, two.expressions);
  check_structural_equality(one.conditions, two.conditions);
}

// The walker's fallback reaches every child of every kind, in the order the passes rely on.
VN_TEST(walker_reaches_children_in_order) {
  struct Names : Walker<Names> {
    using Walker::on;
    std::vector<std::string> seen;
    void on(const Placeholder& p) { seen.push_back(p.name); }
    void on(const Element& e) {
      seen.push_back(e.name);
      // An element walks on into its range, so every visit to i also yields m and n.
      walk_children(e);
    }
  };
  const Expression n = make_placeholder("n", 0, {}, {});
  const Expression m = make_placeholder("m", 0, {}, {});
  const Expression i = make_element("i", make_range(m, n), {}, {});
  const Expression a = make_placeholder("a", 1, {}, {});
  const Condition c =
      make_comparison(ComparisonKind::LessThan, i, make_placeholder("c", 0, {}, {}));
  const Expression r = make_reduction(ReductionKind::Sum, {{i, c}}, make_subscript(a, {i}));
  Names names;
  names.walk(r);
  // The reduction's element i with m and n, then its condition i < c, giving i, m, n and c, then
  // the body a[i], giving a, i, m and n.
  const std::vector<std::string> expected = {"i", "m", "n", "i", "m", "n", "c", "a", "i", "m", "n"};
  VN_CHECK(names.seen == expected);
}

}  // namespace vn
