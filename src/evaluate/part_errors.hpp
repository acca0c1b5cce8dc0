#pragma once

#include <string>

#include "model/error.hpp"

namespace vn {

// Runs `body`, naming `part` ("constraint capacity") in any error it raises about the model or
// the data, so that a message says where in the problem it arose. A recursion error is about
// the tree's depth, not the part, and passes as it is.
template <class F>
void in_part(const std::string& part, F&& body) {
  try {
    body();
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::Recursion) throw;
    throw Error(error.kind(), part + ": " + error.what());
  }
}

}  // namespace vn
