#pragma once

#include <cstdint>
#include <vector>

namespace vn {

// Open-addressing hash indexes for the writer's node tables, hand-written since no flat hash map
// comes with the toolchain or a header-only package we can install by name, and the standard's
// node-based maps cost an allocation per entry, which dominated the writer's profile. Both keep
// ids only, and are emptied in O(1) by starting a new generation, so that one index serves every
// table of a buffer, however many small tables follow a large one.
template <class Key>
class FlatIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Forgets every entry.
  void clear() {
    ++generation_;
    used_ = 0;
  }

  // The id stored under `key` for which `same(id)` holds, or kNone.
  template <class Same>
  uint32_t find(Key key, uint64_t hash, Same&& same) const {
    if (slots_.empty()) return kNone;
    const auto tag = static_cast<uint32_t>(hash);
    for (size_t at = tag & mask(); live(slots_[at]); at = (at + 1) & mask()) {
      if (slots_[at].tag == tag && slots_[at].key == key && same(slots_[at].id)) {
        return slots_[at].id;
      }
    }
    return kNone;
  }

  // The id stored under `key` for which `same(id)` holds, or kNone after storing `fresh` there.
  // `hash` is the key's hash, of which the index keeps the low 32 bits with the key.
  template <class Same>
  uint32_t find_or_insert(Key key, uint64_t hash, uint32_t fresh, Same&& same) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const auto tag = static_cast<uint32_t>(hash);
    size_t at = tag & mask();
    for (; live(slots_[at]); at = (at + 1) & mask()) {
      if (slots_[at].tag == tag && slots_[at].key == key && same(slots_[at].id)) {
        return slots_[at].id;
      }
    }
    slots_[at] = {key, tag, fresh, generation_};
    ++used_;
    return kNone;
  }

 private:
  struct Slot {
    Key key{};
    uint32_t tag = 0;
    uint32_t id = kNone;
    uint32_t generation = 0;  // live only in the index's current generation
  };
  bool live(const Slot& slot) const { return slot.generation == generation_; }
  size_t mask() const { return slots_.size() - 1; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    for (const Slot& slot : old) {
      if (!live(slot)) continue;
      size_t at = slot.tag & mask();
      while (live(slots_[at])) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t generation_ = 1;  // fresh slots hold generation 0
};

}  // namespace vn
