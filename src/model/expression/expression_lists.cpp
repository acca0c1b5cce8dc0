#include <algorithm>
#include <limits>

#include "model/error.hpp"
#include "model/expression/expression.hpp"

namespace vn {

ExpressionList::ExpressionList(std::vector<Expression> items) {
  if (items.size() > std::numeric_limits<uint32_t>::max()) fail(ErrorKind::Value, "too many items");
  size_ = static_cast<uint32_t>(items.size());
  Expression* target = inline_;
  if (size_ > kInline) {
    heap_ = std::make_unique<Expression[]>(size_);
    target = heap_.get();
  }
  std::move(items.begin(), items.end(), target);
}

TermList::TermList(std::vector<Expression> items) {
  if (items.size() > std::numeric_limits<uint32_t>::max()) {
    fail(ErrorKind::Value, "too many terms");
  }
  size_ = static_cast<uint32_t>(items.size());
  number_literals_ = std::any_of(items.begin(), items.end(),
                                 [](const Expression& item) { return item.is<NumberLit>(); });
  if (size_ <= kInline) {
    std::move(items.begin(), items.end(), slots_);
    return;
  }
  auto buffer = make_node<TermBuffer>();
  buffer->items = std::move(items);
  slots_[0] = Expression(std::move(buffer));
}

TermList TermList::appended(Expression term) const {
  if (size_ == std::numeric_limits<uint32_t>::max()) fail(ErrorKind::Value, "too many terms");
  if (size_ < kInline) {
    TermList longer = *this;
    longer.number_literals_ |= term.is<NumberLit>();
    longer.slots_[size_] = std::move(term);
    ++longer.size_;
    return longer;
  }
  if (size_ > kInline && buffer().items.size() == size_) {
    // Nobody has grown the buffer past this view: the new item is invisible to every other
    // list that shares it.
    const bool number_literals = number_literals_ || term.is<NumberLit>();
    buffer().items.push_back(std::move(term));
    return TermList(Ref<TermBuffer>(&buffer()), size_ + 1, number_literals);
  }
  std::vector<Expression> items = to_vector();
  items.push_back(std::move(term));
  return TermList(std::move(items));
}

std::vector<Expression> TermList::to_vector() const {
  if (size_ <= kInline) return std::vector<Expression>(slots_, slots_ + size_);
  return std::vector<Expression>(buffer().items.begin(), buffer().items.begin() + size_);
}

}  // namespace vn
