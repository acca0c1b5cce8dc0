#pragma once

#include <optional>

#include "model/expression/expression.hpp"

namespace vn {

// What an offered node must come back as: a scalar expression, or an object of one class (of
// any dimensionality) where only that class fits.
enum class Expected { Scalar, Placeholder, Element, DecisionVar, Subscript };

// Whether a failed offer ends the replacement, or leaves the node to be descended into.
enum class OnFailure { Raise, Descend };

// The caller's side of a replacement: it shows each offered node to the user's callback and
// reads the answer back. A failure (the callback raised, or its answer is not what was
// expected) throws, unless `on_failure` is Descend and the caller judges the failure an
// ordinary one: then the answer is empty.
class Replacer {
 public:
  virtual std::optional<Expression> offer(const Expression& node, Expected expected,
                                          OnFailure on_failure) = 0;
  // A condition is offered only where a failure descends.
  virtual std::optional<Condition> offer(const Condition& node) = 0;

 protected:
  ~Replacer() = default;
};

// The expression rewritten top-down: every node is offered to `replacer`; a node answered by a
// different one is replaced with its whole subtree, any other is descended into and rebuilt
// through the constructors of its kind (whose errors propagate). The input is never changed;
// parts that nothing changed are shared with it.
Expression replace(const Expression& e, Replacer& replacer);

}  // namespace vn
