#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vn {

// What went wrong, as the caller should see it. The binding layer maps each kind to one Python
// exception type; the core itself knows nothing of Python.
enum class ErrorKind {
  Modeling,
  Type,
  Value,
  Index,
  ZeroDivision,
  Overflow,
  Recursion,
  ProtobufSerialization,
  ProtobufDeserialization,
};

// The message says what is wrong; the hint, where there is one, what to write instead. The
// binding shows it as a note beside the message, whose text stays as it is.
class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message, std::string hint = {})
      : std::runtime_error(message), kind_(kind), hint_(std::move(hint)) {}
  ErrorKind kind() const { return kind_; }
  const std::string& hint() const { return hint_; }

 private:
  ErrorKind kind_;
  std::string hint_;
};

[[noreturn]] inline void fail(ErrorKind kind, const std::string& message) {
  throw Error(kind, message);
}
[[noreturn]] inline void modeling_error(const std::string& message, std::string hint = {}) {
  throw Error(ErrorKind::Modeling, message, std::move(hint));
}

}  // namespace vn
