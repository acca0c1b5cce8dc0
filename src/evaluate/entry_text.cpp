/*
 * Builds the texts that name entries and shapes in messages, with items separated by commas.
 */
#include "evaluate/entry_text.hpp"

namespace vn {

std::string entry_text(const std::string& name, const std::vector<int64_t>& indices) {
  std::string text = name + "[";
  for (size_t k = 0; k < indices.size(); ++k) {
    text += (k > 0 ? ", " : "") + std::to_string(indices[k]);
  }
  return text + "]";
}

std::string shape_text(const std::vector<uint64_t>& shape) {
  std::string text = "(";
  for (size_t k = 0; k < shape.size(); ++k) text += (k > 0 ? ", " : "") + std::to_string(shape[k]);
  // A one-axis shape keeps a trailing comma, (3,), as a Python tuple does.
  return text + (shape.size() == 1 ? ",)" : ")");
}

}  // namespace vn
