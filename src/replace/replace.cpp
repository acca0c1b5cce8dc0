#include "replace/replace.hpp"

#include <type_traits>
#include <vector>

#include "model/error.hpp"
#include "model/expression/operand/array_length.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"
#include "model/expression/operator/unary_op/unary_op.hpp"
#include "model/expression/same.hpp"
#include "model/expression/visit.hpp"

namespace vn {

namespace {

template <class Handle>
bool kept(const Handle& rewritten, const Handle& original) {
  return rewritten.node() == original.node();
}

// A node is rebuilt only when a child changed or it carries user LaTeX (which a rebuilt node
// loses): an unchanged subtree stays shared, and replacing nothing costs no allocation.
template <class Record>
bool rebuild_needed(bool children_kept, const Record& record) {
  return !children_kept || record.latex.has_value();
}

class Rewrite {
 public:
  explicit Rewrite(Replacer& replacer) : replacer_(replacer) {}

  Expression expression(const Expression& e) {
    DepthGuard guard;
    return visit(e, [&](const auto& record) { return rewritten(e, record); });
  }

  Condition condition(const Condition& c) {
    DepthGuard guard;
    if (std::optional<Condition> answer = replacer_.offer(c); answer && !is_same(*answer, c)) {
      return *answer;
    }
    return visit(c, [&](const auto& record) { return rebuilt(c, record); });
  }

 private:
  template <class Record>
  Expression rewritten(const Expression& e, const Record& record) {
    constexpr bool leaf = std::is_same_v<Record, NumberLit> ||
                          std::is_same_v<Record, Placeholder> || std::is_same_v<Record, Element> ||
                          std::is_same_v<Record, DecisionVar>;
    if constexpr (leaf) {
      return answer(e, Expected::Scalar);
    } else {
      std::optional<Expression> answer = replacer_.offer(e, Expected::Scalar, OnFailure::Descend);
      if (answer && !is_same(*answer, e)) return *answer;
      return rebuilt(e, record);
    }
  }

  // The answer where a failure ends the replacement.
  Expression answer(const Expression& e, Expected expected) {
    return *replacer_.offer(e, expected, OnFailure::Raise);
  }

  Expression rebuilt(const Expression& e, const UnaryOp& op) {
    Expression operand = expression(op.operand);
    if (!rebuild_needed(kept(operand, op.operand), op)) return e;
    return make_unary(op.kind, std::move(operand));
  }

  Expression rebuilt(const Expression& e, const BinaryOp& op) { return two_sided(e, op); }

  Expression rebuilt(const Expression& e, const CommutativeOp& op) {
    std::vector<Expression> terms;
    terms.reserve(op.terms().size());
    bool all_kept = true;
    for (const Expression& term : op.terms()) {
      terms.push_back(expression(term));
      all_kept = all_kept && kept(terms.back(), term);
    }
    if (!rebuild_needed(all_kept, op)) return e;
    return make_commutative(std::move(terms), op.kind);
  }

  Expression rebuilt(const Expression& e, const ReductionOp& op) {
    Expression index = answer(op.index, Expected::Element);
    Condition condition = op.condition ? this->condition(op.condition) : Condition();
    Expression operand = expression(op.operand);
    const bool all_kept =
        kept(index, op.index) && kept(condition, op.condition) && kept(operand, op.operand);
    if (!rebuild_needed(all_kept, op)) return e;
    return make_reduction(op.kind, {{std::move(index), std::move(condition)}}, std::move(operand));
  }

  Expression rebuilt(const Expression& e, const Subscript& s) {
    Expression result = subscript(e, s);
    if (ndim(result) != 0) raise_not_scalar(result);
    return result;
  }

  Expression rebuilt(const Expression& e, const ArrayLength& length) {
    const Expected expected = length.array.is<Placeholder>() ? Expected::Placeholder
                              : length.array.is<Element>()   ? Expected::Element
                                                             : Expected::Subscript;
    Expression array = answer(length.array, expected);
    if (std::string problem = array_target_problem(array); !problem.empty()) {
      modeling_error(problem);
    }
    if (is_same(array, length.array)) return e;  // keeps its LaTeX and description
    return make_array_length(std::move(array), length.axis, OptText{}, OptText{});
  }

  // The subscript with its variable answered and its subscripts rewritten, of any
  // dimensionality. A variable that is itself a subscript (which only unchecked construction
  // builds) is rebuilt the same way and flattened into the result.
  Expression subscript(const Expression& e, const Subscript& s) {
    DepthGuard guard;
    Expression variable;
    if (const Subscript* inner = s.variable.get_if<Subscript>()) {
      variable = subscript(s.variable, *inner);
    } else {
      const Expected expected = s.variable.is<Placeholder>() ? Expected::Placeholder
                                : s.variable.is<Element>()   ? Expected::Element
                                                             : Expected::DecisionVar;
      variable = answer(s.variable, expected);
    }
    std::vector<Expression> subscripts;
    subscripts.reserve(s.subscripts.size());
    bool all_kept = kept(variable, s.variable);
    for (const Expression& index : s.subscripts) {
      subscripts.push_back(expression(index));
      all_kept = all_kept && kept(subscripts.back(), index);
    }
    if (all_kept) return e;
    check_subscript_list(subscripts);
    return make_subscript(variable, std::move(subscripts));
  }

  Condition rebuilt(const Condition& c, const ComparisonOp& op) { return two_sided(c, op); }

  Condition rebuilt(const Condition& c, const LogicalOp& op) {
    std::vector<Condition> terms;
    terms.reserve(op.terms.size());
    bool all_kept = true;
    for (const Condition& term : op.terms) {
      terms.push_back(condition(term));
      all_kept = all_kept && kept(terms.back(), term);
    }
    if (!rebuild_needed(all_kept, op)) return c;
    return make_condition<LogicalOp>(std::move(terms), OptText{}, op.kind);
  }

  // A binary operator or a comparison: both sides rewritten, rebuilt without checks.
  template <class Handle, class Record>
  Handle two_sided(const Handle& node, const Record& op) {
    Expression left = expression(op.left);
    Expression right = expression(op.right);
    if (!rebuild_needed(kept(left, op.left) && kept(right, op.right), op)) return node;
    return Handle(make_node<Record>(std::move(left), std::move(right), OptText{}, op.kind));
  }

  Replacer& replacer_;
};

}  // namespace

Expression replace(const Expression& e, Replacer& replacer) {
  return Rewrite(replacer).expression(e);
}

}  // namespace vn
