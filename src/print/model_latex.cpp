#include "print/model_latex.hpp"

#include <array>
#include <map>
#include <utility>

#include "model/expression/arithmetic.hpp"
#include "model/expression/visit.hpp"
#include "model/text/latex_text.hpp"
#include "model/text/renderer.hpp"

namespace vn {

namespace {

// "\text{one\_hot}": names and descriptions set as text, escaped so that any of them renders.
std::string text_latex(std::string_view text) {
  std::string out = "\\text{";
  append_text_escaped(out, text);
  return out + "}";
}

std::string math_name(std::string_view name) {
  std::string out;
  append_math_name(out, name);
  return out;
}

// The last value of a range, its end less one, with literals folded: N - 1, 9.
std::string last_of(const Range& range) {
  return latex_standalone(subtraction(range.end, number_lit(Number(int64_t{1}))));
}

// "\forall i \in \left\{0,\ldots,N - 1\right\}", a condition as a set builder:
// "\forall j \in \left\{j \in S \mid j \neq i \right\}"; items joined by spaces.
std::string forall_latex(const ForallList& forall) {
  std::string out;
  for (const ForallItem& item : forall) {
    if (!out.empty()) out += " ";
    const std::string index = latex_root(item.element);
    const BelongTo& belong_to = item.element.as<Element>().belong_to;
    std::string set;
    if (const Range* range = std::get_if<Range>(&belong_to)) {
      set = "\\left\\{" + latex_standalone(range->start) + ",\\ldots," + last_of(*range) +
            "\\right\\}";
    } else {
      set = latex_root(std::get<Expression>(belong_to));
    }
    if (!item.condition) {
      out += "\\forall " + index + " \\in " + set;
    } else {
      out += "\\forall " + index + " \\in \\left\\{" + index + " \\in " + set + " \\mid " +
             latex_root(item.condition) + " \\right\\}";
    }
  }
  return out;
}

std::string row(const std::string& name, const std::string& formula, const ForallList& forall) {
  return " & " + text_latex(name) + " & \\displaystyle " + formula + " & " + forall_latex(forall) +
         " \\\\";
}

std::string constraint_row(const Constraint& constraint) {
  return row(constraint.name, latex_root(relation_of(constraint)), constraint.forall);
}

std::string penalty_row(const CustomPenaltyTerm& term) {
  return row(term.name, latex_standalone(term.expression), term.forall);
}

// The decision variables a problem uses, one set per kind in the order of the kinds, each
// ordered by dimensionality and then name; of two with the same both, the first met stays.
using VariableSet = std::map<std::pair<size_t, std::string_view>, const DecisionVar*>;
using Glossary = std::array<VariableSet, kDecisionVarRows.size()>;

// Meets the variables where they are used: not in shapes, bounds or the sets of elements. Which
// children are uses is decided kind by kind, so the pass names them all.
class CollectVariables : public Walker<CollectVariables, Answers::EveryKind> {
 public:
  explicit CollectVariables(Glossary& glossary) : glossary_(glossary) {}

  void on(const NumberLit&) {}
  void on(const Placeholder&) {}
  void on(const UnaryOp& op) { walk_children(op); }
  void on(const BinaryOp& op) { walk_children(op); }
  void on(const CommutativeOp& op) { walk_children(op); }
  void on(const ComparisonOp& op) { walk_children(op); }
  void on(const LogicalOp& op) { walk_children(op); }
  void on(const DecisionVar& v) {
    glossary_[static_cast<size_t>(v.kind)].try_emplace({v.shape.size(), v.name}, &v);
  }
  void on(const Subscript& s) {
    if (s.variable.is<DecisionVar>() || s.variable.is<Subscript>()) walk(s.variable);
    for (const Expression& subscript : s.subscripts) walk(subscript);
  }
  void on(const Element&) {}
  void on(const ArrayLength&) {}
  void on(const ReductionOp& r) {
    if (r.condition) walk(r.condition);
    walk(r.operand);
  }

 private:
  Glossary& glossary_;
};

// A bound that is one value per entry of the variable (an array) is written by name.
std::string bound_latex(const Expression& bound) {
  if (const Placeholder* array = bound.get_if<Placeholder>(); array && array->ndim > 0) {
    return math_name(array->name);
  }
  return ndim(bound) > 0 ? latex_root(bound) : latex_standalone(bound);
}

std::string variable_row(const DecisionVar& v) {
  std::string out = "& " + math_name(v.name) + " & " + std::to_string(v.shape.size()) +
                    "\\text{-dim " + row_of(v.kind).latex_word + " variable}";
  if (v.description) out += "& " + text_latex(*v.description);
  if (v.kind != DecisionVarKind::Binary) {
    out += "\\\\ & & \\text{lower bound: }" + bound_latex(v.lower_bound) +
           " & \\\\ & & \\text{upper bound: }" + bound_latex(v.upper_bound) + " & ";
  }
  return out + "\\\\";
}

}  // namespace

std::string problem_latex(const Problem& problem) {
  std::string constraints, penalties;
  Glossary glossary;
  CollectVariables collect(glossary);
  collect.walk(problem.objective());
  for (const auto& [name, constraint] : problem.constraints()) {
    if (constraints.empty()) constraints = "\\text{s.t.} & & & \\\\";
    constraints += constraint_row(constraint);
    collect.walk(constraint.left);
    collect.walk(constraint.right);
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    if (penalties.empty()) penalties = "\\text{penalty terms} & & & \\\\";
    penalties += penalty_row(term);
    collect.walk(term.expression);
  }
  bool any_variable = false;
  for (const VariableSet& set : glossary) any_variable |= !set.empty();

  const char* sense = problem.sense() == ProblemSense::Maximize ? "\\max" : "\\min";
  std::string out = "\\begin{array}{cccc}\n\\text{Problem:} & " + text_latex(problem.name()) +
                    " & & \\\\\n& & " + sense + " \\quad \\displaystyle " +
                    latex_standalone(problem.objective()) + " & \\\\\n" + constraints + "\n" +
                    penalties + "\n" + (any_variable ? "\\text{{where}} & & & \\\\" : "") + "\n";
  for (const VariableSet& set : glossary) {
    for (const auto& [key, variable] : set) out += variable_row(*variable);
    out += "\n";
  }
  return out + "\\end{array}";
}

std::string constraint_latex(const Constraint& constraint) {
  return "\\begin{array}{cccc}\n" + constraint_row(constraint) + "\n\\end{array}";
}

std::string custom_penalty_term_latex(const CustomPenaltyTerm& term) {
  return "\\begin{array}{cccc}\n" + penalty_row(term) + "\n\\end{array}";
}

}  // namespace vn
