#include <cstdlib>
#include <new>
#include <vector>

#include "model/expression/expression.hpp"
#include "model/free_list.hpp"

namespace vn {

namespace {

NodeMemory node_memory = {&std::malloc, &std::free};
bool node_built = false;

}  // namespace

bool set_node_memory(NodeMemory memory) {
  if (node_built) return false;
  node_memory = memory;
  return true;
}

namespace {

// Node sizes in steps of 8 bytes (the allocator's own) up to 128, each with its free list; larger
// records (the declarations') are rare.
constexpr std::size_t kSizeStep = 8, kSizeClasses = 16;
FreeList<1024> free_nodes[kSizeClasses];

constexpr std::size_t size_class(std::size_t size) { return (size - 1) / kSizeStep; }

}  // namespace

void* Node::operator new(std::size_t size) {
  node_built = true;
  const std::size_t size_class_of_node = size_class(size);
  if (size_class_of_node < kSizeClasses) {
    if (void* memory = free_nodes[size_class_of_node].pop()) return memory;
    size = (size_class_of_node + 1) * kSizeStep;  // fits any node of its class when reused
  }
  if (void* memory = node_memory.allocate(size)) return memory;
  throw std::bad_alloc();
}

void Node::operator delete(void* memory, std::size_t size) noexcept {
  const std::size_t size_class_of_node = size_class(size);
  if (size_class_of_node < kSizeClasses && free_nodes[size_class_of_node].push(memory)) return;
  node_memory.release(memory);
}

namespace {

void delete_by_kind(const Node* node) {
  switch (node->node_kind()) {
#define VN_DELETE(Kind)                    \
  case NodeKind::Kind:                     \
    delete static_cast<const Kind*>(node); \
    return;
    VN_FOR_EACH_NODE_KIND(VN_DELETE)
#undef VN_DELETE
  }
}

// Nodes whose count reached zero while another node was being destroyed. Draining this list
// in a loop instead of recursing keeps the stack flat for chains millions of nodes deep.
// Plain statics, not thread_local: every caller holds the interpreter lock (as for the counts),
// and a thread_local in a shared module costs a TLS lookup on every release.
std::vector<const Node*> pending;
bool draining = false;

}  // namespace

void destroy_node(const Node* node) {
  if (draining) {
    pending.push_back(node);
    return;
  }
  // The first node is destroyed in place; only the children it drops wait in the list.
  draining = true;
  delete_by_kind(node);
  while (!pending.empty()) {
    const Node* next = pending.back();
    pending.pop_back();
    delete_by_kind(next);
  }
  draining = false;
}

}  // namespace vn
