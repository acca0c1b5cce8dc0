#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// The messages of the exchange format as read from a buffer, field for field, before any of
// them is checked against the model: absent scalars read as 0, absent messages as nothing.
// Texts point into the buffer, which outlives them; the nodes of a table lie flat in one array,
// and their id lists in another, so that reading a table allocates nothing per node.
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

// One node, flat: `member` is the field number of the member of ExprNode's oneof `kind` that is
// set (0 when none is), and says which fields belong to it. Each member uses the fields its own
// message has, under the same names where they mean the same.
struct ExprNode {
  uint32_t member = 0;
  int32_t code = 0;        // NumberLit/DecisionVar/ArrayLength/Subscript type; op kinds
  std::string_view name;   // Placeholder, DecisionVar, Element
  uint64_t value = 0;      // NumberLit value; Placeholder, Element and Subscript ndim
  uint64_t first_id = 0;   // array, operand, left, variable
  uint64_t second_id = 0;  // right; ArrayLength axis
  uint32_t ids_begin = 0;  // shape, terms, subscripts: in the table's `ids`
  uint32_t ids_size = 0;
  std::optional<Bound> lower;  // DecisionVar lower bound; Element bound
  std::optional<Bound> upper;  // DecisionVar upper bound
  std::optional<Range> range;  // Element range
  std::optional<Index> index;  // ReductionOp index
  // Outside the oneof: written only in exact buffers (see fidelity.hpp).
  std::optional<std::string_view> latex;
  std::optional<std::string_view> description;
};

// The nodes of an Expr or ForallList, in id order.
struct NodeTable {
  std::vector<ExprNode> nodes;
  std::vector<uint64_t> ids;

  std::span<const uint64_t> ids_of(const ExprNode& node) const {
    return {ids.data() + node.ids_begin, node.ids_size};
  }
};

struct Expr {
  uint64_t root_id = 0;
  NodeTable table;
};

struct ForallList {
  std::vector<Index> indices;
  NodeTable table;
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

struct Header {
  uint64_t version = 0;
  uint32_t body = 0;  // the field number of the member of the oneof `body` that is set; 0 for none
  Problem problem;
  Constraint constraint;
  CustomPenaltyTerm penalty_term;
  Expr expr;
};

// Reads a Header; throws wire::Malformed when the bytes are not a valid encoding of one.
Header parse_header(std::string_view bytes);

}  // namespace vn::message
