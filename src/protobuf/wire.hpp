#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The byte rules of the exchange format, written by hand rather than taken from a Protocol
// Buffers runtime: none installs from PyPI with its C++ headers, linking the system's library
// would make `pip install .` need Debian packages, and a second copy of that library in one
// interpreter (ours beside another extension's) is a known source of crashes. The format uses
// only varints and length-delimited fields, so the whole layer is these few functions.
namespace vn::wire {

enum WireType : uint32_t {
  Varint = 0,
  Fixed64 = 1,
  Delimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5
};

// Appends fields to a message. Callers write fields in ascending number; proto3 leaves scalars
// equal to zero and empty strings out, so these do too, except `varint_always` for the one field
// with explicit presence.
class Writer {
 public:
  std::string& bytes() { return bytes_; }

  void varint(uint32_t field, uint64_t value) {
    if (value != 0) varint_always(field, value);
  }
  void varint_always(uint32_t field, uint64_t value) {
    raw_varint(uint64_t{field} << 3 | Varint);
    raw_varint(value);
  }
  void text(uint32_t field, std::string_view value) {
    if (!value.empty()) delimited(field, value);
  }
  // A nested message or a packed list: always written when called (message presence).
  void delimited(uint32_t field, std::string_view content) {
    raw_varint(uint64_t{field} << 3 | Delimited);
    raw_varint(content.size());
    bytes_.append(content);
  }
  template <class Ids>
  void packed(uint32_t field, const Ids& ids) {
    if (ids.empty()) return;
    Writer list;
    for (uint64_t id : ids) list.raw_varint(id);
    delimited(field, list.bytes_);
  }
  void raw_varint(uint64_t value) {
    char buffer[10];
    size_t n = 0;
    while (value >= 0x80) {
      buffer[n++] = static_cast<char>(value | 0x80);
      value >>= 7;
    }
    buffer[n++] = static_cast<char>(value);
    bytes_.append(buffer, n);
  }

 private:
  std::string bytes_;
};

// Why a buffer is not a valid encoding; the decoder reports one message for all of them.
struct Malformed {};

// One field as read: its number, wire type, and value (a varint, or the delimited bytes).
struct Field {
  uint32_t number;
  WireType type;
  uint64_t varint;
  std::string_view bytes;
};

// Reads the fields of one message in order. Fixed-width and group fields (which the format never
// uses) are read so that unknown fields of any wire type can be skipped.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // The next field, or nothing at the end; throws Malformed on bad bytes.
  std::optional<Field> next();
  bool done() const { return at_ == end_; }
  uint64_t raw_varint();

 private:
  void skip_group(uint32_t number);

  const char* at_;
  const char* end_;
};

// Whether the bytes are valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF),
// as proto3 requires of a string field.
bool is_utf8(std::string_view text);

}  // namespace vn::wire
