/*
 * Encodes a Problem, Constraint, CustomPenaltyTerm, Expression or Condition as the bytes of one
 * Header message. `buffer` first builds a node table for every expression the object holds, all in
 * one thread-local NodeTable. It then runs the same `write_*` templates twice: a Sizer pass
 * records the length of each nested message and counts the ids, and an Emitter pass writes keys,
 * lengths and fields into a buffer reserved at the full size. The two passes share the lengths
 * list only by position, so both must visit the same messages in the same order, and the tables
 * must not change between them.
 */
#include "protobuf/serialize.hpp"

#include <sys/random.h>

#include <cerrno>
#include <new>
#include <optional>

#include "model/error.hpp"
#include "protobuf/node_table.hpp"
#include "protobuf/schema/model.hpp"

namespace vn {

namespace {

constexpr uint64_t kSchemaVersion = 1;
// 32 hex digits plus 4 hyphens.
constexpr size_t kUuidLength = 36;

// Fresh version-4 UUIDs in their 36-character lowercase text. The ids are informational, but a
// receiver may use them to tell messages apart, so they come from the system's random source:
// getrandom, one call for all the ids of a buffer, which no fork can make two processes repeat
// (std::random_device reads the CPU's seed instruction here, at several microseconds a word).
class Uuids {
 public:
  // Draws 16 bytes per id. getrandom may fill less than asked or be interrupted, so the loop keeps
  // going until every byte is filled; EINTR and a zero return just retry. A count of zero makes an
  // empty vector and no call.
  explicit Uuids(size_t count) : random_(16 * count) {
    size_t got = 0;
    while (got < random_.size()) {
      const ssize_t n = getrandom(random_.data() + got, random_.size() - got, 0);
      if (n < 0 && errno != EINTR) {
        fail(ErrorKind::ProtobufSerialization, "failed to draw random bytes for an id");
      }
      if (n > 0) got += static_cast<size_t>(n);
    }
  }

  // Each call uses the next unused 16-byte slice, so there can be at most as many calls as the
  // count given to the constructor. The returned view points into `text_`, which the next call
  // overwrites, so the caller must use it first.
  std::string_view next() {
    uint8_t* bytes = random_.data() + 16 * used_++;
    bytes[6] = (bytes[6] & 0x0f) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3f) | 0x80;  // variant 10
    static constexpr char kHex[] = "0123456789abcdef";
    char* out = text_;
    for (size_t i = 0; i < 16; ++i) {
      // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits.
      if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
      *out++ = kHex[bytes[i] >> 4];
      *out++ = kHex[bytes[i] & 0x0f];
    }
    return {text_, kUuidLength};
  }

 private:
  std::vector<uint8_t> random_;
  size_t used_ = 0;
  char text_[kUuidLength];
};

// The node tables of an object, all built before anything is written, so that the length of
// every message is known when its key is written.
struct ExprTable {
  // `start` opens a table for the Expr node field, `add` returns the root's id, and `finish`
  // returns the extent of the encoded node bytes.
  template <class Tree>
  ExprTable(const Tree& tree, NodeTable& table) {
    table.start(schema::Expr::expr_nodes);
    root = table.add(tree);
    nodes = table.finish();
  }
  NodeTable::Extent nodes;
  uint64_t root;
};

struct ForallTable {
  struct Index {
    uint64_t element;
    std::optional<uint64_t> condition;
  };
  // Adds one Index per forall item, in list order; a condition node is added only when the item
  // has a condition.
  ForallTable(const ForallList& forall, NodeTable& table) {
    table.start(schema::ForallList::expr_nodes);
    for (const ForallItem& item : forall) {
      Index& index = indices.emplace_back();
      index.element = table.add(item.element);
      if (item.condition) index.condition = table.add(item.condition);
    }
    nodes = table.finish();
  }
  NodeTable::Extent nodes;
  std::vector<Index> indices;
};

// Members are built in declaration order, so the left, right and forall nodes enter the shared
// table in that order.
struct ConstraintTables {
  ConstraintTables(const Constraint& c, NodeTable& table)
      : left(c.left, table), right(c.right, table), forall(c.forall, table) {}
  ExprTable left;
  ExprTable right;
  ForallTable forall;
};

struct PenaltyTables {
  PenaltyTables(const CustomPenaltyTerm& t, NodeTable& table)
      : term(t.expression, table), forall(t.forall, table) {}
  ExprTable term;
  ForallTable forall;
};

struct ProblemTables {
  // The constraint and term tables follow the maps' iteration order. `write_problem` later finds
  // them by position, walking the maps in that same order.
  ProblemTables(const Problem& p, NodeTable& table) : objective(p.objective(), table) {
    for (const auto& entry : p.constraints()) constraints.emplace_back(entry.second, table);
    for (const auto& entry : p.custom_penalty_terms()) terms.emplace_back(entry.second, table);
  }
  ExprTable objective;
  std::vector<ConstraintTables> constraints;
  std::vector<PenaltyTables> terms;
};

// The two passes over the messages of a buffer, run by the same code (the `write_*` templates
// below): Sizer learns the length of every message, in the order the messages begin, and how
// many ids there are; Emitter then writes them straight into one buffer of the full size.
class Sizer {
 public:
  // Zero is left out here just as Writer::varint leaves it out, so the counted size matches what
  // the Emitter writes.
  void varint(uint32_t field, uint64_t value) {
    if (value != 0) varint_always(field, value);
  }
  void varint_always(uint32_t field, uint64_t value) {
    size_ += wire::Writer::varint_size(wire::Writer::key(field, wire::Varint)) +
             wire::Writer::varint_size(value);
  }
  void text(uint32_t field, std::string_view value) {
    if (!value.empty()) delimited(field, value.size());
  }
  void uuid(uint32_t field) {
    ++uuids_;
    delimited(field, kUuidLength);
  }
  void fields(NodeTable::Extent nodes) { size_ += nodes.size; }
  // The slot is taken before the body is written, so lengths end up in the order messages begin:
  // an outer message's slot comes before its inner ones. `size_` is saved and reset so the body is
  // measured alone; the key and length prefix are then added to the outer size. For example, a
  // 3-byte body under field 1 adds 1 + 1 + 3 = 5 bytes.
  template <class Write>
  void message(uint32_t field, Write&& write) {
    const size_t slot = lengths_.size();
    lengths_.push_back(0);
    const size_t outer = std::exchange(size_, 0);
    write(*this);
    lengths_[slot] = size_;
    size_ = outer;
    delimited(field, lengths_[slot]);
  }

  size_t size() const { return size_; }
  size_t uuids() const { return uuids_; }
  const std::vector<size_t>& lengths() const { return lengths_; }

 private:
  void delimited(uint32_t field, size_t length) {
    size_ += wire::Writer::varint_size(wire::Writer::key(field, wire::Delimited)) +
             wire::Writer::varint_size(length) + length;
  }

  size_t size_ = 0;
  size_t uuids_ = 0;
  std::vector<size_t> lengths_;
};

class Emitter {
 public:
  // Reserving the full size means no write grows the buffer. The Uuids draw all `sizer.uuids()`
  // ids in one go.
  Emitter(const Sizer& sizer, std::string_view tables)
      : lengths_(sizer.lengths()), uuids_(sizer.uuids()), tables_(tables) {
    out_.reserve(sizer.size());
  }

  void varint(uint32_t field, uint64_t value) { out_.varint(field, value); }
  void varint_always(uint32_t field, uint64_t value) { out_.varint_always(field, value); }
  void text(uint32_t field, std::string_view value) { out_.text(field, value); }
  void uuid(uint32_t field) { out_.delimited(field, uuids_.next()); }
  // The extent locates this table's pre-encoded node fields within the shared table bytes, which
  // are copied as they are.
  void fields(NodeTable::Extent nodes) { out_.raw(tables_.substr(nodes.begin, nodes.size)); }
  template <class Write>
  void message(uint32_t field, Write&& write) {
    // `next_` walks the lengths in the same order Sizer's slots were taken, so each key gets the
    // length measured for its own body.
    out_.raw_varint(wire::Writer::key(field, wire::Delimited));
    out_.raw_varint(lengths_[next_++]);
    write(*this);
  }

  std::string take() { return out_.take(); }

 private:
  const std::vector<size_t>& lengths_;
  size_t next_ = 0;
  Uuids uuids_;
  std::string_view tables_;
  wire::Writer out_;
};

template <class Out>
void write_expr(Out& out, const ExprTable& e) {
  // Each Expr field is handled by one case: a fresh id, the root's node id (left out when zero),
  // then the node table's bytes.
  schema::for_each_field<schema::Expr>([&](auto field) {
    switch (field) {
      case schema::Expr::id:
        return out.uuid(field);
      case schema::Expr::root_id:
        return out.varint(field, e.root);
      case schema::Expr::expr_nodes:
        return out.fields(e.nodes);
    }
  });
}

template <class Out>
void write_index(Out& out, const ForallTable::Index& index) {
  schema::for_each_field<schema::Index>([&](auto field) {
    switch (field) {
      case schema::Index::element_id:
        return out.varint(field, index.element);
      case schema::Index::condition_id:
        // `varint_always` writes a condition even when its id is zero, so a present condition at
        // node 0 stays apart from an absent one. Sizer counts it the same way.
        if (index.condition) out.varint_always(field, *index.condition);
        return;
    }
  });
}

template <class Out>
void write_forall(Out& out, const ForallTable& f) {
  schema::for_each_field<schema::ForallList>([&](auto field) {
    switch (field) {
      case schema::ForallList::indices:
        for (const ForallTable::Index& index : f.indices) {
          // One nested Index message per item, in the order of `f.indices`.
          out.message(field, [&](Out& o) { write_index(o, index); });
        }
        return;
      case schema::ForallList::expr_nodes:
        return out.fields(f.nodes);
    }
  });
}

template <class Out>
void write_constraint(Out& out, const Constraint& c, const ConstraintTables& t) {
  schema::for_each_field<schema::Constraint>([&](auto field) {
    switch (field) {
      case schema::Constraint::id:
        return out.uuid(field);
      case schema::Constraint::name:
        return out.text(field, c.name);
      case schema::Constraint::sense:
        // The sense is shifted up by one, so the first enumerator encodes as 1 and is never left
        // out as a zero.
        return out.varint(field, static_cast<uint64_t>(c.sense) + 1);
      case schema::Constraint::left:
        return out.message(field, [&](Out& o) { write_expr(o, t.left); });
      case schema::Constraint::right:
        return out.message(field, [&](Out& o) { write_expr(o, t.right); });
      case schema::Constraint::forall_list:
        return out.message(field, [&](Out& o) { write_forall(o, t.forall); });
    }
  });
}

template <class Out>
void write_penalty(Out& out, const CustomPenaltyTerm& term, const PenaltyTables& t) {
  schema::for_each_field<schema::CustomPenaltyTerm>([&](auto field) {
    switch (field) {
      case schema::CustomPenaltyTerm::id:
        return out.uuid(field);
      case schema::CustomPenaltyTerm::name:
        return out.text(field, term.name);
      case schema::CustomPenaltyTerm::term:
        return out.message(field, [&](Out& o) { write_expr(o, t.term); });
      case schema::CustomPenaltyTerm::forall_list:
        return out.message(field, [&](Out& o) { write_forall(o, t.forall); });
    }
  });
}

// A map entry: the key, then the value message.
template <class Entry, class Out, class WriteValue>
void write_entry(Out& out, uint32_t field, const std::string& key, WriteValue&& value) {
  out.message(field, [&](Out& o) {
    schema::for_each_field<Entry>([&](auto entry_field) {
      switch (entry_field) {
        case Entry::key:
          return o.text(entry_field, key);
        case Entry::value:
          return o.message(entry_field, value);
      }
    });
  });
}

template <class Out>
void write_problem(Out& out, const Problem& p, const ProblemTables& t) {
  schema::for_each_field<schema::Problem>([&](auto field) {
    switch (field) {
      case schema::Problem::id:
        return out.uuid(field);
      case schema::Problem::name:
        return out.text(field, p.name());
      case schema::Problem::sense:
        // Both values are nonzero, so the sense is always written.
        return out.varint(field, p.sense() == ProblemSense::Minimize ? 1 : 2);
      case schema::Problem::objective_function:
        return out.message(field, [&](Out& o) { write_expr(o, t.objective); });
      case schema::Problem::constraints: {
        size_t k = 0;
        for (const auto& entry : p.constraints()) {
          // `k` picks the tables built for this entry, because the constructor walked the map in
          // this same order.
          const ConstraintTables& tables = t.constraints[k++];
          write_entry<schema::ProblemConstraintsEntry>(
              out, field, entry.first, [&](Out& o) { write_constraint(o, entry.second, tables); });
        }
        return;
      }
      case schema::Problem::custom_penalty_terms: {
        size_t k = 0;
        for (const auto& entry : p.custom_penalty_terms()) {
          const PenaltyTables& tables = t.terms[k++];
          write_entry<schema::ProblemCustomPenaltyTermsEntry>(
              out, field, entry.first, [&](Out& o) { write_penalty(o, entry.second, tables); });
        }
        return;
      }
    }
  });
}

// A Header around the body member `member`, whose message `write_body` writes.
template <class Out, class WriteBody>
void write_header(Out& out, schema::Header::Field member, WriteBody&& write_body) {
  schema::for_each_field<schema::Header>([&](auto field) {
    switch (field) {
      case schema::Header::id:
        return out.uuid(field);
      case schema::Header::version:
        return out.varint(field, kSchemaVersion);
      case schema::Header::problem:
      case schema::Header::constraint:
      case schema::Header::custom_penalty_term:
      case schema::Header::expr:
        // Only the member chosen by the caller is written; every other body member produces
        // nothing, so exactly one body appears.
        if (field == member) out.message(field, write_body);
        return;
    }
  });
}

// The buffer of an object whose tables `build` makes and whose body `write_body` writes.
template <class Build, class WriteBody>
std::string buffer(schema::Header::Field member, Fidelity fidelity, Build&& build,
                   WriteBody&& write_body) {
  // The tables' memory is kept for the next buffer of the thread, up to a bound: a buffer
  // written in fresh memory spends much of its time having the system clear its pages.
  constexpr size_t kKeptTableBytes = size_t{64} << 20;
  // One table per thread, reused across calls so its memory is already mapped for the next buffer.
  thread_local NodeTable table;
  // However the buffer ends, the nodes the tables hold go, and only memory stays.
  struct Ending {
    NodeTable& table;
    ~Ending() { table.end(); }
  } ending{table};
  try {
    table.begin(fidelity);
    // After `begin`, a table that grew past 64 MiB is swapped for a fresh one, giving back its
    // memory.
    if (table.capacity() > kKeptTableBytes) table = NodeTable();
    const auto tables = build(table);
    Sizer sizer;
    // The sizing pass. The lambda forwards the built tables to the body writer.
    write_header(sizer, member, [&](Sizer& out) { write_body(out, tables); });
    Emitter emitter(sizer, table.bytes());
    // The writing pass repeats exactly the calls of the sizing pass, reading the same table bytes.
    write_header(emitter, member, [&](Emitter& out) { write_body(out, tables); });
    return emitter.take();
  } catch (const std::bad_alloc&) {
    fail(ErrorKind::ProtobufSerialization,
         "failed to encode the Problem because the buffer did not have sufficient capacity.");
  }
}

}  // namespace

std::string serialize(const Problem& problem, Fidelity fidelity) {
  return buffer(
      schema::Header::problem, fidelity,
      [&](NodeTable& table) { return ProblemTables(problem, table); },
      [&](auto& out, const ProblemTables& t) { write_problem(out, problem, t); });
}
std::string serialize(const Constraint& constraint, Fidelity fidelity) {
  return buffer(
      schema::Header::constraint, fidelity,
      [&](NodeTable& table) { return ConstraintTables(constraint, table); },
      [&](auto& out, const ConstraintTables& t) { write_constraint(out, constraint, t); });
}
std::string serialize(const CustomPenaltyTerm& term, Fidelity fidelity) {
  return buffer(
      schema::Header::custom_penalty_term, fidelity,
      [&](NodeTable& table) { return PenaltyTables(term, table); },
      [&](auto& out, const PenaltyTables& t) { write_penalty(out, term, t); });
}
std::string serialize(const Expression& expression, Fidelity fidelity) {
  return buffer(
      schema::Header::expr, fidelity,
      [&](NodeTable& table) { return ExprTable(expression, table); },
      [&](auto& out, const ExprTable& t) { write_expr(out, t); });
}
// A Condition goes into the same Expr member as an Expression, as a node table rooted at the
// condition.
std::string serialize(const Condition& condition, Fidelity fidelity) {
  return buffer(
      schema::Header::expr, fidelity, [&](NodeTable& table) { return ExprTable(condition, table); },
      [&](auto& out, const ExprTable& t) { write_expr(out, t); });
}

}  // namespace vn
