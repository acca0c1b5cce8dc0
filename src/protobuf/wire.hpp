#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  // What is written so far.
  std::string_view bytes() const { return {buffer_.data(), size_}; }
  size_t size() const { return size_; }
  size_t capacity() const { return buffer_.size(); }
  // The bytes, leaving the writer empty.
  std::string take() {
    buffer_.resize(size_);
    size_ = 0;
    return std::move(buffer_);
  }
  void clear() { size_ = 0; }
  void truncate(size_t size) { size_ = size; }
  void reserve(size_t size) {
    if (buffer_.size() < size) buffer_.resize(size);
  }

  void varint(uint32_t field, uint64_t value) {
    if (value != 0) varint_always(field, value);
  }
  void varint_always(uint32_t field, uint64_t value) {
    raw_varint(key(field, Varint));
    raw_varint(value);
  }
  void text(uint32_t field, std::string_view value) {
    if (!value.empty()) delimited(field, value);
  }
  // A nested message or a packed list: always written when called (message presence).
  void delimited(uint32_t field, std::string_view content) {
    raw_varint(key(field, Delimited));
    raw_varint(content.size());
    raw(content);
  }
  // A list of ids, packed; nothing for an empty list.
  void packed(uint32_t field, const uint32_t* ids, size_t count) {
    if (count == 0) return;
    size_t length = 0;
    for (size_t k = 0; k < count; ++k) length += varint_size(ids[k]);
    raw_varint(key(field, Delimited));
    raw_varint(length);
    char* at = room(length);
    for (size_t k = 0; k < count; ++k) at = put_varint(at, ids[k]);
    size_ += length;
  }
  // A nested message of a few varint fields, written by `write` into this writer: its length
  // always fits the one byte kept for it.
  template <class Write>
  void small_message(uint32_t field, Write&& write) {
    raw_varint(key(field, Delimited));
    const size_t at = size_;
    *room(1) = 0;
    ++size_;
    write();
    buffer_[at] = static_cast<char>(size_ - at - 1);  // a few varints: below 128 bytes
  }
  void raw_varint(uint64_t value) {
    char* at = room(10);
    size_ = static_cast<size_t>(put_varint(at, value) - buffer_.data());
  }
  void raw(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  static constexpr uint64_t key(uint32_t field, uint32_t wire_type) {
    return uint64_t{field} << 3 | wire_type;
  }
  static constexpr size_t varint_size(uint64_t value) {
    size_t n = 1;
    while (value >= 0x80) {
      value >>= 7;
      ++n;
    }
    return n;
  }

 private:
  // Room for `n` more bytes after what is written. The buffer grows by doubling and its length
  // past `size_` is only room, so a write is a store, not a call into the string.
  char* room(size_t n) {
    if (buffer_.size() - size_ < n) [[unlikely]]
      grow(n);
    return buffer_.data() + size_;
  }
  [[gnu::noinline]] void grow(size_t n) {
    buffer_.resize(std::max(2 * buffer_.size(), size_ + n + 64));
  }
  static char* put_varint(char* at, uint64_t value) {
    while (value >= 0x80) {
      *at++ = static_cast<char>(value | 0x80);
      value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
  }

  std::string buffer_;
  size_t size_ = 0;
};

// Why a buffer is not a valid encoding; the decoder reports one message for all of them.
struct Malformed {};

// One field as read: its number, wire type, and value (a varint, or the delimited bytes).
struct Field {
  uint32_t number = 0;
  WireType type = Varint;
  uint64_t varint = 0;
  std::string_view bytes;
};

// Reads the fields of one message in order. Fixed-width and group fields (which the format never
// uses) are read so that unknown fields of any wire type can be skipped.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // The next field into `field`, or false at the end; throws Malformed on bad bytes.
  bool next(Field& field) {
    if (at_ == end_) return false;
    const uint64_t key = raw_varint();
    field.number = static_cast<uint32_t>(key >> 3);
    field.type = static_cast<WireType>(key & 7);
    if (field.number == 0 || key >> 32 != 0) throw Malformed{};  // numbers have 29 bits
    if (field.type == Varint) {
      field.varint = raw_varint();
    } else if (field.type == Delimited) {
      const uint64_t length = raw_varint();
      if (length > static_cast<uint64_t>(end_ - at_)) throw Malformed{};
      field.bytes = {at_, static_cast<size_t>(length)};
      at_ += length;
    } else {
      skip(field);
    }
    return true;
  }
  bool done() const { return at_ == end_; }
  uint64_t raw_varint() {
    if (at_ != end_ && static_cast<uint8_t>(*at_) < 0x80) return static_cast<uint8_t>(*at_++);
    return long_varint();
  }

 private:
  uint64_t long_varint();
  void skip(Field& field);
  void skip_group(uint32_t number);

  const char* at_;
  const char* end_;
};

// Whether the bytes are valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF),
// as proto3 requires of a string field.
bool is_utf8(std::string_view text);

}  // namespace vn::wire
