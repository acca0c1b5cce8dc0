#include "replace/replace.hpp"

#include <type_traits>
#include <utility>
#include <vector>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operand/array_length.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/rebuild.hpp"
#include "model/expression/same.hpp"
#include "model/expression/visit.hpp"

namespace vn {

namespace {

template <class Handle>
bool kept(const Handle& rewritten, const Handle& original) {
  return rewritten.node() == original.node();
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

  // Operators are rebuilt from their rewritten children, and also when they carry user LaTeX,
  // which a rebuilt node loses: an unchanged subtree stays shared, and replacing nothing costs no
  // allocation. What the constructors of a kind check of new children is checked here.
  template <class Handle, class Record>
  Handle rebuilt(const Handle& node, const Record& op) {
    return rebuild(
        node, op, [&](const auto& child) { return rewritten_child(child); }, op.latex.has_value());
  }

  Expression rebuilt(const Expression& e, const UnaryOp& op) {
    return rebuild(
        e, op,
        [&](const Expression& operand) {
          Expression result = expression(operand);
          if (!kept(result, operand) && contains_decision_variable(result)) {
            modeling_error("the operand of the unary op contains a decision variable");
          }
          return result;
        },
        op.latex.has_value());
  }

  // The index, the first child, is offered as an element, which must come back as one.
  Expression rebuilt(const Expression& e, const ReductionOp& op) {
    bool index = true;
    return rebuild(e, op,
                   Overloaded{
                       [&](const Expression& child) {
                         return std::exchange(index, false) ? answer(child, Expected::Element)
                                                            : expression(child);
                       },
                       [&](const Condition& condition) {
                         Condition result = this->condition(condition);
                         if (!kept(result, condition) && contains_decision_variable(result)) {
                           modeling_error("the condition expression contains a decision variable");
                         }
                         return result;
                       },
                   },
                   op.latex.has_value());
  }

  Expression rewritten_child(const Expression& child) { return expression(child); }
  Condition rewritten_child(const Condition& child) { return condition(child); }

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

  Replacer& replacer_;
};

}  // namespace

Expression replace(const Expression& e, Replacer& replacer) {
  return Rewrite(replacer).expression(e);
}

}  // namespace vn
