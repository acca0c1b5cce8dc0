#pragma once

#include <cstdint>

// The node kinds, listed once. Everything that must know every kind (the kind enum, the
// dispatch of visit, node release, the tests' table of kinds) is generated from these lists, so
// a kind added here and left unhandled by a pass is a compile error there.

// The ten expression kinds, in the order of the data model.
#define VN_FOR_EACH_EXPRESSION_KIND(X) \
  X(NumberLit)                         \
  X(Placeholder)                       \
  X(Element)                           \
  X(DecisionVar)                       \
  X(Subscript)                         \
  X(ArrayLength)                       \
  X(UnaryOp)                           \
  X(BinaryOp)                          \
  X(CommutativeOp)                     \
  X(ReductionOp)

// The condition kinds: never expressions.
#define VN_FOR_EACH_CONDITION_KIND(X) \
  X(ComparisonOp)                     \
  X(LogicalOp)

// Every node kind: the expression and condition kinds, then the storage that sums and products
// built term by term share (a node only so that it is counted and released like one).
#define VN_FOR_EACH_NODE_KIND(X) \
  VN_FOR_EACH_EXPRESSION_KIND(X) \
  VN_FOR_EACH_CONDITION_KIND(X)  \
  X(TermBuffer)

namespace vn {

#define VN_ENUMERATOR(Kind) Kind,
enum class NodeKind : uint8_t { VN_FOR_EACH_NODE_KIND(VN_ENUMERATOR) };
#undef VN_ENUMERATOR

constexpr bool is_condition_kind(NodeKind kind) {
#define VN_IS(Kind) kind == NodeKind::Kind ||
  return VN_FOR_EACH_CONDITION_KIND(VN_IS) false;
#undef VN_IS
}

#define VN_DECLARE(Kind) struct Kind;
VN_FOR_EACH_NODE_KIND(VN_DECLARE)
#undef VN_DECLARE

}  // namespace vn
