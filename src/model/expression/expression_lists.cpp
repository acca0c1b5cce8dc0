#include <algorithm>
#include <limits>
#include <memory>

#include "model/error.hpp"
#include "model/expression/expression.hpp"

namespace vn {

ExpressionList::ExpressionList(std::vector<Expression> items) {
  if (items.size() > std::numeric_limits<uint32_t>::max()) fail(ErrorKind::Value, "too many items");
  if (items.size() > kInline) {
    heap_ = new Expression[items.size()];
    std::move(items.begin(), items.end(), heap_);
  } else {
    std::uninitialized_move(items.begin(), items.end(), inline_);
  }
  size_ = static_cast<uint32_t>(items.size());
}

ExpressionList::~ExpressionList() {
  if (size_ > kInline) {
    delete[] heap_;
  } else {
    std::destroy_n(inline_, size_);
  }
}

namespace {

constexpr unsigned kBits = 5;
constexpr size_t kBlock = size_t{1} << kBits;

const TermBuffer& block(const Expression& e) { return static_cast<const TermBuffer&>(*e.node()); }

Expression block_of(std::vector<Expression> items) {
  auto buffer = make_node<TermBuffer>();
  buffer->items = std::move(items);
  return Expression(std::move(buffer));
}

// The levels of inner blocks above the leaves of a trie of `leaves` full leaves: none when the
// root is the one leaf.
unsigned height(size_t leaves) {
  unsigned levels = 0;
  for (size_t covered = 1; covered < leaves; covered <<= kBits) ++levels;
  return levels;
}

// `leaf` under `levels` inner blocks of one child each.
Expression path_to(Expression leaf, unsigned levels) {
  for (; levels > 0; --levels) leaf = block_of({std::move(leaf)});
  return leaf;
}

// A copy of the inner block `node`, `levels` above the leaves, with `leaf` added as leaf number
// `index` beneath it; only the blocks on the way down are copied.
Expression with_leaf_below(const TermBuffer& node, unsigned levels, size_t index, Expression leaf) {
  std::vector<Expression> items;
  items.reserve(node.items.size() + 1);
  items = node.items;
  const size_t slot = (index >> (kBits * (levels - 1))) & (kBlock - 1);
  if (slot < items.size()) {
    items[slot] = with_leaf_below(block(items[slot]), levels - 1, index, std::move(leaf));
  } else {
    items.push_back(path_to(std::move(leaf), levels - 1));
  }
  return block_of(std::move(items));
}

// The trie of `leaves` full leaves under `root` with `leaf` added after them.
Expression with_leaf(const Expression& root, size_t leaves, Expression leaf) {
  if (leaves == 0) return leaf;
  const unsigned levels = height(leaves);
  if (leaves == size_t{1} << (kBits * levels)) {
    // The root is full: a new root above it holds it and the new leaf's path.
    return block_of({root, path_to(std::move(leaf), levels)});
  }
  return with_leaf_below(block(root), levels, leaves, std::move(leaf));
}

// Room for the next items of a tail that has `size` items: doubling up to a full block.
size_t tail_capacity(size_t size) { return std::min(kBlock, std::max<size_t>(4, 2 * size)); }

}  // namespace

TermList::TermList(std::vector<Expression> items) {
  if (items.size() > std::numeric_limits<uint32_t>::max()) {
    fail(ErrorKind::Value, "too many terms");
  }
  TermList list;
  for (Expression& item : items) list = list.appended(std::move(item));
  *this = std::move(list);
}

const Expression& TermList::in_trie(size_t i) const {
  const TermBuffer* node = &block(slots_[0]);
  for (unsigned levels = levels_; levels > 0; --levels) {
    node = &block(node->items[(i >> (kBits * levels)) & (kBlock - 1)]);
  }
  return node->items[i & (kBlock - 1)];
}

TermList TermList::appended(Expression term) const {
  if (size_ == std::numeric_limits<uint32_t>::max()) fail(ErrorKind::Value, "too many terms");
  const bool number_literals = number_literals_ || term.is<NumberLit>();
  if (size_ < kInline) {
    TermList longer = *this;
    longer.number_literals_ = number_literals;
    longer.slots_[size_] = std::move(term);
    ++longer.size_;
    return longer;
  }
  if (size_ == kInline) {
    std::vector<Expression> items;
    items.reserve(tail_capacity(kInline + 1));
    items = {slots_[0], slots_[1], std::move(term)};
    return TermList(Expression(), block_of(std::move(items)), size_ + 1, number_literals, 0);
  }
  const size_t tail_start = tail_start_of(size_), in_tail = size_ - tail_start;
  const TermBuffer& tail = block(slots_[1]);
  if (in_tail == kBlock) {
    // The tail is full: it becomes the trie's next leaf, and the term starts a new tail. The
    // list is long already, so the new tail has room for a whole block at once.
    std::vector<Expression> items;
    items.reserve(kBlock);
    items.push_back(std::move(term));
    const size_t leaves = (tail_start >> kBits) + 1;
    return TermList(with_leaf(slots_[0], leaves - 1, slots_[1]), block_of(std::move(items)),
                    size_ + 1, number_literals, static_cast<uint8_t>(height(leaves)));
  }
  if (tail.items.size() == in_tail) {
    // Nobody has grown the tail past this view: the new item is invisible to every other list
    // that shares it.
    if (tail.items.size() == tail.items.capacity()) tail.items.reserve(tail_capacity(in_tail));
    tail.items.push_back(std::move(term));
    return TermList(slots_[0], slots_[1], size_ + 1, number_literals, levels_);
  }
  // Another list has grown the tail: this one copies the part it sees, at most a block.
  std::vector<Expression> items;
  items.reserve(tail_capacity(in_tail + 1));
  items.assign(tail.items.begin(), tail.items.begin() + static_cast<std::ptrdiff_t>(in_tail));
  items.push_back(std::move(term));
  return TermList(slots_[0], block_of(std::move(items)), size_ + 1, number_literals, levels_);
}

std::vector<Expression> TermList::to_vector() const {
  std::vector<Expression> items;
  items.reserve(size_);
  for (size_t i = 0; i < size_; ++i) items.push_back((*this)[i]);
  return items;
}

}  // namespace vn
