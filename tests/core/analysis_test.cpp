#include <map>
#include <string>

#include "analysis/degree.hpp"
#include "check.hpp"
#include "model/error.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/same.hpp"
#include "replace/replace.hpp"

namespace vn {

namespace {

Expression placeholder(const char* name, uint64_t ndim = 0) {
  return make_expression<Placeholder>(name, ndim, OptText{}, OptText{});
}

Expression integer(int64_t value) { return number_lit(Number(value)); }

Expression binary_var(const char* name) {
  return make_expression<DecisionVar>(integer(0), integer(1), name, std::vector<Expression>{},
                                      OptText{}, OptText{}, DecisionVarKind::Binary);
}

// Answers each node with the node itself, or with the replacement given for a placeholder's
// name; counts the offers.
class ByName final : public Replacer {
 public:
  std::map<std::string, Expression> placeholders;
  int offers = 0;

  std::optional<Expression> offer(const Expression& node, Expected, OnFailure) override {
    ++offers;
    if (const Placeholder* p = node.get_if<Placeholder>()) {
      if (auto found = placeholders.find(p->name); found != placeholders.end()) {
        return found->second;
      }
    }
    return node;
  }
  std::optional<Condition> offer(const Condition& node) override {
    ++offers;
    return node;
  }
};

}  // namespace

// Operators refuse decision variables under a modulo, so only a tree built unchecked shows the
// rule: the modulo's degree is its right operand's, while the highest degree saw the left one.
VN_TEST(modulo_degree_is_the_right_operands_and_the_highest_saw_both) {
  const Expression x = binary_var("x");
  const Expression square = make_expression<BinaryOp>(x, integer(2), OptText{}, BinaryKind::Pow);
  const Expression mod = make_expression<BinaryOp>(square, x, OptText{}, BinaryKind::Mod);
  VN_CHECK(is_quadratic(degree_of(mod)));
  const Expression term = make_commutative({mod, integer(1)}, CommutativeKind::Add);
  VN_CHECK(is_linear(degree_of(term)));  // a term passes on its degree, not its highest
}

// Replacing nothing shares the whole tree, but a node with user LaTeX is rebuilt without it;
// leaves keep theirs.
VN_TEST(identity_replacement_shares_nodes_and_drops_operator_latex) {
  const Expression p = make_expression<Placeholder>("p", 0, OptText(std::string("P")), OptText{});
  const Expression sum = make_commutative({p, integer(1)}, CommutativeKind::Add);
  const Expression product = make_commutative({sum, p}, CommutativeKind::Mul);
  ByName identity;
  VN_CHECK(replace(product, identity).node() == product.node());

  const Expression marked = with_latex(product, OptText(std::string("M")));
  const Expression result = replace(marked, identity);
  VN_CHECK(result.node() != marked.node() && is_same(result, marked));
  VN_CHECK(!latex_of(result).has_value());
  const auto terms = result.as<CommutativeOp>().terms().to_vector();
  VN_CHECK(terms[0].node() == sum.node() && *latex_of(terms[1]) == "P");
}

// A subscript whose variable is itself a subscript is built only unchecked; it is rewritten
// inside out and comes back flattened.
VN_TEST(subscript_of_a_subscript_is_rewritten_and_flattened) {
  const Expression q = placeholder("q", 2);
  const Expression inner = make_expression<Subscript>(q, std::vector<Expression>{integer(1)}, 1);
  const Expression outer =
      make_expression<Subscript>(inner, std::vector<Expression>{placeholder("k")}, 0);
  ByName replacer;
  replacer.placeholders.emplace("q", placeholder("r", 2));
  replacer.placeholders.emplace("k", integer(7));
  const Expression result = replace(outer, replacer);
  const Subscript& s = result.as<Subscript>();
  VN_CHECK(s.variable.as<Placeholder>().name == "r" && s.subscripts.size() == 2);
  VN_CHECK(is_same(s.subscripts[0], integer(1)) && is_same(s.subscripts[1], integer(7)));
  VN_CHECK(replacer.offers == 4);  // the subscript, q, 1 and k; the inner subscript is no node

  ByName identity;
  VN_CHECK(replace(outer, identity).node() == outer.node());
}

}  // namespace vn
