#pragma once

#include <cstdint>
#include <vector>

namespace vn {

// Open-addressing hash indexes for the writer's node tables, hand-written since no flat hash map
// comes with the toolchain or a header-only package we can install by name, and the standard's
// node-based maps cost an allocation per entry, which dominated the writer's profile. Slots are
// small, since on large tables nearly every probe misses the cache: the index keeps ids and the
// low 32 bits of their hashes, and the caller compares keys (`same(id)`). Emptying it clears only
// the slots in use, so that one index serves every table of a buffer, however many small tables
// follow a large one.
class FlatIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Forgets every entry.
  void clear() {
    for (uint32_t at : used_) slots_[at] = Slot{};
    used_.clear();
  }

  // The id stored under `key` for which `same(id)` holds, or kNone.
  template <class Same>
  uint32_t find(uint64_t hash, Same&& same) const {
    if (slots_.empty()) return kNone;
    const auto tag = static_cast<uint32_t>(hash);
    for (size_t at = tag & mask(); live(slots_[at]); at = (at + 1) & mask()) {
      if (slots_[at].tag == tag && same(slots_[at].id)) return slots_[at].id;
    }
    return kNone;
  }

  // The id stored under `key` for which `same(id)` holds, or kNone after storing `fresh` there.
  // `hash` is the key's hash, of which the index keeps the low 32 bits with the key.
  template <class Same>
  uint32_t find_or_insert(uint64_t hash, uint32_t fresh, Same&& same) {
    if (2 * (used_.size() + 1) > slots_.size()) grow();
    const auto tag = static_cast<uint32_t>(hash);
    size_t at = tag & mask();
    for (; live(slots_[at]); at = (at + 1) & mask()) {
      if (slots_[at].tag == tag && same(slots_[at].id)) return slots_[at].id;
    }
    slots_[at] = {tag, fresh};
    used_.push_back(static_cast<uint32_t>(at));
    return kNone;
  }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t id = kNone;
  };
  static bool live(const Slot& slot) { return slot.id != kNone; }
  size_t mask() const { return slots_.size() - 1; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    used_.clear();
    for (const Slot& slot : old) {
      if (!live(slot)) continue;
      size_t at = slot.tag & mask();
      while (live(slots_[at])) at = (at + 1) & mask();
      slots_[at] = slot;
      used_.push_back(static_cast<uint32_t>(at));
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> used_;  // the positions of the slots in use
};

}  // namespace vn
