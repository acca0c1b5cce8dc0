#pragma once

#include <variant>

#include "model/expression/visit.hpp"
#include "model/problem/problem.hpp"

namespace vn {

// What the structural analyses accept: a tree, or a model object made of trees. A problem is
// held by reference: the analyses run no code that could change it.
using ModelObject =
    std::variant<Expression, Condition, Constraint, CustomPenaltyTerm, const Problem*, ForallList>;

// Calls `f` with each tree of the object, an Expression or a Condition, in the order the
// analyses visit them: a problem's objective, then its constraints and then its penalty terms,
// each in ascending name order; a constraint's sides, a penalty term's expression, then their
// forall entries, each element before its condition.
template <class F>
void for_each_tree(const ForallList& forall, F& f) {
  for (const ForallItem& item : forall) {
    f(item.element);
    if (item.condition) f(item.condition);
  }
}

template <class F>
void for_each_tree(const Constraint& constraint, F& f) {
  f(constraint.left);
  f(constraint.right);
  for_each_tree(constraint.forall, f);
}

template <class F>
void for_each_tree(const CustomPenaltyTerm& term, F& f) {
  f(term.expression);
  for_each_tree(term.forall, f);
}

template <class F>
void for_each_tree(const Problem& problem, F& f) {
  f(problem.objective());
  for (const auto& [name, constraint] : problem.constraints()) for_each_tree(constraint, f);
  for (const auto& [name, term] : problem.custom_penalty_terms()) for_each_tree(term, f);
}

template <class F>
void for_each_tree(const ModelObject& object, F&& f) {
  std::visit(Overloaded{
                 [&](const Expression& e) { f(e); },
                 [&](const Condition& c) { f(c); },
                 [&](const Problem* problem) { for_each_tree(*problem, f); },
                 [&](const auto& part) { for_each_tree(part, f); },
             },
             object);
}

}  // namespace vn
