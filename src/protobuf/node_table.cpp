/*
 * Writes model trees as a flat table of ExprNode messages in which every node follows its children
 * and equal nodes share one entry. begin sets the fidelity and clears the buffer, start opens a
 * table under a field number, and add_node writes one root and returns its id. add_node walks on
 * its own stack: each frame lists its written children in pending_ and collects their ids in
 * done_. When all of them are known, encode writes the node, reusing an id found either by the
 * address of a shared record or by identical bytes.
 */
#include "protobuf/node_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/visit.hpp"
#include "protobuf/schema/model.hpp"

namespace vn {

namespace {

using Member = schema::ExprNode::Field;

// The "not found" result of both indexes' lookups.
constexpr uint32_t kNone = FlatIndex::kNone;

// Records sit at 8-byte steps: the high bits of the product spread them over the whole index.
uint64_t address_hash(const Node* node) {
  return reinterpret_cast<uintptr_t>(node) * 0x9e3779b97f4a7c15u >> 32;
}

// Calls `f` with the record of any expression or condition node.
template <class F>
decltype(auto) visit_node(const Node& node, F&& f) {
  // Condition kinds are visited through a Condition handle and all others through
  // visit_expression_node, so one callback sees every record type.
  if (is_condition_kind(node.node_kind())) return visit(Condition(Ref<Node>(&node)), f);
  return visit_expression_node(node, f);
}

// The children as the format holds them: a binary variable's fixed bounds are not written.
template <class Record, class F>
void for_each_written_child(const Record& record, F&& f) {
  // A binary variable's children are its axes alone. write_member reads bounds at c[axes] and
  // c[axes + 1] only for bounded variables, so those ids are neither needed nor written.
  if constexpr (std::is_same_v<Record, DecisionVar>) {
    if (record.kind == DecisionVarKind::Binary) {
      for (const Expression& axis : record.shape) f(axis);
      return;
    }
  }
  for_each_child(record, f);
}

// True when any direct term carries LaTeX.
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
  // Reversed so that popping from the back takes the terms in order. A nested term's own terms are
  // pushed reversed for the same reason and so take its place. Example: [a, b + c, d] in a sum
  // becomes [a, b, c, d].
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
  // When the operators leave one term, that term is written in place of the sum or product.
  return rebuilt.size() == 1 ? rebuilt.front() : built;
}

int32_t element_bound_type(const Expression& set) {
  if (set.is<Placeholder>()) return 1;
  if (set.is<Element>()) return 2;
  // Any set that is neither a placeholder nor an element is read here as a subscript.
  const Expression& variable = set.as<Subscript>().variable;
  if (variable.is<Placeholder>()) return 3;
  if (variable.is<Element>()) return 4;
  return 0;  // a subscripted decision variable
}

int32_t variable_bound_type(const Expression& bound) {
  // Scalar bounds are type 1, array placeholders 2 and other arrays 3. The reader's slot requires
  // a Placeholder node for 2 and a Subscript node for 3.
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

// The member message of each kind, its fields written from the record and the ids of its
// written children (`c`, in the order of for_each_written_child). Each returns the member of
// ExprNode's oneof it fills; comparisons share the binary operators' message, logical
// operators the commutative ones'.
Member write_member(wire::Writer& out, const NumberLit& n, const uint32_t*) {
  // Integers are type 2 with their two's-complement bits, and reals type 1 with the double's bits.
  // The reader's number_lit case decodes these two codes the same way.
  const Number v = n.value;
  schema::for_each_field<schema::NumberLit>([&](auto field) {
    switch (field) {
      case schema::NumberLit::type:
        return out.varint(field, v.is_integer() ? 2 : 1);
      case schema::NumberLit::value:
        return out.varint(field, v.is_integer() ? static_cast<uint64_t>(v.integer())
                                                : std::bit_cast<uint64_t>(v.real()));
    }
  });
  return schema::ExprNode::number_lit;
}

Member write_member(wire::Writer& out, const Placeholder& p, const uint32_t*) {
  schema::for_each_field<schema::Placeholder>([&](auto field) {
    switch (field) {
      case schema::Placeholder::name:
        return out.text(field, p.name);
      case schema::Placeholder::ndim:
        return out.varint(field, p.ndim);
    }
  });
  return schema::ExprNode::placeholder;
}

// A Bound message: how the bound or set is given, and the id of its node.
void write_bound(wire::Writer& out, uint32_t field, int32_t type, uint32_t id) {
  out.small_message(field, [&] {
    schema::for_each_field<schema::Bound>([&](auto bound_field) {
      switch (bound_field) {
        case schema::Bound::type:
          return out.varint(bound_field, static_cast<uint32_t>(type));
        case schema::Bound::bound_id:
          return out.varint(bound_field, id);
      }
    });
  });
}

Member write_member(wire::Writer& out, const Element& e, const uint32_t* c) {
  // With a range, c[0] and c[1] are its start and end. Otherwise c[0] is the set's node, written
  // as the bound. This is the order in which the reader's slot expects them.
  const Range* range = std::get_if<Range>(&e.belong_to);
  schema::for_each_field<schema::Element>([&](auto field) {
    switch (field) {
      case schema::Element::name:
        return out.text(field, e.name);
      case schema::Element::ndim:
        return out.varint(field, e.ndim);
      case schema::Element::bound:
        if (!range)
          write_bound(out, field, element_bound_type(std::get<Expression>(e.belong_to)), c[0]);
        return;
      case schema::Element::range:
        if (!range) return;
        return out.small_message(field, [&] {
          schema::for_each_field<schema::Range>([&](auto range_field) {
            switch (range_field) {
              case schema::Range::start_id:
                return out.varint(range_field, c[0]);
              case schema::Range::end_id:
                return out.varint(range_field, c[1]);
            }
          });
        });
    }
  });
  return schema::ExprNode::element;
}

Member write_member(wire::Writer& out, const DecisionVar& v, const uint32_t* c) {
  // c holds the axes first, then the lower and upper bound ids. A binary variable writes no
  // bounds, matching for_each_written_child.
  const size_t axes = v.shape.size();
  const bool bounded = v.kind != DecisionVarKind::Binary;
  schema::for_each_field<schema::DecisionVar>([&](auto field) {
    switch (field) {
      case schema::DecisionVar::type:
        return out.varint(field, row_of(v.kind).code);
      case schema::DecisionVar::name:
        return out.text(field, v.name);
      case schema::DecisionVar::shape_ids:
        return out.packed(field, c, axes);
      case schema::DecisionVar::lower_bound:
        if (bounded) write_bound(out, field, variable_bound_type(v.lower_bound), c[axes]);
        return;
      case schema::DecisionVar::upper_bound:
        if (bounded) write_bound(out, field, variable_bound_type(v.upper_bound), c[axes + 1]);
        return;
    }
  });
  return schema::ExprNode::decision_var;
}

Member write_member(wire::Writer& out, const Subscript& s, const uint32_t* c) {
  // c[0] is the subscripted variable and the rest are its subscripts, in order.
  schema::for_each_field<schema::Subscript>([&](auto field) {
    switch (field) {
      case schema::Subscript::ndim:
        return out.varint(field, s.ndim);
      case schema::Subscript::type:
        return out.varint(field, subscripted_type(s.variable));
      case schema::Subscript::variable_id:
        return out.varint(field, c[0]);
      case schema::Subscript::subscript_ids:
        return out.packed(field, c + 1, s.subscripts.size());
    }
  });
  return schema::ExprNode::subscript;
}

Member write_member(wire::Writer& out, const ArrayLength& a, const uint32_t* c) {
  schema::for_each_field<schema::ArrayLength>([&](auto field) {
    switch (field) {
      case schema::ArrayLength::type:
        return out.varint(field, array_type(a.array));
      case schema::ArrayLength::array_id:
        return out.varint(field, c[0]);
      case schema::ArrayLength::axis:
        return out.varint(field, a.axis);
    }
  });
  return schema::ExprNode::array_length;
}

Member write_member(wire::Writer& out, const UnaryOp& op, const uint32_t* c) {
  schema::for_each_field<schema::UnaryOp>([&](auto field) {
    switch (field) {
      case schema::UnaryOp::kind:
        return out.varint(field, row_of(op.kind).code);
      case schema::UnaryOp::operand_id:
        return out.varint(field, c[0]);
    }
  });
  return schema::ExprNode::unary_op;
}

// Comparisons share this message; the reader tells them apart by the role the node is read in.
template <class Op>
Member write_two_sided(wire::Writer& out, const Op& op, const uint32_t* c) {
  schema::for_each_field<schema::BinaryOp>([&](auto field) {
    switch (field) {
      case schema::BinaryOp::kind:
        return out.varint(field, row_of(op.kind).code);
      case schema::BinaryOp::left_id:
        return out.varint(field, c[0]);
      case schema::BinaryOp::right_id:
        return out.varint(field, c[1]);
    }
  });
  return schema::ExprNode::binary_op;
}

Member write_member(wire::Writer& out, const BinaryOp& op, const uint32_t* c) {
  return write_two_sided(out, op, c);
}
Member write_member(wire::Writer& out, const ComparisonOp& op, const uint32_t* c) {
  return write_two_sided(out, op, c);
}

template <class Op>
Member write_term_list(wire::Writer& out, const Op& op, size_t terms, const uint32_t* c) {
  schema::for_each_field<schema::CommutativeOp>([&](auto field) {
    switch (field) {
      case schema::CommutativeOp::kind:
        return out.varint(field, row_of(op.kind).code);
      case schema::CommutativeOp::term_ids:
        return out.packed(field, c, terms);
    }
  });
  return schema::ExprNode::commutative_op;
}

Member write_member(wire::Writer& out, const CommutativeOp& op, const uint32_t* c) {
  return write_term_list(out, op, op.terms().size(), c);
}
Member write_member(wire::Writer& out, const LogicalOp& op, const uint32_t* c) {
  return write_term_list(out, op, op.terms.size(), c);
}

Member write_member(wire::Writer& out, const ReductionOp& op, const uint32_t* c) {
  // c[0] is the element and c[1] the condition when there is one; the operand follows at
  // `operand`.
  const size_t operand = op.condition ? 2 : 1;
  schema::for_each_field<schema::ReductionOp>([&](auto field) {
    switch (field) {
      case schema::ReductionOp::kind:
        return out.varint(field, row_of(op.kind).code);
      case schema::ReductionOp::index:
        return out.small_message(field, [&] {
          schema::for_each_field<schema::Index>([&](auto index_field) {
            switch (index_field) {
              case schema::Index::element_id:
                return out.varint(index_field, c[0]);
              case schema::Index::condition_id:
                // varint_always writes the id even when it is 0, so a condition at entry 0 still
                // reads as present in the reader's optional condition_id.
                if (op.condition) out.varint_always(index_field, c[1]);
                return;
            }
          });
        });
      case schema::ReductionOp::operand_id:
        return out.varint(field, c[operand]);
    }
  });
  return schema::ExprNode::reduction_op;
}

}  // namespace

// Starts a new buffer under the given fidelity and drops its bytes before end() runs.
void NodeTable::begin(Fidelity fidelity) {
  fidelity_ = fidelity;
  bytes_.clear();
  end();
}

// Opens a table. Its entries are written under `field` and ids restart at 0 with spans_. The
// address and byte indexes are emptied so no entry of an earlier table is reused.
void NodeTable::start(uint32_t field) {
  field_ = field;
  table_start_ = bytes_.size();
  spans_.clear();
  records_.clear();
  ids_by_record_.clear();
  ids_by_bytes_.clear();
}

// Pushes a frame whose children are pending_[begin, end), with their ids collecting in done_ from
// done_at.
void NodeTable::expand(const Node* node, bool normalized) {
  const size_t begin = pending_.size();
  // In exchange fidelity, a sum or product not yet renormalized may be replaced by an alias frame
  // whose single child is the rebuilt expression. rebuilt_ owns that expression while pending_
  // holds its raw node.
  if (node->node_kind() == NodeKind::CommutativeOp && !normalized &&
      fidelity_ == Fidelity::Exchange) {
    if (Expression rebuilt = renormalized(static_cast<const CommutativeOp&>(*node))) {
      pending_.push_back(rebuilt.node());
      rebuilt_.push_back(std::move(rebuilt));
      // `true` marks the alias. Its child is expanded with normalized set, so it is written as it
      // is and not renormalized again.
      stack_.push_back({node, true, begin, begin, begin + 1, done_.size()});
      return;
    }
  }
  visit_node(*node, [&](const auto& record) {
    for_each_written_child(record, [&](const auto& child) { pending_.push_back(child.node()); });
  });
  stack_.push_back({node, false, begin, begin, pending_.size(), done_.size()});
}

uint32_t NodeTable::add_node(const Node* root) {
  // Only records held by several handles are remembered by address: any other is reached once.
  const auto known = [&](const Node* node) {
    if (!node->is_shared()) return kNone;
    // Probes by address hash and confirms a hit by comparing the stored record pointer.
    const uint32_t entry = ids_by_record_.find(
        address_hash(node), [&](uint32_t entry) { return records_[entry].node == node; });
    return entry == kNone ? kNone : records_[entry].id;
  };
  // A root already in this table returns its id at once.
  if (const uint32_t id = known(root); id != kNone) return id;
  expand(root, false);
  while (true) {
    Frame& frame = stack_.back();
    // Children already in the table cost one probe; the first new one is expanded.
    bool expanded = false;
    // Known ids are appended to done_ in child order, so done_ from done_at holds the ids
    // write_member reads as c.
    while (frame.next < frame.end) {
      const Node* child = pending_[frame.next++];
      if (const uint32_t id = known(child); id != kNone) {
        done_.push_back(id);
        continue;
      }
      expand(child, frame.alias);  // the one child of an alias is written as it is
      expanded = true;
      break;
    }
    // A child was pushed; the loop resumes with that child's frame on top.
    if (expanded) continue;
    const Frame finished = frame;
    stack_.pop_back();
    // An alias takes the id of its one child; any other node is encoded with its children's ids.
    const uint32_t id = finished.alias ? done_[finished.done_at]
                                       : encode(*finished.node, done_.data() + finished.done_at);
    // Drops this node's child ids and pending children, so the parent's lists end where they did
    // before it.
    done_.resize(finished.done_at);
    pending_.resize(finished.begin);
    if (finished.node->is_shared()) {
      // The equality that always fails makes this insert a new entry every time. Each shared
      // record reaches this point once per table, since later meetings are found by known.
      ids_by_record_.find_or_insert(address_hash(finished.node),
                                    static_cast<uint32_t>(records_.size()),
                                    [](uint32_t) { return false; });
      records_.push_back({finished.node, id});
    }
    if (stack_.empty()) return id;
    // The id becomes the next child id of the frame below.
    done_.push_back(id);
  }
}

// Writes the node as an ExprNode entry of field_ and returns its id, reusing the id of an earlier
// entry with the same bytes.
uint32_t NodeTable::encode(const Node& node, const uint32_t* children) {
  // member_ collects the member message first, so its length is known before the entry's length
  // prefix is written.
  member_.clear();
  const Member member =
      visit_node(node, [&](const auto& record) { return write_member(member_, record, children); });
  // The texts outside the oneof, only in exact buffers; present texts are written even when
  // empty: an empty LaTeX is not an absent one.
  const OptText* latex = nullptr;
  const OptText* description = nullptr;
  if (fidelity_ == Fidelity::Exact) {
    visit_node(node, [&](const auto& record) {
      if constexpr (requires { record.latex; }) latex = &record.latex;
      if constexpr (requires { record.description; }) description = &record.description;
    });
  }
  const auto text_size = [](const OptText* text) -> size_t {
    if (!text || !*text) return 0;
    return 1 + wire::Writer::varint_size((*text)->size()) + (*text)->size();
  };
  // The entry's length, with one key byte for the member and one for each present text.
  const size_t length = 1 + wire::Writer::varint_size(member_.size()) + member_.size() +
                        text_size(latex) + text_size(description);
  const size_t start = bytes_.size();
  bytes_.raw_varint(wire::Writer::key(field_, wire::Delimited));
  bytes_.raw_varint(length);
  const size_t content = bytes_.size();
  // The member message is written under the field number write_member returned.
  bytes_.delimited(member, member_.bytes());
  schema::for_each_field<schema::ExprNode>([&](auto field) {
    switch (field) {
      case schema::ExprNode::latex:
        if (latex && *latex) bytes_.delimited(field, **latex);
        return;
      case schema::ExprNode::description:
        if (description && *description) bytes_.delimited(field, **description);
        return;
      case schema::ExprNode::number_lit:  // the members of the oneof, written above
      case schema::ExprNode::placeholder:
      case schema::ExprNode::decision_var:
      case schema::ExprNode::array_length:
      case schema::ExprNode::unary_op:
      case schema::ExprNode::binary_op:
      case schema::ExprNode::commutative_op:
      case schema::ExprNode::element:
      case schema::ExprNode::subscript:
      case schema::ExprNode::reduction_op:
        return;
    }
  });
  // The content after the length prefix. It holds the member and its children's ids, so equal
  // content means an equal subtree. Example: two unshared records of the literal 3 encode to the
  // same bytes, and the second gets the first's id.
  const std::string_view written(bytes_.bytes().data() + content, length);
  const auto fresh = static_cast<uint32_t>(spans_.size());
  const uint32_t known =
      ids_by_bytes_.find_or_insert(std::hash<std::string_view>{}(written), fresh, [&](uint32_t id) {
        return spans_[id].size == length &&
               std::memcmp(bytes_.bytes().data() + spans_[id].begin, written.data(), length) == 0;
      });
  // An equal entry already exists: the bytes just written are dropped and its id is returned.
  if (known != kNone) {
    bytes_.truncate(start);
    return known;
  }
  // The new entry's id is its position in spans_, which records where its content lies.
  spans_.push_back({content, length});
  return fresh;
}

}  // namespace vn
