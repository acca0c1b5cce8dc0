/*
 * Fills a problem one part at a time, checking names before storing anything. Each objective,
 * constraint or penalty term is turned into its list of trees. Those trees are walked against the
 * symbol table under the part's id, and the part is stored only when no name clashes. A clash
 * raises the modeling error before the table or any map is touched, so the problem keeps its
 * earlier state.
 */
#include "model/problem/problem.hpp"

#include "model/error.hpp"

namespace vn {

namespace {

void add_forall(PartTrees& trees, const ForallList& forall) {
  for (const ForallItem& item : forall) {
    // An element goes in before its condition, the order the name check walks them.
    trees.emplace_back(item.element);
    if (item.condition) trees.emplace_back(item.condition);
  }
}

}  // namespace

PartTrees trees_of(const Constraint& constraint) {
  PartTrees trees = {constraint.left, constraint.right};
  add_forall(trees, constraint.forall);
  return trees;
}

PartTrees trees_of(const CustomPenaltyTerm& term) {
  PartTrees trees = {term.expression};
  add_forall(trees, term.forall);
  return trees;
}

Problem::Problem(std::string name, ProblemSense sense)
    : name_(std::move(name)), sense_(sense), objective_(number_lit(Number(int64_t{0}))) {}

void Problem::enter_names(const PartId& part, const PartTrees& trees) {
  SymbolTable::Walked walked = symbols_.walk(trees, part);
  // Only a clash-free walk reaches put, which swaps the part's old names for the new ones.
  if (walked.clashes.empty()) return symbols_.put(part, std::move(walked.symbols));
  std::string list;
  // Clashes {x, y} give the list "x, y".
  for (const std::string& name : walked.clashes) list += (list.empty() ? "" : ", ") + name;
  modeling_error("Duplicated name -- different variables share the same name(s): " + list);
}

void Problem::set_objective(Expression objective) {
  const PartId part{PartId::Objective, ""};
  // Checked before the assignment, so a refused objective leaves the old one in place.
  enter_names(part, {objective});
  objective_ = std::move(objective);
}

void Problem::add(Constraint constraint) {
  add_part(PartId::Constraint, constraints_, std::move(constraint));
}

void Problem::add(CustomPenaltyTerm term) {
  add_part(PartId::PenaltyTerm, penalty_terms_, std::move(term));
}

template <class Part>
void Problem::add_part(PartId::Kind kind, std::map<std::string, Part>& parts, Part part) {
  const PartId id{kind, part.name};
  enter_names(id, trees_of(part));
  // The key is copied before the part is moved into the map, so it is read from a part still
  // whole.
  std::string name = part.name;
  parts.insert_or_assign(std::move(name), std::move(part));
}

}  // namespace vn
