#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/constraint/forall.hpp"

namespace vn {

// One part of a problem: its objective, or a constraint or penalty term by name.
struct PartId {
  enum Kind { Objective, Constraint, PenaltyTerm } kind;
  std::string name;
  friend auto operator<=>(const PartId&, const PartId&) = default;
};

// The trees of a part in the order the name check walks them.
using PartTrees = std::vector<std::variant<Expression, Condition>>;

// What the name check of a problem needs, kept up to date as parts come and go: for each name,
// a symbol of that name and how many parts hold one. Every part was checked against all others
// when it came, so the symbols of one name in a problem all agree, and any of them stands for
// all; a part is then checked in the time of its own walk, whatever the problem's size.
class SymbolTable {
 public:
  // What one walk of a part's trees finds: a symbol for each of its names, in order of first
  // appearance, and the names it would give to two different symbols.
  struct Walked {
    std::vector<std::pair<std::string, Expression>> symbols;
    std::vector<std::string> clashes;
  };

  // The part's trees walked in order, given that the part `replaced` (if the problem holds it)
  // leaves; the walk stops after the first tree that found a clash.
  Walked walk(const PartTrees& trees, const PartId& replaced) const;

  // The symbols of a part walked without a clash replace those of the part of the same id.
  void put(const PartId& part, std::vector<std::pair<std::string, Expression>> symbols);

 private:
  struct Entry {
    Expression symbol;
    size_t parts;
  };
  std::unordered_map<std::string, Entry> entries_;
  std::map<PartId, std::vector<std::string>> names_of_part_;
};

// Whether two symbols of one name are the same symbol: the same kind and the same defining
// fields (LaTeX and descriptions do not count).
bool symbols_agree(const Expression& a, const Expression& b);

}  // namespace vn
