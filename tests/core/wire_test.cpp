/*
 * Tests the protobuf wire helpers. Varints written by wire::Writer must read back through
 * wire::Reader at every byte width, and truncated or overlong byte runs must throw
 * wire::Malformed. is_utf8 must accept and reject the same byte sequences that proto3 string
 * fields accept and reject.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "protobuf/wire.hpp"

namespace vn {

namespace {

VN_TEST(varints_read_back_at_every_width) {
  // Values on each side of the 7-bit group boundaries: 127 takes one byte and 128 two, 16383 two
  // and 16384 three. done() confirms no byte is left unread.
  for (uint64_t value : {uint64_t{0}, uint64_t{1}, uint64_t{127}, uint64_t{128}, uint64_t{16383},
                         uint64_t{16384}, uint64_t{1} << 63, ~uint64_t{0}}) {
    wire::Writer writer;
    writer.raw_varint(value);
    wire::Reader reader(writer.bytes());
    VN_CHECK(reader.raw_varint() == value && reader.done());
  }
  wire::Writer longest;
  longest.raw_varint(~uint64_t{0});
  // 64 bits in 7-bit groups need ceil(64 / 7) = 10 bytes, the most a varint may take.
  VN_CHECK(longest.bytes().size() == 10);
}

VN_TEST(varints_cut_short_or_too_long_are_malformed) {
  for (std::string_view bytes :
       {std::string_view("\x80", 1), std::string_view("\xff\xff", 2),
        std::string_view("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01")}) {
    wire::Reader reader(bytes);
    bool malformed = false;
    try {
      // Each input must throw instead of returning a value.
      reader.raw_varint();
    } catch (const wire::Malformed&) {
      malformed = true;
    }
    VN_CHECK(malformed);
  }
}

VN_TEST(utf8_is_checked_as_proto3_strings_are) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},               // é
      {"\xe2\x82\xac", true},           // €
      {"\xf0\x9f\x98\x80", true},       // an emoji, four bytes
      {"\xf4\x8f\xbf\xbf", true},       // U+10FFFF, the last code point
      {"\xc3", false},                  // cut short
      {"\xc0\xaf", false},              // overlong /
      {"\xe0\x80\xaf", false},          // overlong, three bytes
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // past U+10FFFF
      {"\x80", false},                  // a continuation byte alone
      {"\xc3\x28", false},              // a continuation byte missing
      {"\xf8\x88\x80\x80\x80", false},  // five bytes
  };
  for (const Case& c : cases) VN_CHECK(wire::is_utf8(c.text) == c.valid);
}

}  // namespace

}  // namespace vn
