#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/expression/expression.hpp"
#include "model/expression/same.hpp"

namespace vn {

// A set of elements under element identity: two elements are one when their names, their
// dimensionalities and the sets they belong to are the same (their LaTeX and description do
// not count). Iteration follows insertion, so messages that list elements are reproducible.
class ElementSet {
 public:
  // Whether the element was new.
  bool insert(const Expression& element) {
    auto [slot, inserted] = positions_.try_emplace(element, items_.size());
    if (inserted) items_.push_back(element);
    return inserted;
  }
  bool contains(const Expression& element) const { return positions_.contains(element); }
  size_t size() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  struct Hash {
    size_t operator()(const Expression& e) const {
      const Element& element = e.as<Element>();
      return std::hash<std::string>()(element.name) * 31 + element.ndim;
    }
  };
  struct Identity {
    bool operator()(const Expression& a, const Expression& b) const { return is_same(a, b); }
  };

  std::vector<Expression> items_;
  std::unordered_map<Expression, size_t, Hash, Identity> positions_;
};

}  // namespace vn
