/*
 * Collects the nodes a predicate accepts: each expression and condition the pass is asked to walk
 * goes through `take`, which tests and records it before handing it to the base walker.
 */
#include "analysis/extract.hpp"

#include "model/expression/visit.hpp"

namespace vn {

namespace {

class NodesPass : public Walker<NodesPass> {
 public:
  NodesPass(const std::function<bool(const AnyNode&)>& keep, std::vector<AnyNode>& found)
      : keep_(keep), found_(found) {}
  using Walker::on;

  void walk(const Expression& e) { take(e); }
  void walk(const Condition& c) { take(c); }

  // Only the shape axes are walked, so a variable's bounds yield no nodes.
  void on(const DecisionVar& v) {
    for (const Expression& axis : v.shape) walk(axis);
  }

 private:
  template <class Handle>
  void take(const Handle& node) {
    // Recording first puts each node ahead of its children in `found`.
    if (keep_(node)) found_.push_back(node);
    Walker::walk(node);
  }

  const std::function<bool(const AnyNode&)>& keep_;
  std::vector<AnyNode>& found_;
};

}  // namespace

std::vector<AnyNode> extract_nodes(const ModelObject& object,
                                   const std::function<bool(const AnyNode&)>& keep) {
  std::vector<AnyNode> found;
  NodesPass pass(keep, found);
  for_each_tree(object, [&](const auto& tree) { pass.walk(tree); });
  return found;
}

}  // namespace vn
