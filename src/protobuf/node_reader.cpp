/*
 * Rebuilds model expressions and conditions from the flat node table of one Expr or ForallList. A
 * public call first charges the tree's expanded size to the buffer's budget. rebuild then walks
 * the tree depth-first on its own stack. slot names a node's k-th child and the role it is read
 * in, and check_child and check_node refuse bad ids, bad order and wrong kinds. Once a node has no
 * more slots, build_arithmetic or build_condition makes it from children already stored in
 * arithmetic_ or conditions_, so each id is built at most once per role and every later reference
 * reuses it.
 */
#include "protobuf/node_reader.hpp"

#include <bit>
#include <limits>
#include <optional>

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/operand/array_length.hpp"
#include "model/expression/operand/decision_var.hpp"
#include "model/expression/operand/element.hpp"
#include "model/expression/operand/placeholder.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/operator/commutative_op/commutative_op.hpp"
#include "model/expression/operator/comparison_op/comparison_op.hpp"
#include "model/expression/operator/reduction_op/reduction_op.hpp"
#include "model/expression/operator/unary_op/unary_op.hpp"
#include "protobuf/refuse.hpp"
#include "protobuf/schema/model.hpp"

namespace vn {

namespace {

using message::ExprNode;
using Member = schema::ExprNode::Field;

// The member field of a node with no member of the oneof `kind` set.
constexpr uint32_t kNoMember = 0;

// Passed as the parent by index(), whose element has no node above it, so check_child skips the
// children-before-parents test.
constexpr uint64_t kNoParent = std::numeric_limits<uint64_t>::max();

// Refusal messages, some used from several checks: kIndexId by index, check_node and slot; kNoKind
// by check_node, check_child and build_arithmetic.
const char* const kNoKind =
    "failed to decode the input buffer because it did not contain valid Protobuf message";
const char* const kNotBinaryOp =
    "failed to decode the input buffer because it did not contain valid BinaryOp Protobuf message";
const char* const kIndexId = "the Expression message does not contain the id of the index";
const char* const kOperandId = "the Expression does not contain the id of the operand";
const char* const kReducedId = "the Expression message does not contain the id of the operand";
const char* const kTermId = "the Expression message contained an invalid operand id";
const char* const kLeftId = "the Expression message does not contain the id of the left hand side";
const char* const kRightId =
    "the Expression message does not contain the id of the right hand side";
const char* const kBoundId = "the DecisionVarBound message does not contain the id of the bound";
// The message of a node's member of ExprNode's oneof `kind`: "UnaryOp", "Element", ...
const char* message_name(uint32_t member) { return schema::ExprNode::kTypes[member]; }

// The sub-kind whose row carries `code` in the exchange format.
template <class SubKind>
std::optional<SubKind> sub_kind_of(int32_t code) {
  // A linear scan over the sub-kind's rows. An unknown code gives nullopt. Most callers refuse it,
  // while the BinaryOp and condition builders dereference it because check_node has already
  // refused any code without a row.
  for (const auto& row : kRowsOf<SubKind>) {
    if (row.code == code) return row.kind;
  }
  return std::nullopt;
}

// The ids a node refers to, whatever its role: what its expanded size is made of.
template <class F>
void for_each_id(const message::NodeTable& table, const ExprNode& node, F&& f) {
  // Used only by charge to size subtrees, so it lists every id a node holds, including ones slot
  // never visits. A node with no member counts as a leaf here and is refused by check_node once
  // the rebuild reaches it.
  if (node.member == kNoMember) return;
  switch (static_cast<Member>(node.member)) {
    case Member::number_lit:
    case Member::placeholder:
    case Member::latex:  // never a member: `member` holds only the oneof's
    case Member::description:
      return;
    // Shape ids, then whichever bounds are present, whatever the variable's type. A binary
    // variable that carries bounds is therefore charged for them although slot skips them.
    case Member::decision_var:
      for (uint64_t id : table.ids_of(node)) f(id);
      if (node.lower) f(node.lower->bound_id);
      if (node.upper) f(node.upper->bound_id);
      return;
    case Member::array_length:
    case Member::unary_op:
      f(node.first_id);
      return;
    case Member::binary_op:
      f(node.first_id);
      f(node.second_id);
      return;
    case Member::commutative_op:
      for (uint64_t id : table.ids_of(node)) f(id);
      return;
    // A range counts both ends; otherwise the set under `lower` counts. An element with neither
    // counts as a leaf, and check_node refuses it.
    case Member::element:
      if (node.range) {
        f(node.range->start_id);
        f(node.range->end_id);
      } else if (node.lower) {
        f(node.lower->bound_id);
      }
      return;
    case Member::subscript:
      f(node.first_id);
      for (uint64_t id : table.ids_of(node)) f(id);
      return;
    // Element, optional condition and operand: the same three children slot walks for a reduction.
    case Member::reduction_op:
      if (node.index) {
        f(node.index->element_id);
        if (node.index->condition_id) f(*node.index->condition_id);
      }
      f(node.first_id);
      return;
  }
}

// Applies require_scalar to each item, naming the node kind and the part in any refusal.
template <class List>
void require_scalars(const List& items, const char* node, const char* part) {
  for (const Expression& item : items) require_scalar(item, node, part);
}

// Whether a sum's or product's terms hold no number, or one number at the end where the operators
// keep it (`edge`). Such a list is kept as written, so that what the writer wrote reads back the
// same even where the operators left a neutral number (`2 * x * 0.5` keeps its 1.0); any other
// list is folded as the operators would fold it.
bool in_normal_form(const std::vector<Expression>& terms, size_t edge) {
  // Example: a sum [x, y, 3] with edge 2 is in normal form, while [3, x] is not, since its number
  // sits at index 0. For a product the edge is 0, so [2, x] passes and [x, 2] is folded. A list
  // with no numbers always passes.
  for (size_t t = 0; t < terms.size(); ++t) {
    if (t != edge && terms[t].is<NumberLit>()) return false;
  }
  return true;
}

// Numbers that fold away entirely ([2, -2], [-1, -1]) leave a sum or product of no terms, which
// no operator builds and which the writer could only write as a node the reader refuses: it is
// the number it stands for.
Expression unless_empty(Expression op, Number neutral) {
  // Reads `op` as a CommutativeOp, so it takes only what new_sum or new_product returned. A list
  // that still has terms is returned as folded.
  return op.as<CommutativeOp>().terms().empty() ? number_lit(neutral) : op;
}

}  // namespace

// What a node needs next: a child at `id` (checked against the table with the message `missing`,
// and against `require`), or a failure, or nothing more (`end`).
struct NodeReader::Slot {
  // Which member kinds the child node may be; check_child enforces it after the id and order
  // checks.
  enum class Require : uint8_t { Any, Element, Placeholder, Subscript, Array, Variable };
  // Set when the node has no further children, so rebuild builds it and pops its frame.
  bool end = false;
  uint64_t id = 0;
  // The refusal used when `id` lies outside the table.
  const char* missing = nullptr;
  // The role the child is rebuilt in: Arithmetic, unless slot sets Condition for a logical term or
  // a reduction's condition.
  Role role = Role::Arithmetic;
  Require require = Require::Any;
  // When set, the slot is an error in itself, and check_child refuses with it before looking at
  // `id`.
  const char* fail = nullptr;
};

// Both caches start with one empty entry per node. An entry that holds a value is how rebuild
// knows the node is already built in that role.
NodeReader::NodeReader(const message::NodeTable& table, ExpansionBudget& budget, Fidelity fidelity)
    : table_(table),
      nodes_(table.nodes),
      budget_(budget),
      fidelity_(fidelity),
      arithmetic_(table.nodes.size()),
      conditions_(table.nodes.size()) {}

// Builds expanded_ on first use, then charges the size of the tree at `id`. It refuses before any
// build when the budget left cannot hold that size.
void NodeReader::charge(uint64_t id) {
  if (expanded_.empty()) {
    // Children come first, so one pass in id order sizes every node; references that are out
    // of range or forward count nothing here and are refused when they are met.
    expanded_.resize(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
      uint64_t size = 1;
      for_each_id(table_, nodes_[i], [&](uint64_t child) {
        // Sizes saturate at kMaxExpandedNodes + 1, which keeps the sum from overflowing and still
        // exceeds any budget. Example: node 0 a leaf, node 1 referring to node 0 twice and node 2
        // referring to node 1 twice give sizes 1, 3 and 7.
        if (child < i) size = std::min(size + expanded_[child], kMaxExpandedNodes + 1);
      });
      expanded_[i] = size;
    }
  }
  if (id == charged_) return;  // an Expr body read again as a condition
  charged_ = id;
  // The budget is shared by every reader of one buffer, so the bound applies to the sum over all
  // roots. Only an immediately repeated id is skipped; any other root charges its full size even
  // if its nodes were built before.
  if (expanded_[id] > budget_.left) {
    refuse("failed to decode the input buffer because its expression trees hold more than " +
           std::to_string(kMaxExpandedNodes) + " nodes once shared nodes are expanded");
  }
  budget_.left -= expanded_[id];
}

// Charges before rebuilding, so an over-budget tree is refused before any node of it is built.
Expression NodeReader::arithmetic(uint64_t id) {
  charge(id);
  rebuild(id, Role::Arithmetic);
  return arithmetic_[id];
}

Condition NodeReader::condition(uint64_t id) {
  charge(id);
  rebuild(id, Role::Condition);
  return conditions_[id];
}

// check_child with no parent range-checks the element id and requires an Element node. The
// condition id is range-checked here because condition() does no range check of its own; it is
// then read in the condition role.
std::pair<Expression, Condition> NodeReader::index(const message::Index& index) {
  check_child({false, index.element_id, kIndexId, Role::Arithmetic, Slot::Require::Element},
              kNoParent);
  Expression element = arithmetic(index.element_id);
  Condition condition;
  if (index.condition_id) {
    if (*index.condition_id >= nodes_.size()) {
      refuse("the Expression message did not contain the id of the condition");
    }
    condition = this->condition(*index.condition_id);
  }
  return {std::move(element), std::move(condition)};
}

// Frame.next is the index of the node's next slot. Each turn takes the top frame. While slots
// remain, it checks the next child and pushes it unless that child is already built in its role.
// When the slots run out, every child is built, so the node is built and its frame popped; errors
// therefore arise in depth-first order.
void NodeReader::rebuild(uint64_t root, Role role) {
  struct Frame {
    uint64_t id;
    Role role;
    size_t next = 0;
  };
  const auto done = [&](uint64_t id, Role r) {
    return r == Role::Arithmetic ? static_cast<bool>(arithmetic_[id])
                                 : static_cast<bool>(conditions_[id]);
  };
  // A root already built in this role, by an earlier call or as a shared node, is returned without
  // any check.
  if (done(root, role)) return;
  check_node(root, role);
  std::vector<Frame> stack = {{root, role}};
  while (!stack.empty()) {
    // Taken afresh each turn, since push_back can move the stack's storage.
    Frame& frame = stack.back();
    const Slot next = slot(frame.id, frame.role, frame.next);
    if (!next.end) {
      ++frame.next;
      check_child(next, frame.id);
      // A shared node already built is neither checked nor walked again, so each entry costs one
      // build per role.
      if (done(next.id, next.role)) continue;
      check_node(next.id, next.role);
      stack.push_back({next.id, next.role});
      continue;
    }
    if (frame.role == Role::Arithmetic) {
      arithmetic_[frame.id] = build_arithmetic(frame.id);
    } else {
      conditions_[frame.id] = build_condition(frame.id);
    }
    stack.pop_back();
  }
}

// The checks of a node made before any of its children is read.
void NodeReader::check_node(uint64_t id, Role role) const {
  const ExprNode& node = nodes_[id];
  // A node with no member is refused in either role.
  if (node.member == kNoMember) refuse(kNoKind);
  // In the condition role only a comparison BinaryOp or a logical CommutativeOp may stand.
  // build_condition relies on this when it dereferences the sub-kind.
  if (role == Role::Condition) {
    if (node.member == Member::binary_op && !sub_kind_of<ComparisonKind>(node.code)) {
      refuse(
          "failed to decode the input buffer because it contained an invalid op in a conditional "
          "expr (BinaryOp that is not a logical operator");
    }
    if (node.member == Member::commutative_op && !sub_kind_of<LogicalKind>(node.code)) {
      refuse(
          "failed to decode the input buffer because it contained an invalid op in a conditional "
          "expr (Commutative Op that is not a logical operator");
    }
    // Any other member in a condition, such as a leaf or a UnaryOp, gets the BinaryOp message.
    if (node.member != Member::binary_op && node.member != Member::commutative_op) {
      refuse(kNotBinaryOp);
    }
    return;
  }
  // In the arithmetic role, a BinaryOp's code must have a row, which build_arithmetic then
  // dereferences. An Element must hold a range or a bound, and a ReductionOp an index, because
  // slot and build_arithmetic dereference them without checking.
  if (node.member == Member::binary_op && !sub_kind_of<BinaryKind>(node.code)) refuse(kNotBinaryOp);
  if (node.member == Member::element && !node.range && !node.lower) refuse(kNoKind);
  if (node.member == Member::reduction_op && !node.index) refuse(kIndexId);
}

void NodeReader::check_child(const Slot& slot, uint64_t parent) const {
  // Order of the checks: a failure slot, then the id's range, then its order against the parent,
  // then the child's kind.
  if (slot.fail) refuse(slot.fail);
  if (slot.id >= nodes_.size()) refuse(slot.missing);
  // Children come before their parents in every table the writer writes; holding readers to that
  // rules out cycles in the same single pass that checks the ids.
  if (parent != kNoParent && slot.id >= parent) {
    refuse_node(std::string("the Expression message contains a ") +
                message_name(nodes_[parent].member) +
                " node that refers to itself or to a later node");
  }
  // The child's member, compared against the kinds the slot requires.
  const uint32_t kind = nodes_[slot.id].member;
  const auto one_of = [&](std::initializer_list<Member> kinds) {
    for (Member k : kinds) {
      if (k == kind) return;
    }
    // A child with no member gets the generic decoding message rather than "invalid message".
    refuse(kind == kNoMember ? kNoKind : "invalid message");
  };
  switch (slot.require) {
    case Slot::Require::Any:
      return;
    case Slot::Require::Element:
      if (kind != Member::element) {
        refuse(
            "failed to decode the input buffer because it did not contain valid Index Protobuf "
            "message");
      }
      return;
    case Slot::Require::Placeholder:
      if (kind != Member::placeholder) refuse("invalid message: the bound is not a placeholder");
      return;
    case Slot::Require::Subscript:
      if (kind != Member::subscript) {
        refuse("invalid message: the bound is not a subscripted placeholder");
      }
      return;
    // An array is a placeholder, an element or a subscript; a subscripted variable may also be a
    // decision variable.
    case Slot::Require::Array:
      one_of({Member::placeholder, Member::element, Member::subscript});
      return;
    case Slot::Require::Variable:
      one_of({Member::placeholder, Member::element, Member::decision_var, Member::subscript});
      return;
  }
}

// The k-th child of a node, in the order the checks meet them.
NodeReader::Slot NodeReader::slot(uint64_t id, Role role, size_t k) const {
  const ExprNode& node = nodes_[id];
  const Role terms = role;  // logical terms are conditions, arithmetic terms arithmetic
  const auto child = [](uint64_t child_id, const char* missing,
                        Slot::Require require = Slot::Require::Any) {
    return Slot{false, child_id, missing, Role::Arithmetic, require};
  };
  // Returned for leaves, for the two text fields that are never members, and for nodes without a
  // member.
  const Slot end{true};
  const std::span<const uint64_t> ids = table_.ids_of(node);
  if (node.member == kNoMember) return end;
  switch (static_cast<Member>(node.member)) {
    case Member::number_lit:
    case Member::placeholder:
    case Member::latex:
    case Member::description:
      return end;
    case Member::decision_var: {
      // Shape ids come first, then the lower and upper bound. Example: with two shape ids, k = 0
      // and 1 are the axes, 2 is the lower bound, 3 the upper, and 4 ends the node.
      if (k < ids.size()) {
        return child(ids[k], "Decision var messsage had an invalid shape element id");
      }
      const size_t bound = k - ids.size();
      // A bound slot for an absent bound is a failure slot, so a non-binary variable must carry
      // both bounds.
      if (node.code == 1 || bound > 1) return end;  // binary variables ignore their bounds
      const std::optional<message::Bound>& b = bound == 0 ? node.lower : node.upper;
      if (!b) {
        Slot absent;
        absent.fail = bound == 0 ? "the DecisionVar message does not contain the lower bound"
                                 : "the DecisionVar message does not contain the upper bound";
        return absent;
      }
      // The bound's type decides what the child may be: type 1 any node, 2 a Placeholder, 3 a
      // Subscript. Any other type is a failure slot.
      switch (b->type) {
        case 1:
          return child(b->bound_id, kBoundId);
        case 2:
          return child(b->bound_id, kBoundId, Slot::Require::Placeholder);
        case 3:
          return child(b->bound_id, kBoundId, Slot::Require::Subscript);
        default: {
          Slot invalid;
          invalid.fail =
              "failed to decode the input buffer because it did not contain a Protobuf message "
              "according to the type of a decision variable bound.";
          return invalid;
        }
      }
    }
    case Member::array_length:
      // One child, the array, which must be a placeholder, element or subscript.
      if (k > 0) return end;
      return child(node.first_id, "the Expression message does not contain the id of the array",
                   Slot::Require::Array);
    case Member::unary_op:
      return k == 0 ? child(node.first_id, kOperandId) : end;
    case Member::binary_op:
      if (k == 0) return child(node.first_id, kLeftId);
      return k == 1 ? child(node.second_id, kRightId) : end;
    case Member::commutative_op: {
      // Terms come in id-list order. In a condition they are read as conditions, otherwise as
      // arithmetic.
      if (k >= ids.size()) return end;
      Slot term = child(ids[k], kTermId);
      term.role = terms;
      return term;
    }
    case Member::element:
      // A range gives two children, start then end. Otherwise the set is the one node under
      // `lower`, which check_node has required when no range is present.
      if (node.range) {
        if (k == 0) {
          return child(node.range->start_id,
                       "the Expression message does not contain the id of the start of the range");
        }
        if (k == 1) {
          return child(node.range->end_id,
                       "the Expression message does not contain the id of the end of the range");
        }
        return end;
      }
      if (k > 0) return end;
      // The bound's own message names a range start too.
      return child(node.lower->bound_id,
                   "the Expression message does not contain the id of the start of the range",
                   Slot::Require::Array);
    // Example: with two subscripts, k = 0 is the variable, k = 1 and 2 are the subscripts, and k =
    // 3 ends the node.
    case Member::subscript:
      if (k == 0) {
        return child(node.first_id, "Subscript message did not have a valid var id",
                     Slot::Require::Variable);
      }
      if (k - 1 < ids.size()) {
        return child(ids[k - 1], "Subscript messsage had an invalid subscript id");
      }
      return end;
    case Member::reduction_op: {
      // Present because check_node refused a ReductionOp without an index before any slot is
      // asked. Example: without a condition the operand is k = 1 and k = 2 ends. With one, the
      // condition is k = 1 in the condition role and the operand is k = 2.
      const message::Index& index = *node.index;
      if (k == 0) return child(index.element_id, kIndexId, Slot::Require::Element);
      const size_t conditions = index.condition_id ? 1 : 0;
      if (k == 1 && conditions) {
        Slot condition = child(*index.condition_id,
                               "the Expression message did not contain the id of the condition");
        condition.role = Role::Condition;
        return condition;
      }
      if (k == 1 + conditions) return child(node.first_id, kReducedId);
      return end;
    }
  }
  // A member number the switch does not name has no children; build_arithmetic then refuses it at
  // its end.
  return end;
}

// The LaTeX and description a node is read with: those of an exact buffer, none otherwise.
struct NodeReader::Texts {
  OptText latex;
  OptText description;
};

// Copies the views into owned strings. With any other fidelity both stay empty, so no text read
// from the buffer reaches the model.
NodeReader::Texts NodeReader::texts_of(const ExprNode& node) const {
  Texts texts;
  if (fidelity_ != Fidelity::Exact) return texts;
  if (node.latex) texts.latex = std::string(*node.latex);
  if (node.description) texts.description = std::string(*node.description);
  return texts;
}

namespace {

// The operands that take their texts as they are built; other kinds are given their LaTeX after.
bool built_with_texts(uint32_t member) {
  // These four factories take LaTeX and description as arguments. Every other kind goes through
  // labelled after it is built.
  return member == Member::placeholder || member == Member::decision_var ||
         member == Member::array_length || member == Member::element;
}

template <class Tree>
Tree labelled(Tree tree, const OptText& latex, const OptText& description, uint32_t member) {
  // The other kinds can hold no description, so one that carries it is refused rather than
  // dropped. LaTeX is attached with with_latex, called under checked with the name ExprNode.
  if (description) {
    refuse_invalid("ExprNode",
                   std::string("a ") + message_name(member) + " node carries no description");
  }
  if (!latex) return tree;
  return checked("ExprNode", [&] { return with_latex(tree, latex); });
}

}  // namespace

// Builds the node from its already-built children, then attaches texts to kinds that did not take
// them while being built.
Expression NodeReader::build_arithmetic(uint64_t id) const {
  const ExprNode& node = nodes_[id];
  const Texts texts = texts_of(node);
  Expression built = build_arithmetic(node, texts);
  if (built_with_texts(node.member)) return built;
  return labelled(std::move(built), texts.latex, texts.description, node.member);
}

Expression NodeReader::build_arithmetic(const ExprNode& node, const Texts& texts) const {
  const std::span<const uint64_t> ids = table_.ids_of(node);
  // Collects the built children in the order of the id list; rebuild built each one before its
  // parent.
  const auto children = [&](std::span<const uint64_t> child_ids) {
    std::vector<Expression> result;
    result.reserve(child_ids.size());
    for (uint64_t child : child_ids) result.push_back(built(child));
    return result;
  };
  if (node.member == kNoMember) refuse(kNoKind);
  switch (static_cast<Member>(node.member)) {
    // Never members; they fall through to the refusal at the end.
    case Member::latex:
    case Member::description:
      break;
    case Member::number_lit:
      // `value` holds the raw 64 bits: code 1 reads them as a double, code 2 as a signed integer.
      // So 2^64 − 1 with code 2 reads as −1.
      if (node.code == 1) return number_lit(Number(std::bit_cast<double>(node.value)));
      if (node.code == 2) return number_lit(Number(static_cast<int64_t>(node.value)));
      refuse(
          "failed to decode the input buffer because it did not contain a Protobuf message "
          "according to the data type of a number literal.");
    case Member::placeholder:
      return make_placeholder(std::string(node.name), node.value, texts.latex, texts.description);
    case Member::decision_var: {
      // The shape is built and checked before the variable's type, matching the order in which
      // slot walked the children.
      std::vector<Expression> shape = children(ids);
      require_scalars(shape, "DecisionVar", "shape");
      const std::optional<DecisionVarKind> kind = sub_kind_of<DecisionVarKind>(node.code);
      if (!kind) {
        refuse(
            "failed to decode the input buffer because it did not contain valid DecisionVar "
            "Protobuf message");
      }
      Expression lower, upper;
      // Only non-binary variables read bounds. A bound of type 1 must be scalar, while types 2 and
      // 3 are arrays whose node kind slot has already required.
      if (kind != DecisionVarKind::Binary) {
        lower = built(node.lower->bound_id);
        upper = built(node.upper->bound_id);
        for (const auto& [bound, type] :
             {std::pair{&lower, node.lower->type}, {&upper, node.upper->type}}) {
          if (type == 1) require_scalar(*bound, "DecisionVar", "expression bound");
          // A subscripted bound with entries must subscript a placeholder.
          if (type == 3 && ndim(*bound) != 0 &&
              !bound->as<Subscript>().variable.is<Placeholder>()) {
            modeling_error("the input object is not used as the bound of a decision variable");
          }
        }
      }
      return checked("DecisionVar", [&] {
        return make_decision_var(*kind, std::string(node.name), std::move(shape), lower, upper,
                                 texts.latex, texts.description);
      });
    }
    case Member::array_length:
      // second_id carries the axis here, not a node id.
      return make_array_length(built(node.first_id), node.second_id, texts.latex,
                               texts.description);
    case Member::unary_op: {
      // The kind is checked after the operand, so an operand error is reported first.
      const Expression& operand = built(node.first_id);
      require_scalar(operand, "UnaryOp", "operand");
      const std::optional<UnaryKind> kind = sub_kind_of<UnaryKind>(node.code);
      if (!kind) {
        refuse(
            "failed to decode the input buffer because it did not contain valid UnaryOp Protobuf "
            "message");
      }
      return checked("UnaryOp", [&] { return make_unary(*kind, operand); });
    }
    case Member::binary_op: {
      const Expression& left = built(node.first_id);
      const Expression& right = built(node.second_id);
      require_scalar(left, "BinaryOp", "left hand side");
      require_scalar(right, "BinaryOp", "right hand side");
      // check_node has already refused codes without a BinaryKind row. Pow is built with power.
      // Every other kind is built as a modulo node, which is refused when either side holds a
      // decision variable or the right side is a literal zero.
      if (*sub_kind_of<BinaryKind>(node.code) == BinaryKind::Pow) {
        return checked("BinaryOp", [&] { return power(left, right); });
      }
      // Built as it is written: the operator would fold two numbers, which the writer never
      // leaves, but the format carries what it carries.
      if (contains_decision_variable(left) || contains_decision_variable(right)) {
        refuse_invalid("BinaryOp", "the modulo op contains a decision variable");
      }
      if (is_zero_literal(right)) refuse_invalid("BinaryOp", "modulo by zero");
      return make_expression<BinaryOp>(left, right, OptText{}, BinaryKind::Mod);
    }
    case Member::commutative_op: {
      std::vector<Expression> terms = children(ids);
      require_scalars(terms, "CommutativeOp", "term");
      const std::optional<CommutativeKind> kind = sub_kind_of<CommutativeKind>(node.code);
      if (!kind) {
        refuse(
            "failed to decode the input buffer because it did not contain valid CommutativeOp "
            "Protobuf message");
      }
      // An empty list is refused before any folding.
      if (terms.empty()) refuse_invalid("CommutativeOp", "it has no terms");
      // An exact copy keeps the list as it stands, wherever its numbers are.
      if (fidelity_ == Fidelity::Exact &&
          (*kind == CommutativeKind::Add || *kind == CommutativeKind::Mul)) {
        return make_commutative(std::move(terms), *kind);
      }
      // Add keeps a number only at its end, Mul only at its start. Example: x + y + 3 is kept as
      // written, while 3 + x is folded with new_sum; 2 * x is kept, while x * 2 is folded with
      // new_product.
      switch (*kind) {
        case CommutativeKind::Add:
          if (in_normal_form(terms, terms.size() - 1))
            return make_commutative(std::move(terms), *kind);
          return unless_empty(new_sum(std::move(terms)), Number(int64_t{0}));
        case CommutativeKind::Mul:
          if (in_normal_form(terms, 0)) return make_commutative(std::move(terms), *kind);
          return unless_empty(new_product(std::move(terms)), Number(int64_t{1}));
        case CommutativeKind::Min:
        case CommutativeKind::Max:
          // Min and Max are built with make_extremum under checked, in any fidelity.
          return checked("CommutativeOp", [&] { return make_extremum(*kind, std::move(terms)); });
      }
      break;
    }
    case Member::element: {
      BelongTo set;
      // A range needs scalar ends. A set given by a node must be an array, so a scalar set is
      // refused.
      if (node.range) {
        const Expression& start = built(node.range->start_id);
        const Expression& stop = built(node.range->end_id);
        require_scalar(start, "Element", "start of the range");
        require_scalar(stop, "Element", "end of the range");
        set = make_range(start, stop);
      } else {
        const Expression& array = built(node.lower->bound_id);
        if (ndim(array) == 0) refuse_invalid("Element", "the array it belongs to is scalar");
        set = array;
      }
      return make_element(std::string(node.name), std::move(set), texts.latex, texts.description);
    }
    case Member::subscript: {
      const Expression& variable = built(node.first_id);
      std::vector<Expression> subscripts = children(ids);
      require_scalars(subscripts, "Subscript", "subscript");
      // As the operators do: a single subscript of an array of data may be any scalar, a
      // decision variable too; every other list is checked.
      if (subscripts.size() != 1 || variable.is<DecisionVar>()) check_subscript_list(subscripts);
      return make_subscript(variable, std::move(subscripts));
    }
    case Member::reduction_op: {
      // The element was built in the arithmetic role and the condition, if any, in the condition
      // role, both as slots of this node.
      const Expression& element = built(node.index->element_id);
      Condition condition;
      if (node.index->condition_id) condition = conditions_[*node.index->condition_id];
      const Expression& operand = built(node.first_id);
      require_scalar(operand, "ReductionOp", "operand");
      const std::optional<ReductionKind> kind = sub_kind_of<ReductionKind>(node.code);
      if (!kind) {
        refuse(
            "failed to decode the input buffer because it did not contain valid ReductionOp "
            "Protobuf message");
      }
      // The element's scalar check comes after the operand's and the kind's checks. This order
      // sets which error a node with several problems reports.
      require_scalar(element, "ReductionOp", "index");
      return checked("ReductionOp", [&] {
        return make_reduction(*kind, {{element, std::move(condition)}}, operand);
      });
    }
  }
  // Reached by the text fields, by member numbers the switch does not name, and by the break after
  // the commutative switch.
  refuse(kNoKind);
}

Condition NodeReader::build_condition(uint64_t id) const {
  const ExprNode& node = nodes_[id];
  const Texts texts = texts_of(node);
  // check_node allowed only a comparison BinaryOp or a logical CommutativeOp here, so the
  // sub-kinds are dereferenced without a further check.
  if (node.member == Member::binary_op) {
    const Expression& left = built(node.first_id);
    const Expression& right = built(node.second_id);
    require_scalar(left, "BinaryOp", "left hand side");
    require_scalar(right, "BinaryOp", "right hand side");
    return labelled(make_comparison(*sub_kind_of<ComparisonKind>(node.code), left, right),
                    texts.latex, texts.description, node.member);
  }
  std::vector<Condition> terms;
  // The terms were rebuilt in the condition role as this node's slots, so conditions_ already
  // holds each one.
  for (uint64_t term : table_.ids_of(node)) terms.push_back(conditions_[term]);
  if (terms.empty()) refuse_invalid("CommutativeOp", "it has no terms");
  return labelled(
      make_condition<LogicalOp>(std::move(terms), OptText{}, *sub_kind_of<LogicalKind>(node.code)),
      texts.latex, texts.description, node.member);
}

}  // namespace vn
