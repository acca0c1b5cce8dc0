#include "model/problem/symbol_table.hpp"

#include <algorithm>
#include <set>

#include "model/expression/same.hpp"
#include "model/problem/named_symbols.hpp"

namespace vn {

bool symbols_agree(const Expression& a, const Expression& b) { return is_equivalent(a, b); }

namespace {

template <class F>
void for_each_symbol(const PartTrees& trees, size_t tree, F&& f) {
  std::visit([&](const auto& t) { for_each_named_symbol(t, f); }, trees[tree]);
}

}  // namespace

std::vector<std::string> SymbolTable::clashes(const PartTrees& trees,
                                              const PartId& replaced) const {
  std::set<std::string> leaving;
  if (auto part = names_of_part_.find(replaced); part != names_of_part_.end()) {
    leaving.insert(part->second.begin(), part->second.end());
  }
  std::unordered_map<std::string, Expression> entered;  // names the part brings in
  std::vector<std::string> found;
  const auto record = [&](const std::string& name) {
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  };
  for (size_t tree = 0; tree < trees.size() && found.empty(); ++tree) {
    for_each_symbol(trees, tree, [&](const std::string& name, const Expression& symbol) {
      auto entry = entries_.find(name);
      if (entry != entries_.end() && entry->second.parts > leaving.count(name)) {
        if (!symbols_agree(entry->second.symbol, symbol)) record(name);
        return;
      }
      auto [first, is_new] = entered.try_emplace(name, symbol);
      if (!is_new && !symbols_agree(first->second, symbol)) record(name);
    });
  }
  return found;
}

void SymbolTable::put(const PartId& part, const PartTrees& trees) {
  // The walk comes first, so that nothing changes when it fails (a tree too deep).
  std::vector<std::pair<std::string, Expression>> symbols;
  std::set<std::string> seen;
  for (size_t tree = 0; tree < trees.size(); ++tree) {
    for_each_symbol(trees, tree, [&](const std::string& name, const Expression& symbol) {
      if (seen.insert(name).second) symbols.emplace_back(name, symbol);
    });
  }
  if (auto old = names_of_part_.find(part); old != names_of_part_.end()) {
    for (const std::string& name : old->second) {
      auto entry = entries_.find(name);
      if (--entry->second.parts == 0) entries_.erase(entry);
    }
    names_of_part_.erase(old);
  }
  if (symbols.empty()) return;
  std::vector<std::string>& names = names_of_part_[part];
  for (auto& [name, symbol] : symbols) {
    auto [entry, is_new] = entries_.try_emplace(name, Entry{symbol, 0});
    ++entry->second.parts;
    names.push_back(std::move(name));
  }
}

}  // namespace vn
