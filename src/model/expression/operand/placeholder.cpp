/*
 * Builds placeholder nodes, passing name, dimensionality and texts through unchecked.
 */
#include "model/expression/operand/placeholder.hpp"

namespace vn {

Expression make_placeholder(std::string name, uint64_t ndim, OptText latex, OptText description) {
  return make_expression<Placeholder>(std::move(name), ndim, std::move(latex),
                                      std::move(description));
}

}  // namespace vn
