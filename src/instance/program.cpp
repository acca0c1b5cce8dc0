/*
 * Turns a problem's expression and condition trees into the flat arrays of a Program. `lower`
 * first declares every decision variable so each has an id, then lowers their shapes and bounds,
 * the objective, each constraint and each penalty term. Lowering keeps maps from tree nodes,
 * placeholder names, element names and variable names to ids, so a shared subtree becomes one node
 * and each name one entry. A node's children are always lowered before the node is appended, so a
 * child's id is smaller than its parent's, and `has_variable` can be read from the children when
 * the parent is added.
 */
#include "instance/program.hpp"

#include <unordered_map>

#include "model/depth_guard.hpp"
#include "model/error.hpp"
#include "model/expression/visit.hpp"

namespace vn {

namespace {

class Lowering {
 public:
  Lowering(Program& program, const InstanceData& data) : program_(program), data_(data) {}

  void declare_variable(const DecisionVar& variable) {
    // The id is the position the variable is about to take in program_.variables.
    variable_ids_.emplace(variable.name, static_cast<uint32_t>(program_.variables.size()));
    ProgramVariable lowered;
    lowered.name = variable.name;
    lowered.kind = variable.kind;
    // A bound with at least one axis is an array that must have the variable's shape; a bound with
    // no axes is one number for every entry.
    lowered.lower_is_array = ndim(variable.lower_bound) > 0;
    lowered.upper_is_array = ndim(variable.upper_bound) > 0;
    // The pointer is read back by lower_variables within the same call to `lower`, so the symbols
    // must stay alive until then.
    lowered.source = &variable;
    program_.variables.push_back(std::move(lowered));
  }

  // The shapes and bounds are lowered once every variable has its id.
  void lower_variables() {
    for (ProgramVariable& variable : program_.variables) {
      const DecisionVar& source = *variable.source;
      for (const Expression& axis : source.shape) variable.shape.push_back(lower(axis));
      variable.lower = lower(source.lower_bound);
      variable.upper = lower(source.upper_bound);
    }
  }

  // An expression or a condition, each node lowered once however often the trees share it.
  template <class Tree>
  ProgramNodeId lower(const Tree& tree) {
    // An absent tree, such as a missing right side, condition or bound, lowers to kNoNode, which
    // the program's structs use to mean "none".
    if (!tree) return kNoNode;
    // The cache is keyed by the tree node's address, so a node shared by several trees returns the
    // id it got the first time.
    if (auto found = lowered_.find(tree.node()); found != lowered_.end()) return found->second;
    DepthGuard guard;
    const ProgramNodeId id = visit(tree, [&](const auto& record) { return on(record); });
    // The source is set only after the visit, because the id exists only once the visit's `add`
    // has run.
    program_.nodes[id].source = tree.node();
    // The node is cached only after its whole subtree is in, so the cache never holds a half-built
    // node.
    lowered_.emplace(tree.node(), id);
    return id;
  }

  // Lowers the element of a sum, product or forall item and what it runs over: a Range gives start
  // and end nodes, and anything else is the array whose rows the element takes.
  ProgramBinding binding(const Expression& index, const Condition& condition) {
    const Element& element = index.as<Element>();
    ProgramBinding binding;
    binding.element = element_id(element.name);
    if (const Range* range = std::get_if<Range>(&element.belong_to)) {
      binding.domain.is_range = true;
      binding.domain.start = lower(range->start);
      binding.domain.end = lower(range->end);
    } else {
      binding.domain.array = lower(std::get<Expression>(element.belong_to));
    }
    binding.condition = lower(condition);
    return binding;
  }

 private:
  ProgramNodeId on(const NumberLit& literal) {
    ProgramNode node{Op::Number};
    node.value = literal.value.as_double();
    return add(node, {});
  }

  // Only a placeholder's first use registers a ProgramArray; later uses reuse its index. The
  // Program keeps a pointer into `data_`, so the data must outlive it.
  ProgramNodeId on(const Placeholder& p) {
    auto found = array_ids_.find(p.name);
    if (found == array_ids_.end()) {
      auto data = data_.find(p.name);
      if (data == data_.end()) {
        fail(ErrorKind::Value, "no data is given for the placeholder " + p.name);
      }
      found = array_ids_.emplace(p.name, static_cast<uint32_t>(program_.arrays.size())).first;
      program_.arrays.push_back({p.name, &data->second});
    }
    ProgramNode node{Op::Data};
    node.id = found->second;
    return add(node, {});
  }

  ProgramNodeId on(const Element& element) {
    ProgramNode node{Op::Element};
    node.id = element_id(element.name);
    return add(node, {});
  }

  // The lookup uses `at`, which throws std::out_of_range for a variable that was not declared
  // first; this is why `lower` declares every variable before lowering any expression.
  ProgramNodeId on(const DecisionVar& variable) {
    ProgramNode node{Op::Variable};
    node.id = variable_ids_.at(variable.name);
    node.has_variable = true;
    return add(node, {});
  }

  // The subscripted expression is child 0 and the indices follow in order, as Op::Entry expects.
  ProgramNodeId on(const Subscript& subscript) {
    std::vector<ProgramNodeId> children{lower(subscript.variable)};
    for (const Expression& index : subscript.subscripts) children.push_back(lower(index));
    return add(ProgramNode{Op::Entry}, children);
  }

  ProgramNodeId on(const ArrayLength& length) {
    ProgramNode node{Op::Length};
    node.axis = length.axis;
    return add(node, {lower(length.array)});
  }

  ProgramNodeId on(const UnaryOp& op) {
    return add(ProgramNode{Op::Unary, static_cast<uint8_t>(op.kind)}, {lower(op.operand)});
  }

  ProgramNodeId on(const BinaryOp& op) {
    return add(ProgramNode{Op::Binary, static_cast<uint8_t>(op.kind)},
               {lower(op.left), lower(op.right)});
  }

  ProgramNodeId on(const CommutativeOp& op) {
    std::vector<ProgramNodeId> children;
    children.reserve(op.terms().size());
    for (const Expression& term : op.terms()) children.push_back(lower(term));
    return add(ProgramNode{Op::Commutative, static_cast<uint8_t>(op.kind)}, children);
  }

  // The binding and body are stored in program_.reductions and found through `id`, not through
  // children. The node therefore has no children, and its has_variable must be copied from the
  // body, because `add` reads it only from children.
  ProgramNodeId on(const ReductionOp& op) {
    ProgramReduction reduction{binding(op.index, op.condition), lower(op.operand)};
    ProgramNode node{Op::Reduction, static_cast<uint8_t>(op.kind)};
    node.id = static_cast<uint32_t>(program_.reductions.size());
    node.has_variable = program_[reduction.body].has_variable;
    program_.reductions.push_back(reduction);
    return add(node, {});
  }

  ProgramNodeId on(const ComparisonOp& op) {
    return add(ProgramNode{Op::Comparison, static_cast<uint8_t>(op.kind)},
               {lower(op.left), lower(op.right)});
  }

  ProgramNodeId on(const LogicalOp& op) {
    std::vector<ProgramNodeId> children;
    for (const Condition& term : op.terms) children.push_back(lower(term));
    return add(ProgramNode{Op::Logical, static_cast<uint8_t>(op.kind)}, children);
  }

  // Each node's children occupy one contiguous slice of the shared children array, given by
  // first_child and child_count.
  ProgramNodeId add(ProgramNode node, const std::vector<ProgramNodeId>& children) {
    node.first_child = static_cast<uint32_t>(program_.children.size());
    node.child_count = static_cast<uint32_t>(children.size());
    for (ProgramNodeId child : children) node.has_variable |= program_[child].has_variable;
    program_.children.insert(program_.children.end(), children.begin(), children.end());
    // The node count must stay below kNoNode so that no real id equals the sentinel, and the child
    // count must stay below UINT32_MAX so that first_child fits.
    if (program_.nodes.size() >= kNoNode || program_.children.size() >= UINT32_MAX) {
      fail(ErrorKind::Value, "the problem has more nodes than an instance can be built from");
    }
    program_.nodes.push_back(node);
    return static_cast<ProgramNodeId>(program_.nodes.size() - 1);
  }

  // Elements are identified by name alone: two sums over `i` share one id.
  uint32_t element_id(const std::string& name) {
    auto [found, added] =
        element_ids_.emplace(name, static_cast<uint32_t>(program_.elements.size()));
    if (added) program_.elements.push_back(name);
    return found->second;
  }

  Program& program_;
  const InstanceData& data_;
  std::unordered_map<const Node*, ProgramNodeId> lowered_;
  std::unordered_map<std::string, uint32_t> array_ids_;
  std::unordered_map<std::string, uint32_t> element_ids_;
  std::unordered_map<std::string, uint32_t> variable_ids_;
};

template <class Part>
std::vector<ProgramBinding> forall_of(Lowering& lowering, const Part& part) {
  std::vector<ProgramBinding> forall;
  for (const ForallItem& item : part.forall) {
    forall.push_back(lowering.binding(item.element, item.condition));
  }
  return forall;
}

}  // namespace

// All variables are declared before anything is lowered, and their shapes and bounds are lowered
// before the objective, because any expression may name a variable.
Program lower(const Problem& problem, const ProblemSymbols& symbols, const InstanceData& data) {
  Program program;
  program.sense = problem.sense();
  Lowering lowering(program, data);
  for (const auto& [name, variable] : symbols.decision_variables) {
    lowering.declare_variable(variable.as<DecisionVar>());
  }
  lowering.lower_variables();
  program.objective = lowering.lower(problem.objective());
  for (const auto& [name, constraint] : problem.constraints()) {
    ProgramPart part{name, constraint.sense, forall_of(lowering, constraint), kNoNode, kNoNode};
    part.left = lowering.lower(constraint.left);
    part.right = lowering.lower(constraint.right);
    program.constraints.push_back(std::move(part));
  }
  for (const auto& [name, term] : problem.custom_penalty_terms()) {
    // A penalty term has no right side and is stored with the Equal sense; only its left
    // expression is lowered.
    ProgramPart part{name, ConstraintSense::Equal, forall_of(lowering, term), kNoNode, kNoNode};
    part.left = lowering.lower(term.expression);
    program.penalties.push_back(std::move(part));
  }
  return program;
}

}  // namespace vn
