#include "model/constraint/element_classification.hpp"

#include "model/expression/visit.hpp"

namespace vn {

namespace {

// An element is bound inside its own reduction only (the condition and the operand), so an
// occurrence beside the reduction is free whether it comes before or after it. The walk enters
// the set of every element it meets, and a subscript's variable, but not a decision variable's
// shape or bounds. What binds an element is decided kind by kind, so the pass names them all.
class Classification : public Walker<Classification, Answers::EveryKind> {
 public:
  void on(const NumberLit&) {}
  void on(const Placeholder&) {}
  // Kinds that bind nothing: their children are classified as they stand.
  void on(const Subscript& s) { walk_children(s); }
  void on(const ArrayLength& a) { walk_children(a); }
  void on(const UnaryOp& op) { walk_children(op); }
  void on(const BinaryOp& op) { walk_children(op); }
  void on(const CommutativeOp& op) { walk_children(op); }
  void on(const ComparisonOp& op) { walk_children(op); }
  void on(const LogicalOp& op) { walk_children(op); }

  void on(const Element& element) {
    Expression handle = expression_of(element);
    if (!in_scope(handle)) result.free.insert(handle);
    walk_children(element);
  }

  void on(const DecisionVar&) {}

  void on(const ReductionOp& reduction) {
    const Element& index = reduction.index.as<Element>();
    result.bound.insert(reduction.index);
    walk_children(index);
    scope_.push_back(reduction.index);
    if (reduction.condition) walk(reduction.condition);
    walk(reduction.operand);
    scope_.pop_back();
  }

  ElementClassification result;

 private:
  // The indices of the reductions the walk is inside, innermost last.
  bool in_scope(const Expression& element) const {
    for (const Expression& index : scope_) {
      if (is_equivalent(index, element)) return true;
    }
    return false;
  }

  std::vector<Expression> scope_;
};

}  // namespace

ElementClassification classify_elements(const Expression& e) {
  Classification walk;
  walk.walk(e);
  return std::move(walk.result);
}

ElementClassification classify_elements(const Condition& c) {
  Classification walk;
  walk.walk(c);
  return std::move(walk.result);
}

}  // namespace vn
