#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "model/expression/expression.hpp"
#include "protobuf/fidelity.hpp"
#include "protobuf/wire.hpp"

namespace vn {

// The node table of one Expr or ForallList message being written. A node is kept as its encoded
// ExprNode bytes: since children are referred to by id, two nodes are structurally equal exactly
// when their bytes are, so the bytes serve as the key that stores each such node once. Visited
// records are remembered by address too, so a subtree shared in memory is walked once.
class NodeTable {
 public:
  explicit NodeTable(Fidelity fidelity) : fidelity_(fidelity) {}

  // The id of the tree's root, after adding every node of the tree not in the table yet. Walks
  // with an explicit stack, children first, so depth costs no C stack.
  uint64_t add(const Expression& root);
  uint64_t add(const Condition& root);

  // The table as the field `field` of the message being written, one ExprNode per node.
  void write(wire::Writer& message, uint32_t field) const;

 private:
  uint64_t add_node(const Node* root);
  uint64_t insert(std::string node);
  uint64_t id_of(const Node* record) const { return ids_by_record_.at(record); }
  std::string encode(const Node& record) const;

  Fidelity fidelity_;
  std::unordered_map<std::string, uint64_t> ids_;
  std::vector<const std::string*> nodes_;  // in id order; they point at the keys of ids_
  std::unordered_map<const Node*, uint64_t> ids_by_record_;
  std::vector<Expression> rebuilt_;  // sums and products re-normalized for writing, kept alive
};

}  // namespace vn
