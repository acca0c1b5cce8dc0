/*
 * Turns one serialized Header into a model object: deserialize parses the header, refuses versions
 * outside the accepted range, and hands the body member to a Reader. The Reader makes one
 * NodeReader per Expr or forall node table. Each reads only its own table, but all of them charge
 * the single expansion budget the Reader owns, so the limit holds across the whole buffer. Every
 * part is read and checked on its own before a problem is assembled from the parts.
 */
#include "protobuf/deserialize.hpp"

#include "model/expression/operator/comparison_op/comparison_op.hpp"
#include "protobuf/messages.hpp"
#include "protobuf/node_reader.hpp"
#include "protobuf/refuse.hpp"
#include "protobuf/schema/model.hpp"
#include "protobuf/wire.hpp"

namespace vn {

namespace {

// The refusal messages in deserialize quote both bounds as the literal 1, so they must change with
// these constants.
constexpr uint64_t kMinVersion = 1;
constexpr uint64_t kMaxVersion = 1;

// Each use completes this prefix with a clause that starts with a verb, such as "did not contain a
// Problem message."
const std::string kFailed = "failed to decode the input buffer because it ";

// Whether a node of this member of ExprNode's oneof may be read as a condition.
bool is_condition_member(uint32_t member) {
  // Only these two members get a second reading as a condition after the arithmetic reading
  // refuses the node; a refusal of any other member stands.
  return member == schema::ExprNode::binary_op || member == schema::ExprNode::commutative_op;
}

// One Reader serves one call of deserialize, so its budget covers every table in the buffer.
class Reader {
 public:
  explicit Reader(Fidelity fidelity) : fidelity_(fidelity) {}

  // An Expr as an arithmetic expression.
  Expression arithmetic(const message::Expr& expr) {
    // A fresh NodeReader for this Expr's own table, still charging the shared budget.
    NodeReader nodes(expr.table, budget_, fidelity_);
    return arithmetic(nodes, expr.root_id);
  }

  // An Expr body: arithmetic if it reads so, else a condition; the condition's error wins.
  std::variant<Expression, Condition> expression_or_condition(const message::Expr& expr) {
    NodeReader nodes(expr.table, budget_, fidelity_);
    // Checked before anything indexes table.nodes with the root id.
    check_root(nodes, expr.root_id);
    nodes.charge(expr.root_id);  // a bomb is refused as such, whichever way it would be read
    try {
      return nodes.arithmetic(expr.root_id);
    } catch (const NodeRefusal&) {
      if (!is_condition_member(expr.table.nodes[expr.root_id].member)) throw;
    } catch (const Error&) {}
    return nodes.condition(expr.root_id);
  }

  Constraint constraint(const message::Constraint& m) {
    if (m.sense < 1 || m.sense > 3) {
      refuse(kFailed + "did not contain a Protobuf message according to a constraint equality.");
    }
    if (!m.left) refuse("the Constraint message does not contain the left hand side");
    Expression left = arithmetic(*m.left);
    if (!m.right) refuse("the Constraint message does not contain the right hand side");
    Expression right = arithmetic(*m.right);
    // Both sides are read first, so an error inside a side's nodes is raised before a shape error.
    require_scalar(left, "Constraint", "left hand side");
    require_scalar(right, "Constraint", "right hand side");
    ForallList forall = forall_list(m.forall);
    // The index is sense - 1, so sense 2 picks LessThanEqual and gives left <= right.
    constexpr ComparisonKind kRelations[] = {ComparisonKind::Equal, ComparisonKind::LessThanEqual,
                                             ComparisonKind::GreaterThanEqual};
    Condition relation = make_comparison(kRelations[m.sense - 1], left, right);
    return make_constraint(std::string(m.name), relation, std::move(forall));
  }

  CustomPenaltyTerm penalty_term(const message::CustomPenaltyTerm& m) {
    if (!m.term) refuse("the CustomPenaltyTerm message does not contain the term");
    Expression term = arithmetic(*m.term);
    require_scalar(term, "CustomPenaltyTerm", "term");
    ForallList forall = forall_list(m.forall);
    return make_custom_penalty_term(std::string(m.name), std::move(term), std::move(forall));
  }

  Problem problem(const message::Problem& m) {
    // 1 means Minimize and 2 means Maximize, as mapped when the problem is built.
    if (m.sense != 1 && m.sense != 2) {
      refuse(kFailed + "did not contain a Protobuf message according to a problem sense.");
    }
    if (!m.objective) {
      refuse(kFailed + "did not contain a Protobuf message according to an objective function.");
    }
    Expression objective = arithmetic(*m.objective);
    require_scalar(objective, "Problem", "objective function");
    std::vector<Constraint> constraints;
    for (const auto& [key, value] : m.constraints) {
      constraints.push_back(constraint(value));
      // The key is compared only after the constraint has been read, so a constraint that cannot
      // be read is refused before its key is checked.
      check_key(key, constraints.back().name, "constraint");
    }
    std::vector<CustomPenaltyTerm> terms;
    for (const auto& [key, value] : m.penalty_terms) {
      terms.push_back(penalty_term(value));
      check_key(key, terms.back().name, "custom penalty term");
    }
    // Assembled part by part, as `+=` does, so that its name table is kept and a name given to
    // two different symbols is refused as it would be there.
    return checked("Problem", [&] {
      Problem problem(std::string(m.name),
                      m.sense == 1 ? ProblemSense::Minimize : ProblemSense::Maximize);
      problem.set_objective(std::move(objective));
      for (Constraint& c : constraints) problem.add(std::move(c));
      for (CustomPenaltyTerm& t : terms) problem.add(std::move(t));
      return problem;
    });
  }

 private:
  static void check_root(const NodeReader& nodes, uint64_t root) {
    if (root >= nodes.size()) {
      refuse(kFailed + "contained the invalid ID of an expression node.");
    }
  }

  Expression arithmetic(NodeReader& nodes, uint64_t root) {
    check_root(nodes, root);
    return nodes.arithmetic(root);
  }

  // An absent list reads as empty. Otherwise all indices share one table and one NodeReader, and
  // the whole list is validated once every item has been read.
  ForallList forall_list(const std::optional<message::ForallList>& m) {
    ForallList forall;
    if (!m) return forall;
    NodeReader nodes(m->table, budget_, fidelity_);
    for (const message::Index& index : m->indices) {
      auto [element, condition] = nodes.index(index);
      forall.push_back({std::move(element), std::move(condition)});
    }
    check_forall_list(forall);
    return forall;
  }

  // A problem holds each part under its own name; an entry filed under another would let a
  // later `+=` of that name keep two parts of one name.
  static void check_key(std::string_view key, const std::string& name, const char* part) {
    if (key != name) {
      refuse("invalid Problem message: the " + std::string(part) + " " + name +
             " is filed under the key " + std::string(key));
    }
  }

  Fidelity fidelity_;
  // Shared by every NodeReader this Reader creates.
  ExpansionBudget budget_;
};

}  // namespace

// Any malformed wire data in the header becomes one deserialization refusal.
Deserialized deserialize(std::string_view bytes, Fidelity fidelity) {
  message::Header header;
  try {
    header = message::parse_header(bytes);
  } catch (const wire::Malformed&) {
    refuse(kFailed + "did not contain a valid Protobuf message.");
  }
  const std::string version = std::to_string(header.version);
  if (header.version < kMinVersion) {
    refuse("the input schema has an unsupported version: " + version +
           ". The minimum supported version is 1. Please update the varnova to generate the "
           "model.");
  }
  if (header.version > kMaxVersion) {
    refuse("the input schema has an unsupported version: " + version +
           ". The maximum supported version is 1. Please update the varnova to receive the model");
  }
  Reader reader(fidelity);
  // A body of 0 means no body member was set.
  if (header.body == 0) refuse(kFailed + "did not contain a Problem message.");
  switch (static_cast<schema::Header::Field>(header.body)) {
    case schema::Header::problem:
      return reader.problem(header.problem);
    case schema::Header::constraint:
      return reader.constraint(header.constraint);
    case schema::Header::custom_penalty_term:
      return reader.penalty_term(header.penalty_term);
    case schema::Header::expr:
      // Whichever alternative was read, expression or condition, is returned as that same
      // alternative of Deserialized.
      return std::visit([](auto tree) -> Deserialized { return tree; },
                        reader.expression_or_condition(header.expr));
    case schema::Header::id:  // never a body member
    case schema::Header::version:
      break;
  }
  // Reached for the id and version members and for any body number the switch does not name.
  refuse(kFailed + "did not contain a Problem message.");
}

}  // namespace vn
