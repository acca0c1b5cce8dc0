#include "protobuf/node_table.hpp"

#include <algorithm>
#include <bit>

#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/visit.hpp"
#include "protobuf/messages.hpp"

namespace vn {

namespace {

// The members of ExprNode's oneof `kind`, by field number: the reader's list.
using Member = message::NodeKind;

// Calls `f` with the record of any expression or condition node.
template <class F>
void visit_node(const Node& node, F&& f) {
  if (is_condition_kind(node.node_kind())) {
    visit(Condition(Ref<Node>(&node)), f);
  } else {
    visit_expression_node(node, f);
  }
}

// The children as the format holds them: a binary variable's fixed bounds are not written.
template <class Record, class F>
void for_each_written_child(const Record& record, F&& f) {
  if constexpr (std::is_same_v<Record, DecisionVar>) {
    if (record.kind == DecisionVarKind::Binary) {
      for (const Expression& axis : record.shape) f(axis);
      return;
    }
  }
  for_each_child(record, f);
}

bool holds_latex_term(const CommutativeOp& op) {
  for (const Expression& term : op.terms()) {
    if (latex_of(term)) return true;
  }
  return false;
}

// A sum or product with a LaTeX-bearing term is written as the operators would build it from its
// terms afresh: nested operations of its kind spliced in, numbers gathered into one, and a single
// remaining term written alone. Nothing when it is written as it is.
Expression renormalized(const CommutativeOp& op) {
  if (op.kind != CommutativeKind::Add && op.kind != CommutativeKind::Mul) return {};
  if (!holds_latex_term(op)) return {};
  std::vector<Expression> terms;
  std::vector<Expression> pending = op.terms().to_vector();
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    Expression term = std::move(pending.back());
    pending.pop_back();
    const CommutativeOp* nested = term.get_if<CommutativeOp>();
    if (nested && nested->kind == op.kind) {
      std::vector<Expression> inner = nested->terms().to_vector();
      pending.insert(pending.end(), inner.rbegin(), inner.rend());
    } else {
      terms.push_back(std::move(term));
    }
  }
  Expression built =
      op.kind == CommutativeKind::Add ? new_sum(std::move(terms)) : new_product(std::move(terms));
  const CommutativeOp::Terms rebuilt = built.as<CommutativeOp>().terms();
  return rebuilt.size() == 1 ? rebuilt.front() : built;
}

int32_t element_bound_type(const Expression& set) {
  if (set.is<Placeholder>()) return 1;
  if (set.is<Element>()) return 2;
  const Expression& variable = set.as<Subscript>().variable;
  if (variable.is<Placeholder>()) return 3;
  if (variable.is<Element>()) return 4;
  return 0;  // a subscripted decision variable
}

int32_t variable_bound_type(const Expression& bound) {
  if (ndim(bound) == 0) return 1;
  return bound.is<Placeholder>() ? 2 : 3;
}

int32_t subscripted_type(const Expression& variable) {
  if (variable.is<Placeholder>()) return 1;
  if (variable.is<Element>()) return 2;
  if (variable.is<DecisionVar>()) return 3;
  return 0;
}

int32_t array_type(const Expression& array) {
  if (array.is<Subscript>()) {
    const Expression& variable = array.as<Subscript>().variable;
    if (variable.is<Placeholder>()) return 3;
    if (variable.is<Element>()) return 4;
    return 0;
  }
  return array.is<Placeholder>() ? 1 : 2;
}

}  // namespace

uint64_t NodeTable::add(const Expression& root) { return add_node(root.node()); }
uint64_t NodeTable::add(const Condition& root) { return add_node(root.node()); }

uint64_t NodeTable::add_node(const Node* root) {
  struct Frame {
    const Node* node;
    bool expanded = false;
    bool normalized = false;      // a re-normalized sum or product: written as it is
    const Node* alias = nullptr;  // written as this node instead
  };
  std::vector<Frame> stack = {{root}};
  std::vector<const Node*> children;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (ids_by_record_.contains(frame.node)) {
      stack.pop_back();
      continue;
    }
    if (frame.alias) {
      ids_by_record_.emplace(frame.node, id_of(frame.alias));
      stack.pop_back();
      continue;
    }
    if (frame.expanded) {
      const uint64_t id = insert(encode(*frame.node));
      ids_by_record_.emplace(frame.node, id);
      stack.pop_back();
      continue;
    }
    frame.expanded = true;
    const Node* node = frame.node;
    if (node->node_kind() == NodeKind::CommutativeOp && !frame.normalized &&
        fidelity_ == Fidelity::Exchange) {
      if (Expression rebuilt = renormalized(static_cast<const CommutativeOp&>(*node))) {
        frame.alias = rebuilt.node();
        rebuilt_.push_back(std::move(rebuilt));
        stack.push_back({frame.alias, false, true});
        continue;
      }
    }
    children.clear();
    visit_node(*node, [&](const auto& record) {
      for_each_written_child(record, [&](const auto& child) { children.push_back(child.node()); });
    });
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back({*child});
    }
  }
  return id_of(root);
}

uint64_t NodeTable::insert(std::string node) {
  auto [entry, fresh] = ids_.try_emplace(std::move(node), nodes_.size());
  if (fresh) nodes_.push_back(&entry->first);
  return entry->second;
}

void NodeTable::write(wire::Writer& message, uint32_t field) const {
  for (const std::string* node : nodes_) message.delimited(field, *node);
}

std::string NodeTable::encode(const Node& node) const {
  wire::Writer content;
  Member member = Member::None;
  const auto id = [&](const auto& child) { return id_of(child.node()); };
  const auto ids = [&](const auto& children) {
    std::vector<uint64_t> result;
    for (const auto& child : children) result.push_back(id(child));
    return result;
  };
  // Comparisons share the binary operators' message, logical operators the commutative ones'.
  const auto two_sided = [&](const auto& op) {
    member = Member::BinaryOp;
    content.varint(1, row_of(op.kind).code);
    content.varint(2, id(op.left));
    content.varint(3, id(op.right));
  };
  const auto term_list = [&](const auto& op, const auto& terms) {
    member = Member::CommutativeOp;
    content.varint(1, row_of(op.kind).code);
    content.packed(2, ids(terms));
  };
  visit_node(node, Overloaded{
                       [&](const NumberLit& n) {
                         member = Member::NumberLit;
                         const Number v = n.value;
                         content.varint(1, v.is_integer() ? 2 : 1);
                         content.varint(2, v.is_integer() ? static_cast<uint64_t>(v.integer())
                                                          : std::bit_cast<uint64_t>(v.real()));
                       },
                       [&](const Placeholder& p) {
                         member = Member::Placeholder;
                         content.text(1, p.name);
                         content.varint(2, p.ndim);
                       },
                       [&](const Element& e) {
                         member = Member::Element;
                         content.text(1, e.name);
                         content.varint(2, e.ndim);
                         wire::Writer set;
                         if (const Range* range = std::get_if<Range>(&e.belong_to)) {
                           set.varint(1, id(range->start));
                           set.varint(2, id(range->end));
                           content.delimited(4, set.bytes());
                         } else {
                           const Expression& array = std::get<Expression>(e.belong_to);
                           set.varint(1, element_bound_type(array));
                           set.varint(2, id(array));
                           content.delimited(3, set.bytes());
                         }
                       },
                       [&](const DecisionVar& v) {
                         member = Member::DecisionVar;
                         content.varint(1, row_of(v.kind).code);
                         content.text(2, v.name);
                         content.packed(3, ids(v.shape));
                         if (v.kind == DecisionVarKind::Binary) return;
                         for (const auto& [field, bound] :
                              {std::pair{4u, &v.lower_bound}, {5u, &v.upper_bound}}) {
                           wire::Writer message;
                           message.varint(1, variable_bound_type(*bound));
                           message.varint(2, id(*bound));
                           content.delimited(field, message.bytes());
                         }
                       },
                       [&](const Subscript& s) {
                         member = Member::Subscript;
                         content.varint(1, s.ndim);
                         content.varint(2, subscripted_type(s.variable));
                         content.varint(3, id(s.variable));
                         content.packed(4, ids(s.subscripts));
                       },
                       [&](const ArrayLength& a) {
                         member = Member::ArrayLength;
                         content.varint(1, array_type(a.array));
                         content.varint(2, id(a.array));
                         content.varint(3, a.axis);
                       },
                       [&](const UnaryOp& op) {
                         member = Member::UnaryOp;
                         content.varint(1, row_of(op.kind).code);
                         content.varint(2, id(op.operand));
                       },
                       [&](const BinaryOp& op) { two_sided(op); },
                       [&](const CommutativeOp& op) { term_list(op, op.terms()); },
                       [&](const ReductionOp& op) {
                         member = Member::ReductionOp;
                         content.varint(1, row_of(op.kind).code);
                         wire::Writer index;
                         index.varint(1, id(op.index));
                         if (op.condition) index.varint_always(2, id(op.condition));
                         content.delimited(2, index.bytes());
                         content.varint(3, id(op.operand));
                       },
                       [&](const ComparisonOp& op) { two_sided(op); },
                       [&](const LogicalOp& op) { term_list(op, op.terms); },
                   });
  wire::Writer message;
  message.delimited(static_cast<uint32_t>(member), content.bytes());
  if (fidelity_ == Fidelity::Exact) {
    // Present texts are written even when empty: an empty LaTeX is not an absent one.
    visit_node(node, [&](const auto& record) {
      if constexpr (requires { record.latex; }) {
        if (record.latex) message.delimited(11, *record.latex);
      }
      if constexpr (requires { record.description; }) {
        if (record.description) message.delimited(12, *record.description);
      }
    });
  }
  return std::move(message.bytes());
}

}  // namespace vn
