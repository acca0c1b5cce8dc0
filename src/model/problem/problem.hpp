#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/constraint/constraint.hpp"
#include "model/custom_penalty_term/custom_penalty_term.hpp"
#include "model/problem/symbol_table.hpp"

namespace vn {

enum class ProblemSense : uint8_t { Minimize, Maximize };

// One optimization model: a name, a sense, an objective, and named constraints and penalty
// terms kept in byte-wise order of their names. It is filled one part at a time, and refuses a
// part that would give one name to two different symbols; a refused part changes nothing.
class Problem {
 public:
  Problem(std::string name, ProblemSense sense);

  const std::string& name() const { return name_; }
  ProblemSense sense() const { return sense_; }
  void set_sense(ProblemSense sense) { sense_ = sense; }
  const Expression& objective() const { return objective_; }
  const std::map<std::string, Constraint>& constraints() const { return constraints_; }
  const std::map<std::string, CustomPenaltyTerm>& custom_penalty_terms() const {
    return penalty_terms_;
  }

  // The objective is replaced; a constraint or penalty term of the same name is replaced.
  void set_objective(Expression objective);
  void add(Constraint constraint);
  void add(CustomPenaltyTerm term);

 private:
  // Enters the part's names in the symbol table, or raises the duplicated-name error (and
  // changes nothing) when the part clashes with what will remain.
  void enter_names(const PartId& part, const PartTrees& trees);
  // Files a constraint or penalty term under its name once its names are checked.
  template <class Part>
  void add_part(PartId::Kind kind, std::map<std::string, Part>& parts, Part part);

  std::string name_;
  ProblemSense sense_;
  Expression objective_;
  std::map<std::string, Constraint> constraints_;
  std::map<std::string, CustomPenaltyTerm> penalty_terms_;
  SymbolTable symbols_;
};

// The trees of each part, in the order the name check walks them: a constraint's sides, then
// its forall elements and conditions.
PartTrees trees_of(const Constraint& constraint);
PartTrees trees_of(const CustomPenaltyTerm& term);

}  // namespace vn
