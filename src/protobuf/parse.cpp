/*
 * Decodes a Header message from protobuf wire bytes into the structs of messages.hpp, with one
 * hand-written reader per message, all built on read<M>. read<M> walks the fields, checks each
 * wire type against the shape the schema gives that number, and hands known fields to a switch.
 * Nested messages are read by calling the next reader with a larger depth, so nesting past
 * kMaxDepth throws Malformed, as do ill-typed fields and text that is not UTF-8. Repeated
 * occurrences follow the standard's rules: singular message fields merge through merged, a changed
 * oneof member starts afresh, and a repeated map key replaces the earlier entry.
 */
#include <unordered_map>

#include "protobuf/messages.hpp"
#include "protobuf/schema/model.hpp"
#include "protobuf/wire.hpp"

namespace vn::message {

namespace {

using wire::Field;
using wire::Malformed;

// Deeper nesting is refused, whatever the fields (the format's own messages nest about ten deep).
constexpr int kMaxDepth = 100;

// A number the schema lacks (Unknown) accepts any wire type, since read skips it anyway. Ids
// accepts two wire types because a repeated id field may come packed, as one Delimited run, or as
// one Varint field per id.
bool wire_type_fits(schema::Shape shape, wire::WireType type) {
  switch (shape) {
    case schema::Shape::Unknown:
      return true;
    case schema::Shape::Varint:
      return type == wire::Varint;
    case schema::Shape::Text:
    case schema::Shape::Message:
      return type == wire::Delimited;
    case schema::Shape::Ids:  // packed, or one id per field
      return type == wire::Varint || type == wire::Delimited;
  }
  // Reached only for a shape value outside the enumerators.
  return false;
}

// Reads the fields of one message M: each field the schema gives M goes to `on` with its
// number as M's enumerator, once its wire type is checked; fields M does not have are skipped.
// Every `on` switches over the enumerators without a default, so a field added to the schema
// and not read here does not build.
template <class M, class On>
void read(std::string_view bytes, int depth, On&& on) {
  // Checked before any field is read, so a message that is too deep throws before its contents are
  // looked at. Example: a Bound in a DecisionVar in a constraint's left Expr is read at depth 8,
  // through Header 1, Problem 2, map entry 3, Constraint 4, Expr 5, ExprNode 6, DecisionVar 7.
  if (depth > kMaxDepth) throw Malformed{};
  wire::Reader reader(bytes);
  Field field;
  while (reader.next(field)) {
    // A number that M does not have gives Unknown, so its wire type passes the check below and the
    // field is skipped without reaching on.
    const schema::Shape shape = schema::shape_of<M>(field.number);
    if (!wire_type_fits(shape, field.type)) throw Malformed{};
    if (shape != schema::Shape::Unknown) on(static_cast<typename M::Field>(field.number), field);
  }
}

// Enumeration codes are int32 fields: the low 32 bits of the varint.
int32_t code(const Field& f) { return static_cast<int32_t>(static_cast<uint32_t>(f.varint)); }

std::string_view text(const Field& f) {
  // Every text field goes through here, including the id fields whose value is then dropped, so an
  // id that is not UTF-8 still makes the whole parse throw.
  if (!wire::is_utf8(f.bytes)) throw Malformed{};
  return f.bytes;
}

// A message field sets its target when it first occurs and merges into it after, as the
// standard has it.
template <class M>
M& merged(std::optional<M>& target) {
  // Emplaces a default M only on the first occurrence. Later occurrences get the same object, so
  // the fields they carry overwrite earlier values and the fields they omit keep them.
  if (!target) target.emplace();
  return *target;
}

void read_bound(Bound& m, const Field& f, int depth) {
  read<schema::Bound>(f.bytes, depth, [&](schema::Bound::Field field, const Field& v) {
    switch (field) {
      case schema::Bound::type:
        m.type = code(v);
        return;
      case schema::Bound::bound_id:
        m.bound_id = v.varint;
        return;
    }
  });
}

void read_index(Index& m, const Field& f, int depth) {
  read<schema::Index>(f.bytes, depth, [&](schema::Index::Field field, const Field& v) {
    switch (field) {
      case schema::Index::element_id:
        m.element_id = v.varint;
        return;
      case schema::Index::condition_id:
        m.condition_id = v.varint;
        return;
    }
  });
}

void read_range(Range& m, const Field& f, int depth) {
  read<schema::Range>(f.bytes, depth, [&](schema::Range::Field field, const Field& v) {
    switch (field) {
      case schema::Range::start_id:
        m.start_id = v.varint;
        return;
      case schema::Range::end_id:
        m.end_id = v.varint;
        return;
    }
  });
}

// Reads the nodes of one table.
class NodeParser {
 public:
  explicit NodeParser(NodeTable& table) : table_(table) {}

  // Each call appends exactly one ExprNode, so nodes sit in table_.nodes in the order their fields
  // occur. No other node is appended while this one's fields are read, so back() below stays this
  // node.
  void node(const Field& f, int depth) {
    table_.nodes.emplace_back();
    read<schema::ExprNode>(f.bytes, depth, [&](schema::ExprNode::Field field, const Field& v) {
      ExprNode& m = table_.nodes.back();
      switch (field) {
        // The oneof members share the node's generic slots code, value, name, first_id, second_id
        // and the id list. For example, ArrayLength puts array_id in first_id and axis in
        // second_id, and ndim goes to value for Placeholder, Element and Subscript.
        case schema::ExprNode::number_lit:
          return member<schema::NumberLit>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::NumberLit::type:
                m.code = code(w);
                return;
              case schema::NumberLit::value:
                m.value = w.varint;
                return;
            }
          });
        case schema::ExprNode::placeholder:
          return member<schema::Placeholder>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::Placeholder::name:
                m.name = text(w);
                return;
              case schema::Placeholder::ndim:
                m.value = w.varint;
                return;
            }
          });
        case schema::ExprNode::decision_var:
          return member<schema::DecisionVar>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::DecisionVar::type:
                m.code = code(w);
                return;
              case schema::DecisionVar::name:
                m.name = text(w);
                return;
              case schema::DecisionVar::shape_ids:
                return add_ids(m, w);
              case schema::DecisionVar::lower_bound:
                // depth + 2 adds one level for the DecisionVar message and one for the Bound
                // inside it.
                return read_bound(merged(m.lower), w, depth + 2);
              case schema::DecisionVar::upper_bound:
                return read_bound(merged(m.upper), w, depth + 2);
            }
          });
        case schema::ExprNode::array_length:
          return member<schema::ArrayLength>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::ArrayLength::type:
                m.code = code(w);
                return;
              case schema::ArrayLength::array_id:
                m.first_id = w.varint;
                return;
              case schema::ArrayLength::axis:
                m.second_id = w.varint;
                return;
            }
          });
        case schema::ExprNode::unary_op:
          return member<schema::UnaryOp>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::UnaryOp::kind:
                m.code = code(w);
                return;
              case schema::UnaryOp::operand_id:
                m.first_id = w.varint;
                return;
            }
          });
        case schema::ExprNode::binary_op:
          return member<schema::BinaryOp>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::BinaryOp::kind:
                m.code = code(w);
                return;
              case schema::BinaryOp::left_id:
                m.first_id = w.varint;
                return;
              case schema::BinaryOp::right_id:
                m.second_id = w.varint;
                return;
            }
          });
        case schema::ExprNode::commutative_op:
          return member<schema::CommutativeOp>(m, field, v, depth,
                                               [&](auto member, const Field& w) {
                                                 switch (member) {
                                                   case schema::CommutativeOp::kind:
                                                     m.code = code(w);
                                                     return;
                                                   case schema::CommutativeOp::term_ids:
                                                     return add_ids(m, w);
                                                 }
                                               });
        case schema::ExprNode::element:
          return member<schema::Element>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::Element::name:
                m.name = text(w);
                return;
              case schema::Element::ndim:
                m.value = w.varint;
                return;
              // Element's own oneof: setting one member clears the other.
              case schema::Element::bound:
                // Clearing the other member first means merged starts the newly chosen one from
                // defaults, while the same member repeated keeps merging into what it already
                // holds.
                m.range.reset();
                return read_bound(merged(m.lower), w, depth + 2);
              case schema::Element::range:
                m.lower.reset();
                return read_range(merged(m.range), w, depth + 2);
            }
          });
        case schema::ExprNode::subscript:
          return member<schema::Subscript>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::Subscript::ndim:
                m.value = w.varint;
                return;
              case schema::Subscript::type:
                m.code = code(w);
                return;
              case schema::Subscript::variable_id:
                m.first_id = w.varint;
                return;
              case schema::Subscript::subscript_ids:
                return add_ids(m, w);
            }
          });
        case schema::ExprNode::reduction_op:
          return member<schema::ReductionOp>(m, field, v, depth, [&](auto member, const Field& w) {
            switch (member) {
              case schema::ReductionOp::kind:
                m.code = code(w);
                return;
              case schema::ReductionOp::index:
                return read_index(merged(m.index), w, depth + 2);
              case schema::ReductionOp::operand_id:
                m.first_id = w.varint;
                return;
            }
          });
        case schema::ExprNode::latex:
          m.latex = text(v);
          return;
        case schema::ExprNode::description:
          m.description = text(v);
          return;
      }
    });
  }

 private:
  // A oneof member: a new member clears the node's member fields, the same member again merges
  // into them.
  template <class M, class On>
  void member(ExprNode& m, uint32_t field, const Field& f, int depth, On&& on) {
    // m.member holds the field number of the member last read. A different member replaces the
    // node with a default one that keeps only latex and description, which lie outside the oneof.
    // ids_begin moves to the list's current end, so ids appended for the old member stay in
    // table_.ids but no longer belong to the node.
    if (m.member != field) {
      ExprNode cleared;
      cleared.member = field;
      cleared.ids_begin = static_cast<uint32_t>(table_.ids.size());
      cleared.latex = m.latex;
      cleared.description = m.description;
      m = cleared;
    }
    // depth + 1 counts the member's own message.
    read<M>(f.bytes, depth + 1, on);
  }

  // Ids are appended to the table's list as they are read, so a node's ids stay together: no
  // other node is read while one is.
  void add_ids(ExprNode& m, const Field& f) {
    // A Varint field carries one id. A Delimited field is a packed run of varints, read until its
    // bytes run out.
    if (f.type == wire::Varint) {
      table_.ids.push_back(f.varint);
    } else {
      wire::Reader packed(f.bytes);
      while (!packed.done()) table_.ids.push_back(packed.raw_varint());
    }
    // Checked before the cast below, so ids_size cannot wrap.
    if (table_.ids.size() > UINT32_MAX) throw Malformed{};  // the buffer's own limit is 2 GiB
    // Recomputed from ids_begin after every field, so several id fields of the same member
    // accumulate: packed fields of 2 and then 3 ids give ids_size 5.
    m.ids_size = static_cast<uint32_t>(table_.ids.size() - m.ids_begin);
  }

  NodeTable& table_;
};

void read_expr(Expr& m, const Field& f, int depth) {
  // A new parser for each Expr occurrence writes into the same table. A second occurrence merged
  // into this Expr therefore appends its nodes after the first's, and its root_id overwrites the
  // earlier one.
  NodeParser nodes(m.table);
  read<schema::Expr>(f.bytes, depth, [&](schema::Expr::Field field, const Field& v) {
    switch (field) {
      case schema::Expr::id:
        // The id is only checked as UTF-8, not stored.
        text(v);
        return;
      case schema::Expr::root_id:
        m.root_id = v.varint;
        return;
      case schema::Expr::expr_nodes:
        return nodes.node(v, depth + 1);
    }
  });
}

void read_forall(ForallList& m, const Field& f, int depth) {
  NodeParser nodes(m.table);
  read<schema::ForallList>(f.bytes, depth, [&](schema::ForallList::Field field, const Field& v) {
    switch (field) {
      case schema::ForallList::indices:
        // indices is repeated, so each occurrence adds a new Index rather than merging into the
        // last.
        return read_index(m.indices.emplace_back(), v, depth + 1);
      case schema::ForallList::expr_nodes:
        return nodes.node(v, depth + 1);
    }
  });
}

void read_constraint(Constraint& m, const Field& f, int depth) {
  read<schema::Constraint>(f.bytes, depth, [&](schema::Constraint::Field field, const Field& v) {
    switch (field) {
      case schema::Constraint::id:
        text(v);
        return;
      case schema::Constraint::name:
        m.name = text(v);
        return;
      case schema::Constraint::sense:
        m.sense = code(v);
        return;
      case schema::Constraint::left:
        // left and right are singular messages, so a repeated left merges into the Expr read
        // before.
        return read_expr(merged(m.left), v, depth + 1);
      case schema::Constraint::right:
        return read_expr(merged(m.right), v, depth + 1);
      case schema::Constraint::forall_list:
        return read_forall(merged(m.forall), v, depth + 1);
    }
  });
}

void read_penalty(CustomPenaltyTerm& m, const Field& f, int depth) {
  read<schema::CustomPenaltyTerm>(f.bytes, depth,
                                  [&](schema::CustomPenaltyTerm::Field field, const Field& v) {
                                    switch (field) {
                                      case schema::CustomPenaltyTerm::id:
                                        text(v);
                                        return;
                                      case schema::CustomPenaltyTerm::name:
                                        m.name = text(v);
                                        return;
                                      case schema::CustomPenaltyTerm::term:
                                        return read_expr(merged(m.term), v, depth + 1);
                                      case schema::CustomPenaltyTerm::forall_list:
                                        return read_forall(merged(m.forall), v, depth + 1);
                                    }
                                  });
}

// The entries of one map field: an entry whose key came before replaces the earlier entry, as
// the standard has it for maps.
template <class Entry, class Value, class ReadValue>
class MapReader {
 public:
  MapReader(std::vector<std::pair<std::string_view, Value>>& entries, ReadValue read_value)
      : entries_(entries), read_value_(read_value) {}

  // key and value start as defaults for each entry. An entry without a key field keeps the default
  // view and is stored under it like any other key.
  void entry(const Field& f, int depth) {
    std::string_view key;
    Value value;
    // Only the value is read at depth + 1, since the key is text and nests nothing.
    read<Entry>(f.bytes, depth, [&](typename Entry::Field field, const Field& v) {
      switch (field) {
        case Entry::key:
          key = text(v);
          return;
        case Entry::value:
          return read_value_(value, v, depth + 1);
      }
    });
    // positions_ maps each key to its slot in entries_. A key seen again overwrites the value in
    // place and keeps the first position: keys a, b, a give two entries, with a holding the third
    // entry's value. The earlier value is replaced, not merged.
    auto [at, fresh] = positions_.try_emplace(key, entries_.size());
    if (fresh) {
      entries_.emplace_back(key, std::move(value));
    } else {
      entries_[at->second].second = std::move(value);
    }
  }

 private:
  std::vector<std::pair<std::string_view, Value>>& entries_;
  ReadValue read_value_;
  std::unordered_map<std::string_view, size_t> positions_;
};

// Reads a problem's occurrences: they merge, the map entries of each into those before.
class ProblemParser {
 public:
  // constraints_ and terms_ keep their positions_ across read_problem calls, so entries from a
  // later occurrence of the same Problem replace earlier entries with the same key.
  explicit ProblemParser(Problem& m)
      : m_(m),
        constraints_(m.constraints, &read_constraint),
        terms_(m.penalty_terms, &read_penalty) {}

  void read_problem(const Field& f, int depth) {
    // Depth here is 2 when called from parse_header, so map entries are read at 3 and their values
    // at 4.
    read<schema::Problem>(f.bytes, depth, [&](schema::Problem::Field field, const Field& v) {
      switch (field) {
        case schema::Problem::id:
          text(v);
          return;
        case schema::Problem::name:
          m_.name = text(v);
          return;
        case schema::Problem::sense:
          m_.sense = code(v);
          return;
        case schema::Problem::objective_function:
          return read_expr(merged(m_.objective), v, depth + 1);
        case schema::Problem::constraints:
          return constraints_.entry(v, depth + 1);
        case schema::Problem::custom_penalty_terms:
          return terms_.entry(v, depth + 1);
      }
    });
  }

 private:
  Problem& m_;
  MapReader<schema::ProblemConstraintsEntry, Constraint, decltype(&read_constraint)> constraints_;
  MapReader<schema::ProblemCustomPenaltyTermsEntry, CustomPenaltyTerm, decltype(&read_penalty)>
      terms_;
};

}  // namespace

Header parse_header(std::string_view bytes) {
  Header header;
  // Kept across fields so that repeated problem occurrences reach the same map readers. It is
  // emplaced again whenever problem follows another body member, because header.problem is then
  // reset and the old key positions no longer hold.
  std::optional<ProblemParser> problem;
  // A body member: a new member starts empty, the same member again merges into it.
  read<schema::Header>(bytes, 1, [&](schema::Header::Field field, const Field& v) {
    // header.body is the field number of the last body member read. id and version return before
    // it is updated, so they never end a body member. Example: problem, constraint, problem gives
    // a fresh Problem at the third field. Problem, version, problem merges the two.
    const bool fresh = header.body != field;
    switch (field) {
      case schema::Header::id:
        text(v);
        return;
      case schema::Header::version:
        header.version = v.varint;
        return;
      case schema::Header::problem:
        if (fresh) {
          // Reset before the parser is rebuilt on it, so the parser's references point at the
          // now-empty Problem.
          header.problem = Problem{};
          problem.emplace(header.problem);
        }
        // Depth 2: the Header itself was read at depth 1.
        problem->read_problem(v, 2);
        break;
      case schema::Header::constraint:
        if (fresh) header.constraint = Constraint{};
        // read_constraint reads its map-free fields straight into header.constraint, so a repeated
        // constraint member merges field by field.
        read_constraint(header.constraint, v, 2);
        break;
      case schema::Header::custom_penalty_term:
        if (fresh) header.penalty_term = CustomPenaltyTerm{};
        read_penalty(header.penalty_term, v, 2);
        break;
      case schema::Header::expr:
        if (fresh) header.expr = Expr{};
        // As with a constraint, a repeated expr member merges, and its nodes are appended to the
        // same table.
        read_expr(header.expr, v, 2);
        break;
    }
    // Set after the switch so that fresh compares against the member before this field.
    header.body = field;
  });
  // Body members that did not occur keep their default values.
  return header;
}

}  // namespace vn::message
