#include "evaluate/placeholder_usage.hpp"

#include "model/expression/visit.hpp"

namespace vn {

namespace {

// The placeholder whose data an array expression reads, and how many axes of it lie above
// the expression (its subscripts, or the rows an element stands for); none for other arrays.
struct ArrayRoot {
  const Placeholder* placeholder = nullptr;
  uint64_t depth = 0;
};

ArrayRoot root_of(const Expression& array) {
  DepthGuard guard;  // elements over elements nest as deep as their placeholder has axes
  if (const Placeholder* p = array.get_if<Placeholder>()) return {p, 0};
  if (const Subscript* s = array.get_if<Subscript>()) {
    ArrayRoot root = root_of(s->variable);
    root.depth += s->subscripts.size();
    return root;
  }
  if (const Element* e = array.get_if<Element>()) {
    if (const Expression* set = std::get_if<Expression>(&e->belong_to)) {
      ArrayRoot root = root_of(*set);
      root.depth += 1;  // an element is one row of its set
      return root;
    }
  }
  return {};
}

class UsagePass : public Walker<UsagePass> {
 public:
  using Walker::on;

  explicit UsagePass(ProblemSymbols& symbols) : symbols_(symbols) {}
  void set_part(std::string part) { part_ = std::move(part); }

  // Parts are walked one after another, so a part already noted is the last one: looking
  // further back would cost time in the number of parts at every use.
  void on(const Placeholder& p) {
    PlaceholderUse& use = use_of(p);
    if (use.used_in.empty() || use.used_in.back() != part_) use.used_in.push_back(part_);
  }

  void on(const ArrayLength& length) {
    const ArrayRoot root = root_of(length.array);
    if (root.placeholder && root.depth == 0) use_of(*root.placeholder).len_at.insert(length.axis);
    if (root.placeholder && root.depth > 0) use_of(*root.placeholder).jagged = true;
    walk_children(length);
  }

  void on(const Element& element) {
    if (const Expression* set = std::get_if<Expression>(&element.belong_to)) {
      const ArrayRoot root = root_of(*set);
      if (root.placeholder && root.depth > 0) use_of(*root.placeholder).jagged = true;
    }
    walk_children(element);
  }

  // The bounds of a variable are noted when it is first met: the problem's name check makes
  // every variable of one name the same.
  void on(const DecisionVar& variable) {
    if (symbols_.decision_variables.try_emplace(variable.name, expression_of(variable)).second) {
      for (const Expression* bound : {&variable.lower_bound, &variable.upper_bound}) {
        const ArrayRoot root = root_of(*bound);
        if (!root.placeholder) continue;
        std::vector<std::string>& bound_of = use_of(*root.placeholder).bound_of;
        if (bound_of.empty() || bound_of.back() != variable.name) bound_of.push_back(variable.name);
      }
    }
    walk_children(variable);
  }

 private:
  PlaceholderUse& use_of(const Placeholder& p) {
    PlaceholderUse& use = symbols_.placeholders[p.name];
    use.ndim = p.ndim;
    return use;
  }

  ProblemSymbols& symbols_;
  std::string part_;
};

void walk_trees(UsagePass& pass, const PartTrees& trees) {
  for (const auto& tree : trees) std::visit([&](const auto& t) { pass.walk(t); }, tree);
}

}  // namespace

ProblemSymbols symbols_of(const Problem& problem) {
  ProblemSymbols symbols;
  UsagePass pass(symbols);
  if (problem.objective()) {
    pass.set_part("objective");
    pass.walk(problem.objective());
  }
  for (const auto& [name, constraint] : problem.constraints()) {
    pass.set_part("constraint " + name);
    walk_trees(pass, trees_of(constraint));
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    pass.set_part("penalty term " + name);
    walk_trees(pass, trees_of(term));
  }
  return symbols;
}

}  // namespace vn
