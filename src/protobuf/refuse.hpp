#pragma once

#include <string>

#include "model/error.hpp"
#include "model/expression/expression.hpp"

namespace vn {

[[noreturn]] inline void refuse(const std::string& message) {
  fail(ErrorKind::ProtobufDeserialization, message);
}

// A refusal of one node in words of the reader's own, which name the node's message: where the
// format's texts are fixed they say what they say, but these say which kind was refused. An Expr
// body whose root can be no condition reports them rather than the condition reader's refusal
// of a node that is no comparison, which would name a BinaryOp whatever the node was.
class NodeRefusal : public Error {
 public:
  explicit NodeRefusal(const std::string& message)
      : Error(ErrorKind::ProtobufDeserialization, message) {}
};

[[noreturn]] inline void refuse_node(const std::string& message) { throw NodeRefusal(message); }

// "invalid {message} message: {what}", the form of every such refusal.
[[noreturn]] inline void refuse_invalid(const std::string& message_name, const std::string& what) {
  refuse_node("invalid " + message_name + " message: " + what);
}

inline void require_scalar(const Expression& e, const char* message_name, const char* part) {
  if (ndim(e) != 0) {
    refuse_invalid(message_name, std::string("the ") + part + " is not scalar but has " +
                                     std::to_string(ndim(e)) + " dimensions");
  }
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
    refuse_invalid(message_name, error.what());
  }
}

}  // namespace vn
