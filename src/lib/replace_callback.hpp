#pragma once

#include "lib/py/ref.hpp"
#include "replace/replace.hpp"

namespace vn::bind {

// The user's replacer as the replacement sees it. Each offer calls it with a new object holding
// the node and converts what it returns; nothing borrowed is kept across the call, which may
// run any code. A failure is dropped only where the replacement descends and only when it is
// an ordinary error (an Exception): KeyboardInterrupt, SystemExit and the like always end it.
class ReplaceCallback final : public Replacer {
 public:
  explicit ReplaceCallback(py::Ref callable) : callable_(std::move(callable)) {}

  std::optional<Expression> offer(const Expression& node, Expected expected,
                                  OnFailure on_failure) override;
  std::optional<Condition> offer(const Condition& node) override;

 private:
  template <class Handle, class Convert>
  std::optional<Handle> call(const Handle& node, OnFailure on_failure, Convert&& convert);

  py::Ref callable_;
};

}  // namespace vn::bind
