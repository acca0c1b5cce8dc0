#include "protobuf/serialize.hpp"

#include <sys/random.h>

#include <cerrno>
#include <new>

#include "model/error.hpp"
#include "protobuf/node_table.hpp"

namespace vn {

namespace {

constexpr uint64_t kSchemaVersion = 1;

// Field numbers of the members of Header's oneof `body`.
enum Body : uint32_t { kProblem = 3, kConstraint = 4, kCustomPenaltyTerm = 5, kExpr = 6 };

// A fresh version-4 UUID in its 36-character lowercase text. The ids are informational, but a
// receiver may use them to tell messages apart, so they come from the system's random source:
// getrandom, one call per id, which no fork can make two processes repeat (std::random_device
// reads the CPU's seed instruction here, at several microseconds a word).
std::string uuid4() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) {
      fail(ErrorKind::ProtobufSerialization, "failed to draw random bytes for an id");
    }
    if (n > 0) got += static_cast<size_t>(n);
  }
  bytes[6] = (bytes[6] & 0x0f) | 0x40;  // version 4
  bytes[8] = (bytes[8] & 0x3f) | 0x80;  // variant 10
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

template <class Tree>
std::string expr_message(const Tree& tree, Fidelity fidelity) {
  NodeTable table(fidelity);
  const uint64_t root = table.add(tree);
  wire::Writer expr;
  expr.text(1, uuid4());
  expr.varint(2, root);
  table.write(expr, 3);
  return std::move(expr.bytes());
}

std::string forall_message(const ForallList& forall, Fidelity fidelity) {
  NodeTable table(fidelity);
  wire::Writer indices;
  for (const ForallItem& item : forall) {
    wire::Writer index;
    index.varint(1, table.add(item.element));
    if (item.condition) index.varint_always(2, table.add(item.condition));
    indices.delimited(1, index.bytes());
  }
  table.write(indices, 2);
  return std::move(indices.bytes());
}

std::string constraint_message(const Constraint& c, Fidelity fidelity) {
  wire::Writer m;
  m.text(1, uuid4());
  m.text(2, c.name);
  m.varint(3, static_cast<uint64_t>(c.sense) + 1);
  m.delimited(4, expr_message(c.left, fidelity));
  m.delimited(5, expr_message(c.right, fidelity));
  m.delimited(6, forall_message(c.forall, fidelity));
  return std::move(m.bytes());
}

std::string penalty_message(const CustomPenaltyTerm& t, Fidelity fidelity) {
  wire::Writer m;
  m.text(1, uuid4());
  m.text(2, t.name);
  m.delimited(3, expr_message(t.expression, fidelity));
  m.delimited(4, forall_message(t.forall, fidelity));
  return std::move(m.bytes());
}

// A map entry: the key, then the value message.
std::string entry(const std::string& key, const std::string& value) {
  wire::Writer m;
  m.text(1, key);
  m.delimited(2, value);
  return std::move(m.bytes());
}

std::string problem_message(const Problem& p, Fidelity fidelity) {
  wire::Writer m;
  m.text(1, uuid4());
  m.text(2, p.name());
  m.varint(3, p.sense() == ProblemSense::Minimize ? 1 : 2);
  m.delimited(4, expr_message(p.objective(), fidelity));
  for (const auto& [name, constraint] : p.constraints()) {
    m.delimited(5, entry(name, constraint_message(constraint, fidelity)));
  }
  for (const auto& [name, term] : p.custom_penalty_terms()) {
    m.delimited(6, entry(name, penalty_message(term, fidelity)));
  }
  return std::move(m.bytes());
}

template <class Build>
std::string header(Body member, Build&& build) {
  try {
    wire::Writer m;
    m.text(1, uuid4());
    m.varint(2, kSchemaVersion);
    m.delimited(member, build());
    return std::move(m.bytes());
  } catch (const std::bad_alloc&) {
    fail(ErrorKind::ProtobufSerialization,
         "failed to encode the Problem because the buffer did not have sufficient capacity.");
  }
}

}  // namespace

std::string serialize(const Problem& problem, Fidelity fidelity) {
  return header(kProblem, [&] { return problem_message(problem, fidelity); });
}
std::string serialize(const Constraint& constraint, Fidelity fidelity) {
  return header(kConstraint, [&] { return constraint_message(constraint, fidelity); });
}
std::string serialize(const CustomPenaltyTerm& term, Fidelity fidelity) {
  return header(kCustomPenaltyTerm, [&] { return penalty_message(term, fidelity); });
}
std::string serialize(const Expression& expression, Fidelity fidelity) {
  return header(kExpr, [&] { return expr_message(expression, fidelity); });
}
std::string serialize(const Condition& condition, Fidelity fidelity) {
  return header(kExpr, [&] { return expr_message(condition, fidelity); });
}

}  // namespace vn
