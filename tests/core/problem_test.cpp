/*
 * Checks the problem's duplicated-name check against a slow reference. A helper rebuilds the name
 * table from every part the new part would leave in place, then runs the new part's trees against
 * it. A seeded generator builds random objectives, constraints and penalty terms from a few names
 * and symbol kinds. At each step, the names the problem refused, parsed back from its error text,
 * must equal the reference's set, which must be empty when the part is accepted.
 */
#include <map>
#include <random>
#include <set>

#include "check.hpp"
#include "model/error.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/problem/named_symbols.hpp"
#include "model/problem/problem.hpp"

namespace vn {

namespace {

// The name check as a full walk over every part that remains, the first symbol of each name
// standing for it, then the new part's trees in order until one of them found a clash.
std::set<std::string> full_walk_clashes(const Problem& problem, const PartId& part,
                                        const PartTrees& new_trees) {
  std::map<std::string, Expression> table;
  const auto enter = [&](const PartTrees& trees) {
    for (const auto& tree : trees) {
      std::visit(
          [&](const auto& t) {
            for_each_named_symbol(t, [&](const std::string& name, const Expression& symbol) {
              // try_emplace keeps the first symbol seen for each name, so later symbols in the
              // remaining parts never overwrite it.
              table.try_emplace(name, symbol);
            });
          },
          tree);
    }
  };
  // The walk leaves out the part being set: the current objective for a new objective, and the
  // constraint or penalty term of the same name for a new one of that kind.
  if (part.kind != PartId::Objective) enter({problem.objective()});
  for (const auto& [name, constraint] : problem.constraints()) {
    if (part.kind != PartId::Constraint || name != part.name) enter(trees_of(constraint));
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    if (part.kind != PartId::PenaltyTerm || name != part.name) enter(trees_of(term));
  }
  std::set<std::string> found;
  for (const auto& tree : new_trees) {
    // Tested before each tree, so every clash inside the first clashing tree is collected, but
    // later trees are not looked at.
    if (!found.empty()) break;
    std::visit(
        [&](const auto& t) {
          for_each_named_symbol(t, [&](const std::string& name, const Expression& symbol) {
            // Names first seen in the new part are entered too, so two disagreeing symbols within
            // the new part also count as a clash.
            auto [entry, is_new] = table.try_emplace(name, symbol);
            if (!is_new && !symbols_agree(entry->second, symbol)) found.insert(name);
          });
        },
        tree);
  }
  return found;
}

// The names the problem refused, read back from its message.
std::set<std::string> refused_names(const std::string& message) {
  const std::string prefix = "Duplicated name -- different variables share the same name(s): ";
  std::set<std::string> names;
  size_t at = prefix.size();
  // Splits the text after the prefix on ", ". With "...: a, c" the pieces are a and c. After the
  // last piece, at becomes size + 2, which ends the loop.
  while (at <= message.size()) {
    size_t end = message.find(", ", at);
    if (end == std::string::npos) end = message.size();
    names.insert(message.substr(at, end - at));
    at = end + 2;
  }
  return names;
}

}  // namespace

// Random sequences of objectives, constraints and penalty terms over a few names, each name
// taken by symbols of several kinds: the kept table must answer as the full walk does, and a
// refused part must change nothing.
VN_TEST(name_check_answers_as_the_full_walk) {
  // A fixed seed makes every run draw the same sequence, so a failure repeats.
  std::mt19937 random(12345);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const char* names[] = {"a", "b", "c", "d"};
  const auto symbol = [&]() -> Expression {
    const std::string name = names[pick(4)];
    switch (pick(5)) {
      case 0:
        return make_placeholder(name, 0, {}, {});
      case 1:
        return make_placeholder(name, 0, OptText("\\alpha"), {});  // agrees with case 0
      case 2:
        return make_decision_var(DecisionVarKind::Binary, name, {}, {}, {}, {}, {});
      case 3: {
        const Expression bound = number_lit(Number(int64_t{1}));
        return make_decision_var(DecisionVarKind::Integer, name, {}, bound, bound, {}, {});
      }
      default:
        return make_element(
            name, make_range(number_lit(Number(int64_t{0})), make_placeholder("n", 0, {}, {})), {},
            {});
    }
  };
  const auto tree = [&] {
    std::vector<Expression> terms;
    for (size_t n = 1 + pick(3); n > 0; --n) terms.push_back(symbol());
    return make_commutative(std::move(terms), CommutativeKind::Add);
  };
  size_t refused = 0, accepted = 0;
  for (int run = 0; run < 20; ++run) {
    Problem problem("p", ProblemSense::Minimize);
    for (int step = 0; step < 60; ++step) {
      const size_t kind = pick(3);
      // Only four part names, k to n, so the same part name comes up often within a run.
      const std::string name = std::string(1, static_cast<char>('k' + pick(4)));
      // Kinds 0, 1 and 2 stand for objective, constraint and penalty term here and in the calls
      // below; an objective part carries an empty name.
      PartId part{static_cast<PartId::Kind>(kind), kind == 0 ? "" : name};
      Constraint constraint{tree(), tree(), name, {}, ConstraintSense::Equal};
      CustomPenaltyTerm term{tree(), name, {}};
      const Expression objective = tree();
      const PartTrees trees = kind == 0   ? PartTrees{objective}
                              : kind == 1 ? trees_of(constraint)
                                          : trees_of(term);
      // Computed before the call, from the problem as it stands before the new part goes in.
      const std::set<std::string> expected = full_walk_clashes(problem, part, trees);
      const size_t constraints = problem.constraints().size();
      const Node* objective_before = problem.objective().node();
      std::set<std::string> got;
      try {
        if (kind == 0) problem.set_objective(objective);
        if (kind == 1) problem.add(constraint);
        if (kind == 2) problem.add(term);
        ++accepted;
      } catch (const Error& error) {
        got = refused_names(error.what());
        // A refused part must leave the problem as it was: the constraint count and the objective
        // node are compared with those taken before the call.
        VN_CHECK(problem.constraints().size() == constraints);
        VN_CHECK(problem.objective().node() == objective_before);
        ++refused;
      }
      // When the call succeeds, got stays empty, so an accepted part also requires the reference
      // to find no clash.
      VN_CHECK(got == expected);
    }
  }
  // Both outcomes must occur often across the 1200 steps, so neither branch goes untested.
  VN_CHECK(refused > 100 && accepted > 100);
}

}  // namespace vn
