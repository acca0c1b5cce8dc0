#pragma once

#include <string>

#include "model/error.hpp"

namespace vn {

[[noreturn]] inline void refuse(const std::string& message) {
  fail(ErrorKind::ProtobufDeserialization, message);
}

// Runs a constructor on parts that the format carries as they are. The format holds a node that
// no constructor would make only when someone else wrote it, so its refusal is a decoding error
// that names the message; running out of stack is no such refusal and passes as it is.
template <class Build>
auto checked(const char* message_name, Build&& build) -> decltype(build()) {
  try {
    return build();
  } catch (const Error& error) {
    if (error.kind() == ErrorKind::Recursion) throw;
    refuse(std::string("invalid ") + message_name + " message: " + error.what());
  }
}

}  // namespace vn
