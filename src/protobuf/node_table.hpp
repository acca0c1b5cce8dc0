#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/expression/expression.hpp"
#include "protobuf/fidelity.hpp"
#include "protobuf/flat_index.hpp"
#include "protobuf/wire.hpp"

namespace vn {

// Builds the node tables of one buffer's Expr and ForallList messages, one table at a time, each
// in one walk over the trees added to it. Each new node is encoded straight into the table's
// bytes, as a field of its message, with its children's ids. A node record met again (a subtree
// shared in memory) is found by its address and not walked again; a distinct record that encodes
// to the bytes of an earlier node is that node: since children are referred to by id, equal bytes
// mean structurally equal nodes, so each such node is stored once. The indexes and stacks serve
// every table of the buffer, and the tables lie one after the other in one buffer of their own.
class NodeTable {
 public:
  // Starts the tables of a new buffer, forgetting those of the last.
  void begin(Fidelity fidelity);
  // Lets go of the nodes the tables were made of, once the buffer is written: only memory stays.
  void end() { rebuilt_.clear(); }
  // Starts a table whose nodes are the field `field` of its message.
  void start(uint32_t field);
  // The id of the tree's root, after adding every node of the tree not in the table yet. Walks
  // with an explicit stack, children first, so depth costs no C stack.
  uint64_t add(const Expression& root) { return add_node(root.node()); }
  uint64_t add(const Condition& root) { return add_node(root.node()); }
  // Where the table's nodes lie in bytes(): every node as a field of its message, in id order.
  struct Extent {
    size_t begin;
    size_t size;
  };
  Extent finish() const { return {table_start_, bytes_.size() - table_start_}; }
  // The bytes of every table made so far.
  std::string_view bytes() const { return bytes_.bytes(); }
  // The memory held for the tables, which a new buffer reuses.
  size_t capacity() const { return bytes_.capacity(); }

 private:
  uint32_t add_node(const Node* root);
  // Appends the node, with the ids of its written children, and gives its id: a new one, or
  // that of the equal node already written.
  uint32_t encode(const Node& node, const uint32_t* children);

  // A node being added: its children wait in pending_ from `begin` to `end` (the next one at
  // `next`), and the ids of those finished are in done_ from `done_at` on.
  struct Frame {
    const Node* node;
    bool alias;  // written as the one node waiting for it (a re-normalized sum or product)
    size_t begin;
    size_t next;
    size_t end;
    size_t done_at;
  };
  // Pushes the frame of a node not in the table yet.
  void expand(const Node* node, bool normalized);
  struct Span {
    size_t begin;
    size_t size;
  };

  Fidelity fidelity_ = Fidelity::Exchange;
  uint32_t field_ = 0;
  size_t table_start_ = 0;
  wire::Writer bytes_;
  std::vector<Span> spans_;  // each node's message in bytes_ (after its key and length), by id
  // The records met, with their ids, indexed by address.
  struct Record {
    const Node* node;
    uint32_t id;
  };
  std::vector<Record> records_;
  FlatIndex ids_by_record_;
  FlatIndex ids_by_bytes_;  // ids of nodes by the hash of their messages
  wire::Writer member_;     // scratch: the member message of the node being encoded
  std::vector<Frame> stack_;
  std::vector<uint32_t> done_;  // ids of finished subtrees, children in order above their parent's
  std::vector<const Node*> pending_;
  std::vector<Expression> rebuilt_;  // sums and products re-normalized for writing, kept alive
};

}  // namespace vn
