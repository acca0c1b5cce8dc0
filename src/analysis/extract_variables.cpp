#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/extract.hpp"
#include "model/expression/same.hpp"

namespace vn {

namespace {

// The name a variable is filed under: its own, or for an array length that of its array.
std::string_view name_of(const Expression& e) {
  return visit(e, Overloaded{
                      [](const Subscript& s) { return name_of(s.variable); },
                      [](const ArrayLength& a) { return name_of(a.array); },
                      [](const auto& record) -> std::string_view {
                        if constexpr (requires { record.name; }) {
                          return record.name;
                        } else {
                          return {};
                        }
                      },
                  });
}

class VariablesPass : public Walker<VariablesPass> {
 public:
  using Walker::on;

  // A variable met again, or one equal to a variable found before, has children equal to those
  // walked then: they hold no new variable, so the walk does not enter them.
  void on(const Placeholder& p) { collect(p); }
  void on(const Element& e) {
    if (collect(e)) walk_children(e);
  }
  void on(const ArrayLength& a) {
    if (collect(a)) walk_children(a);
  }
  void on(const DecisionVar& v) {
    if (!collect(v)) return;
    for (const Expression& axis : v.shape) walk(axis);  // the bounds are not visited
  }

  std::vector<Expression> found;

 private:
  // Whether the variable is new; a new one is appended. Candidates for equality are only the
  // variables of the same name, so that many distinct variables still cost O(n).
  template <class Record>
  bool collect(const Record& record) {
    if (!met_.insert(&record).second) return false;
    Expression e = expression_of(record);
    std::vector<size_t>& same_name = by_name_[name_of(e)];
    for (size_t k : same_name) {
      if (is_same(found[k], e)) return false;
    }
    same_name.push_back(found.size());
    found.push_back(std::move(e));
    return true;
  }

  std::unordered_set<const Node*> met_;
  // The names are those of nodes that `found` keeps alive.
  std::unordered_map<std::string_view, std::vector<size_t>> by_name_;
};

}  // namespace

std::vector<Expression> extract_variables(const ModelObject& object) {
  VariablesPass pass;
  for_each_tree(object, [&](const auto& tree) { pass.walk(tree); });
  return std::move(pass.found);
}

}  // namespace vn
