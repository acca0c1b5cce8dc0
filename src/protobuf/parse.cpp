#include <array>
#include <unordered_map>

#include "protobuf/messages.hpp"
#include "protobuf/wire.hpp"

namespace vn::message {

namespace {

using wire::Field;
using wire::Malformed;

// Deeper nesting is refused, whatever the fields (the format's own messages nest about ten deep).
constexpr int kMaxDepth = 100;

// How a field is read; this decides the wire types it accepts.
enum class Shape { Int32, Uint64, Text, Ids, Message };

// One known field of a message: its number, how it is read, and where the value goes. A message
// is read by running its table over its fields; fields not in the table are skipped.
template <class M>
struct Rule {
  uint32_t number;
  Shape shape;
  void (*apply)(M& message, const Field& field, int depth);
};

bool wire_type_fits(Shape shape, wire::WireType type) {
  switch (shape) {
    case Shape::Int32:
    case Shape::Uint64:
      return type == wire::Varint;
    case Shape::Text:
    case Shape::Message:
      return type == wire::Delimited;
    case Shape::Ids:  // packed, or one id per field
      return type == wire::Varint || type == wire::Delimited;
  }
  return false;
}

template <class M, size_t N>
void read(M& message, std::string_view bytes, int depth, const std::array<Rule<M>, N>& rules) {
  if (depth > kMaxDepth) throw Malformed{};
  wire::Reader reader(bytes);
  while (std::optional<Field> field = reader.next()) {
    for (const Rule<M>& rule : rules) {
      if (rule.number != field->number) continue;
      if (!wire_type_fits(rule.shape, field->type)) throw Malformed{};
      rule.apply(message, *field, depth);
      break;
    }
  }
}

// Enumeration codes are int32 fields: the low 32 bits of the varint.
int32_t code(const Field& f) { return static_cast<int32_t>(static_cast<uint32_t>(f.varint)); }

std::string_view text(const Field& f) {
  if (!wire::is_utf8(f.bytes)) throw Malformed{};
  return f.bytes;
}

void append_ids(std::vector<uint64_t>& ids, const Field& f) {
  if (f.type == wire::Varint) {
    ids.push_back(f.varint);
    return;
  }
  wire::Reader packed(f.bytes);
  while (!packed.done()) ids.push_back(packed.raw_varint());
}

template <class M>
void read_message(M& message, const Field& f, int depth);

// A message field sets its target when it first occurs and merges into it after, as the
// standard has it.
template <class M>
void merge(std::optional<M>& target, const Field& f, int depth) {
  if (!target) target.emplace();
  read_message(*target, f, depth + 1);
}

constexpr std::array kBoundRules = {
    Rule<Bound>{1, Shape::Int32, [](Bound& m, const Field& f, int) { m.type = code(f); }},
    Rule<Bound>{2, Shape::Uint64, [](Bound& m, const Field& f, int) { m.bound_id = f.varint; }},
};

constexpr std::array kIndexRules = {
    Rule<Index>{1, Shape::Uint64, [](Index& m, const Field& f, int) { m.element_id = f.varint; }},
    Rule<Index>{2, Shape::Uint64, [](Index& m, const Field& f, int) { m.condition_id = f.varint; }},
};

constexpr std::array kRangeRules = {
    Rule<Range>{1, Shape::Uint64, [](Range& m, const Field& f, int) { m.start_id = f.varint; }},
    Rule<Range>{2, Shape::Uint64, [](Range& m, const Field& f, int) { m.end_id = f.varint; }},
};

// The members of ExprNode's oneof, each a table over the one flat node.
using NodeRule = Rule<ExprNode>;

void set_code(ExprNode& m, const Field& f, int) { m.code = code(f); }
void set_name(ExprNode& m, const Field& f, int) { m.name = text(f); }
void set_value(ExprNode& m, const Field& f, int) { m.value = f.varint; }
void set_first(ExprNode& m, const Field& f, int) { m.first_id = f.varint; }
void set_second(ExprNode& m, const Field& f, int) { m.second_id = f.varint; }
void add_ids(ExprNode& m, const Field& f, int) { append_ids(m.ids, f); }

constexpr std::array kNumberLitRules = {NodeRule{1, Shape::Int32, set_code},
                                        NodeRule{2, Shape::Uint64, set_value}};
constexpr std::array kPlaceholderRules = {NodeRule{1, Shape::Text, set_name},
                                          NodeRule{2, Shape::Uint64, set_value}};
constexpr std::array kDecisionVarRules = {
    NodeRule{1, Shape::Int32, set_code},
    NodeRule{2, Shape::Text, set_name},
    NodeRule{3, Shape::Ids, add_ids},
    NodeRule{4, Shape::Message, [](ExprNode& m, const Field& f, int d) { merge(m.lower, f, d); }},
    NodeRule{5, Shape::Message, [](ExprNode& m, const Field& f, int d) { merge(m.upper, f, d); }},
};
constexpr std::array kArrayLengthRules = {NodeRule{1, Shape::Int32, set_code},
                                          NodeRule{2, Shape::Uint64, set_first},
                                          NodeRule{3, Shape::Uint64, set_second}};
constexpr std::array kUnaryOpRules = {NodeRule{1, Shape::Int32, set_code},
                                      NodeRule{2, Shape::Uint64, set_first}};
constexpr std::array kBinaryOpRules = {NodeRule{1, Shape::Int32, set_code},
                                       NodeRule{2, Shape::Uint64, set_first},
                                       NodeRule{3, Shape::Uint64, set_second}};
constexpr std::array kCommutativeOpRules = {NodeRule{1, Shape::Int32, set_code},
                                            NodeRule{2, Shape::Ids, add_ids}};
// Element's own oneof: setting one member clears the other.
constexpr std::array kElementRules = {
    NodeRule{1, Shape::Text, set_name},
    NodeRule{2, Shape::Uint64, set_value},
    NodeRule{3, Shape::Message,
             [](ExprNode& m, const Field& f, int d) {
               m.range.reset();
               merge(m.lower, f, d);
             }},
    NodeRule{4, Shape::Message,
             [](ExprNode& m, const Field& f, int d) {
               m.lower.reset();
               merge(m.range, f, d);
             }},
};
constexpr std::array kSubscriptRules = {
    NodeRule{1, Shape::Uint64, set_value}, NodeRule{2, Shape::Int32, set_code},
    NodeRule{3, Shape::Uint64, set_first}, NodeRule{4, Shape::Ids, add_ids}};
constexpr std::array kReductionOpRules = {
    NodeRule{1, Shape::Int32, set_code},
    NodeRule{2, Shape::Message, [](ExprNode& m, const Field& f, int d) { merge(m.index, f, d); }},
    NodeRule{3, Shape::Uint64, set_first},
};

// A oneof member: a new member clears the node's member fields, the same member again merges
// into them.
template <NodeKind Kind, const auto& Rules>
void node_member(ExprNode& m, const Field& f, int depth) {
  if (m.kind != Kind) {
    ExprNode cleared;
    cleared.kind = Kind;
    cleared.latex = m.latex;
    cleared.description = m.description;
    m = std::move(cleared);
  }
  read(m, f.bytes, depth + 1, Rules);
}

constexpr std::array kExprNodeRules = {
    NodeRule{1, Shape::Message, node_member<NodeKind::NumberLit, kNumberLitRules>},
    NodeRule{2, Shape::Message, node_member<NodeKind::Placeholder, kPlaceholderRules>},
    NodeRule{3, Shape::Message, node_member<NodeKind::DecisionVar, kDecisionVarRules>},
    NodeRule{4, Shape::Message, node_member<NodeKind::ArrayLength, kArrayLengthRules>},
    NodeRule{5, Shape::Message, node_member<NodeKind::UnaryOp, kUnaryOpRules>},
    NodeRule{6, Shape::Message, node_member<NodeKind::BinaryOp, kBinaryOpRules>},
    NodeRule{7, Shape::Message, node_member<NodeKind::CommutativeOp, kCommutativeOpRules>},
    NodeRule{8, Shape::Message, node_member<NodeKind::Element, kElementRules>},
    NodeRule{9, Shape::Message, node_member<NodeKind::Subscript, kSubscriptRules>},
    NodeRule{10, Shape::Message, node_member<NodeKind::ReductionOp, kReductionOpRules>},
    NodeRule{11, Shape::Text, [](ExprNode& m, const Field& f, int) { m.latex = text(f); }},
    NodeRule{12, Shape::Text, [](ExprNode& m, const Field& f, int) { m.description = text(f); }},
};

void add_node(std::vector<ExprNode>& nodes, const Field& f, int depth) {
  read(nodes.emplace_back(), f.bytes, depth + 1, kExprNodeRules);
}

constexpr std::array kExprRules = {
    Rule<Expr>{1, Shape::Text, [](Expr&, const Field& f, int) { text(f); }},
    Rule<Expr>{2, Shape::Uint64, [](Expr& m, const Field& f, int) { m.root_id = f.varint; }},
    Rule<Expr>{3, Shape::Message, [](Expr& m, const Field& f, int d) { add_node(m.nodes, f, d); }},
};

constexpr std::array kForallListRules = {
    Rule<ForallList>{1, Shape::Message,
                     [](ForallList& m, const Field& f, int d) {
                       read(m.indices.emplace_back(), f.bytes, d + 1, kIndexRules);
                     }},
    Rule<ForallList>{2, Shape::Message,
                     [](ForallList& m, const Field& f, int d) { add_node(m.nodes, f, d); }},
};

constexpr std::array kConstraintRules = {
    Rule<Constraint>{1, Shape::Text, [](Constraint&, const Field& f, int) { text(f); }},
    Rule<Constraint>{2, Shape::Text, [](Constraint& m, const Field& f, int) { m.name = text(f); }},
    Rule<Constraint>{3, Shape::Int32,
                     [](Constraint& m, const Field& f, int) { m.sense = code(f); }},
    Rule<Constraint>{4, Shape::Message,
                     [](Constraint& m, const Field& f, int d) { merge(m.left, f, d); }},
    Rule<Constraint>{5, Shape::Message,
                     [](Constraint& m, const Field& f, int d) { merge(m.right, f, d); }},
    Rule<Constraint>{6, Shape::Message,
                     [](Constraint& m, const Field& f, int d) { merge(m.forall, f, d); }},
};

constexpr std::array kPenaltyRules = {
    Rule<CustomPenaltyTerm>{1, Shape::Text,
                            [](CustomPenaltyTerm&, const Field& f, int) { text(f); }},
    Rule<CustomPenaltyTerm>{2, Shape::Text,
                            [](CustomPenaltyTerm& m, const Field& f, int) { m.name = text(f); }},
    Rule<CustomPenaltyTerm>{
        3, Shape::Message,
        [](CustomPenaltyTerm& m, const Field& f, int d) { merge(m.term, f, d); }},
    Rule<CustomPenaltyTerm>{
        4, Shape::Message,
        [](CustomPenaltyTerm& m, const Field& f, int d) { merge(m.forall, f, d); }},
};

// A map entry: key 1, value 2. An entry whose key came before replaces the earlier entry, as
// the standard has it for maps.
template <class Value>
struct Entry {
  std::string_view key;
  Value value;
};

template <class Value, const auto& ValueRules>
void add_entry(std::vector<std::pair<std::string_view, Value>>& entries,
               std::unordered_map<std::string_view, size_t>& positions, const Field& f, int depth) {
  static constexpr std::array kEntryRules = {
      Rule<Entry<Value>>{1, Shape::Text,
                         [](Entry<Value>& m, const Field& f, int) { m.key = text(f); }},
      Rule<Entry<Value>>{2, Shape::Message,
                         [](Entry<Value>& m, const Field& f, int d) {
                           read(m.value, f.bytes, d + 1, ValueRules);
                         }},
  };
  Entry<Value> entry;
  read(entry, f.bytes, depth + 1, kEntryRules);
  auto [at, fresh] = positions.try_emplace(entry.key, entries.size());
  if (fresh) {
    entries.emplace_back(entry.key, std::move(entry.value));
  } else {
    entries[at->second].second = std::move(entry.value);
  }
}

struct ProblemReading {
  Problem problem;
  std::unordered_map<std::string_view, size_t> constraint_positions;
  std::unordered_map<std::string_view, size_t> penalty_positions;
};

constexpr std::array kProblemRules = {
    Rule<ProblemReading>{1, Shape::Text, [](ProblemReading&, const Field& f, int) { text(f); }},
    Rule<ProblemReading>{2, Shape::Text,
                         [](ProblemReading& m, const Field& f, int) { m.problem.name = text(f); }},
    Rule<ProblemReading>{3, Shape::Int32,
                         [](ProblemReading& m, const Field& f, int) { m.problem.sense = code(f); }},
    Rule<ProblemReading>{
        4, Shape::Message,
        [](ProblemReading& m, const Field& f, int d) { merge(m.problem.objective, f, d); }},
    Rule<ProblemReading>{5, Shape::Message,
                         [](ProblemReading& m, const Field& f, int d) {
                           add_entry<Constraint, kConstraintRules>(m.problem.constraints,
                                                                   m.constraint_positions, f, d);
                         }},
    Rule<ProblemReading>{6, Shape::Message,
                         [](ProblemReading& m, const Field& f, int d) {
                           add_entry<CustomPenaltyTerm, kPenaltyRules>(m.problem.penalty_terms,
                                                                       m.penalty_positions, f, d);
                         }},
};

template <class M>
void read_message(M& message, const Field& f, int depth) {
  if constexpr (std::is_same_v<M, Bound>) read(message, f.bytes, depth, kBoundRules);
  if constexpr (std::is_same_v<M, Index>) read(message, f.bytes, depth, kIndexRules);
  if constexpr (std::is_same_v<M, Range>) read(message, f.bytes, depth, kRangeRules);
  if constexpr (std::is_same_v<M, Expr>) read(message, f.bytes, depth, kExprRules);
  if constexpr (std::is_same_v<M, ForallList>) read(message, f.bytes, depth, kForallListRules);
  if constexpr (std::is_same_v<M, Constraint>) read(message, f.bytes, depth, kConstraintRules);
  if constexpr (std::is_same_v<M, CustomPenaltyTerm>) read(message, f.bytes, depth, kPenaltyRules);
}

struct HeaderReading {
  Header header;
  ProblemReading problem;
};

// A body member: a new member starts empty, the same member again merges into it.
template <BodyKind Kind>
void body_member(HeaderReading& m, const Field& f, int depth) {
  const bool fresh = m.header.body != Kind;
  m.header.body = Kind;
  if constexpr (Kind == BodyKind::Problem) {
    if (fresh) m.problem = ProblemReading{};
    read(m.problem, f.bytes, depth + 1, kProblemRules);
  } else if constexpr (Kind == BodyKind::Constraint) {
    if (fresh) m.header.constraint = Constraint{};
    read(m.header.constraint, f.bytes, depth + 1, kConstraintRules);
  } else if constexpr (Kind == BodyKind::CustomPenaltyTerm) {
    if (fresh) m.header.penalty_term = CustomPenaltyTerm{};
    read(m.header.penalty_term, f.bytes, depth + 1, kPenaltyRules);
  } else {
    if (fresh) m.header.expr = Expr{};
    read(m.header.expr, f.bytes, depth + 1, kExprRules);
  }
}

constexpr std::array kHeaderRules = {
    Rule<HeaderReading>{1, Shape::Text, [](HeaderReading&, const Field& f, int) { text(f); }},
    Rule<HeaderReading>{2, Shape::Uint64,
                        [](HeaderReading& m, const Field& f, int) { m.header.version = f.varint; }},
    Rule<HeaderReading>{3, Shape::Message, body_member<BodyKind::Problem>},
    Rule<HeaderReading>{4, Shape::Message, body_member<BodyKind::Constraint>},
    Rule<HeaderReading>{5, Shape::Message, body_member<BodyKind::CustomPenaltyTerm>},
    Rule<HeaderReading>{6, Shape::Message, body_member<BodyKind::Expr>},
};

}  // namespace

Header parse_header(std::string_view bytes) {
  HeaderReading reading;
  read(reading, bytes, 1, kHeaderRules);
  reading.header.problem = std::move(reading.problem.problem);
  return std::move(reading.header);
}

}  // namespace vn::message
