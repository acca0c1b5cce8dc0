/*
 * Checks a part's names against the rest of the problem, then records them. walk only reads the
 * table; put applies the result, and Problem calls it only after a walk with no clash. Each name's
 * entry keeps one symbol and a count of the parts that hold the name. A part being replaced is
 * discounted through `leaving` rather than removed before the check.
 */
#include "model/problem/symbol_table.hpp"

#include <algorithm>
#include <set>

#include "model/expression/same.hpp"
#include "model/problem/named_symbols.hpp"

namespace vn {

bool symbols_agree(const Expression& a, const Expression& b) { return is_same(a, b); }

namespace {

template <class F>
void for_each_symbol(const PartTrees& trees, size_t tree, F&& f) {
  std::visit([&](const auto& t) { for_each_named_symbol(t, f); }, trees[tree]);
}

}  // namespace

SymbolTable::Walked SymbolTable::walk(const PartTrees& trees, const PartId& replaced) const {
  std::set<std::string> leaving;
  if (auto part = names_of_part_.find(replaced); part != names_of_part_.end()) {
    leaving.insert(part->second.begin(), part->second.end());
  }
  Walked walked;
  std::unordered_map<std::string, size_t> first_of;  // each name's place in walked.symbols
  const auto record = [&](const std::string& name) {
    std::vector<std::string>& found = walked.clashes;
    // Each clashing name is listed once, however often it clashes.
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  };
  // The loop stops after the first tree that found a clash.
  for (size_t tree = 0; tree < trees.size() && walked.clashes.empty(); ++tree) {
    for_each_symbol(trees, tree, [&](const std::string& name, const Expression& symbol) {
      // A name keeps the place of its first appearance, and later meetings compare against that
      // symbol.
      auto [first, is_new] = first_of.try_emplace(name, walked.symbols.size());
      if (is_new) walked.symbols.emplace_back(name, symbol);
      auto entry = entries_.find(name);
      // When the only holder is the part being replaced (parts 1, leaving 1), its symbol no longer
      // counts, and the name is checked only within this walk.
      if (entry != entries_.end() && entry->second.parts > leaving.count(name)) {
        if (!symbols_agree(entry->second.symbol, symbol)) record(name);
      } else if (!is_new && !symbols_agree(walked.symbols[first->second].second, symbol)) {
        record(name);
      }
    });
  }
  return walked;
}

void SymbolTable::put(const PartId& part, std::vector<std::pair<std::string, Expression>> symbols) {
  if (auto old = names_of_part_.find(part); old != names_of_part_.end()) {
    for (const std::string& name : old->second) {
      auto entry = entries_.find(name);
      // The entry goes once its last part leaves.
      if (--entry->second.parts == 0) entries_.erase(entry);
    }
    names_of_part_.erase(old);
  }
  // A part with no names gets no list in names_of_part_.
  if (symbols.empty()) return;
  std::vector<std::string>& names = names_of_part_[part];
  for (auto& [name, symbol] : symbols) {
    // A name already present keeps its stored symbol; the walk showed the new one agrees.
    auto [entry, is_new] = entries_.try_emplace(name, Entry{std::move(symbol), 0});
    ++entry->second.parts;
    names.push_back(std::move(name));
  }
}

}  // namespace vn
