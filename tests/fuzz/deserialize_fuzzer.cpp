// libFuzzer entry over the reader of the exchange format, which sees bytes from anyone, and of
// the exact buffers pickles hold. Every input must end in an object or in one of the core's own
// errors: never a crash, a leak, undefined behaviour, a hang or unbounded memory (the sanitizers
// and libFuzzer's limits watch for those). What it reads, the writer must write again, and that
// must read back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/error.hpp"
#include "protobuf/deserialize.hpp"
#include "protobuf/serialize.hpp"

namespace {

void read_write_read(std::string_view bytes, vn::Fidelity fidelity) {
  std::optional<vn::Deserialized> object;
  try {
    object.emplace(vn::deserialize(bytes, fidelity));
  } catch (const vn::Error&) {
    return;
  }
  std::string written;
  try {
    written = std::visit([&](const auto& o) { return vn::serialize(o, fidelity); }, *object);
  } catch (const vn::Error& error) {
    if (error.kind() == vn::ErrorKind::Recursion) return;
    __builtin_trap();  // the writer refuses nothing the reader built
  }
  try {
    vn::deserialize(written, fidelity);
  } catch (const vn::Error& error) {
    if (error.kind() != vn::ErrorKind::Recursion) __builtin_trap();  // written must read back
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_write_read(bytes, vn::Fidelity::Exchange);
  read_write_read(bytes, vn::Fidelity::Exact);
  return 0;
}
