#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vn {

// An optional, immutable text (a node's user LaTeX or description). Copies share the storage,
// so copying a node that carries one costs a count, not a string; the handle is one pointer,
// since every labelled node carries one or two, nearly always empty. The count is not atomic,
// for the same reason as the nodes' own (node.hpp).
class OptText {
 public:
  OptText() = default;
  OptText(std::string text) : text_(new Shared{1, std::move(text)}) {}
  OptText(const OptText& other) : text_(other.text_) {
    if (text_) ++text_->refs;
  }
  OptText(OptText&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  OptText& operator=(OptText other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~OptText() {
    if (text_ && --text_->refs == 0) delete text_;
  }

  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return text_->text; }
  const std::string* operator->() const { return &text_->text; }

 private:
  struct Shared {
    uint32_t refs;
    const std::string text;
  };
  Shared* text_ = nullptr;
};

}  // namespace vn
