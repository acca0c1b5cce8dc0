#include "protobuf/wire.hpp"

namespace vn::wire {

namespace {

// Groups, the one nested structure an unknown field can hold, may nest no deeper than this: the
// limit of nesting that the format sets for any message.
constexpr int kMaxGroupDepth = 100;

}  // namespace

uint64_t Reader::long_varint() {
  uint64_t value = 0;
  for (int shift = 0; shift < 70; shift += 7) {
    if (at_ == end_) throw Malformed{};
    const auto byte = static_cast<uint8_t>(*at_++);
    value |= uint64_t{byte & 0x7fu} << shift;  // bits past the 64th are dropped, as peers do
    if (byte < 0x80) return value;
  }
  throw Malformed{};  // longer than 10 bytes
}

// A field of a wire type other than varint or delimited, which only unknown fields have.
void Reader::skip(Field& field) {
  switch (field.type) {
    case Fixed64:
    case Fixed32: {
      const size_t width = field.type == Fixed64 ? 8 : 4;
      if (static_cast<size_t>(end_ - at_) < width) throw Malformed{};
      field.bytes = {at_, width};
      at_ += width;
      return;
    }
    case StartGroup:
      skip_group(field.number);
      return;
    default:  // an end without a start, or wire types 6 and 7
      throw Malformed{};
  }
}

// Skips to the end of the group opened by `number`, over nested groups, without recursion.
void Reader::skip_group(uint32_t number) {
  uint32_t open[kMaxGroupDepth];
  int depth = 0;
  open[depth++] = number;
  while (depth > 0) {
    if (at_ == end_) throw Malformed{};
    const uint64_t key = raw_varint();
    const auto inner = static_cast<uint32_t>(key >> 3);
    if (inner == 0 || key >> 32 != 0) throw Malformed{};
    switch (key & 7) {
      case Varint:
        raw_varint();
        break;
      case Fixed64:
      case Fixed32: {
        const size_t width = (key & 7) == Fixed64 ? 8 : 4;
        if (static_cast<size_t>(end_ - at_) < width) throw Malformed{};
        at_ += width;
        break;
      }
      case Delimited: {
        const uint64_t length = raw_varint();
        if (length > static_cast<uint64_t>(end_ - at_)) throw Malformed{};
        at_ += length;
        break;
      }
      case StartGroup:
        if (depth == kMaxGroupDepth) throw Malformed{};
        open[depth++] = inner;
        break;
      case EndGroup:
        if (open[--depth] != inner) throw Malformed{};
        break;
      default:
        throw Malformed{};
    }
  }
}

bool is_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = s + text.size();
  while (s < end) {
    const unsigned char c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    size_t n;
    uint32_t min;
    uint32_t code;
    if ((c & 0xe0) == 0xc0) {
      n = 1, min = 0x80, code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      n = 2, min = 0x800, code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      n = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - s) <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((s[k] & 0xc0) != 0x80) return false;
      code = code << 6 | (s[k] & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    s += n + 1;
  }
  return true;
}

}  // namespace vn::wire
