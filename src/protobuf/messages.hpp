#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The messages of the exchange format as read from a buffer, field for field, before any of
// them is checked against the model: absent scalars read as 0, absent messages as nothing.
// Texts point into the buffer, which outlives them.
namespace vn::message {

struct Bound {
  int32_t type = 0;
  uint64_t bound_id = 0;
};

struct Index {
  uint64_t element_id = 0;
  std::optional<uint64_t> condition_id;
};

struct Range {
  uint64_t start_id = 0;
  uint64_t end_id = 0;
};

// The member of the ExprNode oneof `kind` that is set, by its field number (None when none is).
enum class NodeKind : uint8_t {
  None = 0,
  NumberLit = 1,
  Placeholder = 2,
  DecisionVar = 3,
  ArrayLength = 4,
  UnaryOp = 5,
  BinaryOp = 6,
  CommutativeOp = 7,
  Element = 8,
  Subscript = 9,
  ReductionOp = 10,
};

// One node, flat: `kind` says which fields belong to the member that is set. Each member uses
// the fields its own message has, under the same names where they mean the same.
struct ExprNode {
  NodeKind kind = NodeKind::None;
  int32_t code = 0;            // NumberLit/DecisionVar/ArrayLength/Subscript type; op kinds
  std::string_view name;       // Placeholder, DecisionVar, Element
  uint64_t value = 0;          // NumberLit value; Placeholder, Element and Subscript ndim
  uint64_t first_id = 0;       // array, operand, left, variable
  uint64_t second_id = 0;      // right; ArrayLength axis
  std::vector<uint64_t> ids;   // shape, terms, subscripts
  std::optional<Bound> lower;  // DecisionVar lower bound; Element bound
  std::optional<Bound> upper;  // DecisionVar upper bound
  std::optional<Range> range;  // Element range
  std::optional<Index> index;  // ReductionOp index
  // Outside the oneof: written only in exact buffers (see fidelity.hpp).
  std::optional<std::string_view> latex;
  std::optional<std::string_view> description;
};

struct Expr {
  uint64_t root_id = 0;
  std::vector<ExprNode> nodes;
};

struct ForallList {
  std::vector<Index> indices;
  std::vector<ExprNode> nodes;
};

struct Constraint {
  std::string_view name;
  int32_t sense = 0;
  std::optional<Expr> left;
  std::optional<Expr> right;
  std::optional<ForallList> forall;
};

struct CustomPenaltyTerm {
  std::string_view name;
  std::optional<Expr> term;
  std::optional<ForallList> forall;
};

struct Problem {
  std::string_view name;
  int32_t sense = 0;
  std::optional<Expr> objective;
  std::vector<std::pair<std::string_view, Constraint>> constraints;  // map entries as read
  std::vector<std::pair<std::string_view, CustomPenaltyTerm>> penalty_terms;
};

// The member of the Header oneof `body` that is set, by its field number.
enum class BodyKind : uint8_t {
  None = 0,
  Problem = 3,
  Constraint = 4,
  CustomPenaltyTerm = 5,
  Expr = 6
};

struct Header {
  uint64_t version = 0;
  BodyKind body = BodyKind::None;
  Problem problem;
  Constraint constraint;
  CustomPenaltyTerm penalty_term;
  Expr expr;
};

// Reads a Header; throws wire::Malformed when the bytes are not a valid encoding of one.
Header parse_header(std::string_view bytes);

}  // namespace vn::message
