#pragma once

#include "model/constraint/element_set.hpp"

namespace vn {

// The elements that occur in an expression or condition: `bound` are those that index a
// reduction; `free` are those that occur outside every reduction they index, so that a
// constraint's forall list must give them.
struct ElementClassification {
  ElementSet bound;
  ElementSet free;
};

ElementClassification classify_elements(const Expression& e);
ElementClassification classify_elements(const Condition& c);

}  // namespace vn
