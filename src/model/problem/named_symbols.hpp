#pragma once

#include "model/expression/visit.hpp"

namespace vn {

// Calls `f(name, symbol)` with every named symbol of a tree (each placeholder, element and
// decision variable, as a handle) in the order a depth-first walk meets them. The walk enters every
// child: subscripts and their variables, array lengths, the set of each element, reductions,
// and the shape and bounds of each decision variable.
template <class F>
class NamedSymbols : public Walker<NamedSymbols<F>> {
 public:
  explicit NamedSymbols(F& f) : f_(f) {}
  using Walker<NamedSymbols<F>>::on;

  void on(const Placeholder& p) { f_(p.name, expression_of(p)); }
  void on(const Element& e) {
    f_(e.name, expression_of(e));
    this->walk_children(e);
  }
  void on(const DecisionVar& v) {
    f_(v.name, expression_of(v));
    this->walk_children(v);
  }

 private:
  F& f_;
};

template <class Tree, class F>
void for_each_named_symbol(const Tree& tree, F&& f) {
  NamedSymbols<std::remove_reference_t<F>> walk(f);
  walk.walk(tree);
}

}  // namespace vn
