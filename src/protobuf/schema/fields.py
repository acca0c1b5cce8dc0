"""Compiles model.proto into the C++ tables of field numbers and wire shapes that the codec in
src/protobuf writes and reads by (run by CMake at build time).

The schema is the one description of the format: protoc parses it, and this script turns its
descriptor into one struct per message, with an enumerator per field named as the field is and
the list of fields in ascending number. The writer writes a message by going through that list
and the reader reads one by a switch over the enumerators, both without a default, so a field
added to the schema and handled by neither does not build.

Usage: fields.py SCHEMA.proto OUT.hpp
"""

import os
import sys
import tempfile

from google.protobuf import descriptor_pb2
from grpc_tools import protoc

FieldDescriptor = descriptor_pb2.FieldDescriptorProto


def shape(field):
    """How the field travels: Varint, Text, Message, or Ids (repeated varints, packed or not)."""
    if field.label == FieldDescriptor.LABEL_REPEATED and field.type != FieldDescriptor.TYPE_MESSAGE:
        return "Ids"
    if field.type == FieldDescriptor.TYPE_STRING:
        return "Text"
    if field.type == FieldDescriptor.TYPE_MESSAGE:
        return "Message"
    if field.type in (FieldDescriptor.TYPE_UINT64, FieldDescriptor.TYPE_INT32):
        return "Varint"
    sys.exit(f"fields.py: field {field.name} has a type the codec does not carry")


def messages(message, prefix=""):
    """The message and the messages nested in it (map entries), depth first."""
    name = prefix + message.name
    yield name, message
    for nested in message.nested_type:
        yield from messages(nested, name)


def struct(name, message):
    fields = sorted(message.field, key=lambda f: f.number)
    shapes = ["Shape::Unknown"] * (fields[-1].number + 1)
    types = ['""'] * (fields[-1].number + 1)
    for field in fields:
        shapes[field.number] = f"Shape::{shape(field)}"
        if field.type == FieldDescriptor.TYPE_MESSAGE:
            types[field.number] = '"' + field.type_name.rsplit(".", 1)[-1] + '"'

    enumerators = ", ".join(f"{f.name} = {f.number}" for f in fields)
    return "\n".join([
        f"struct {name} {{",
        f"  enum Field : uint32_t {{ {enumerators} }};",
        f"  static constexpr Field kFields[] = {{{', '.join(f.name for f in fields)}}};",
        f"  static constexpr Shape kShapes[] = {{{', '.join(shapes)}}};",
        "  // The message type of each message field, by number.",
        f"  static constexpr const char* kTypes[] = {{{', '.join(types)}}};",
        "};",
    ])


def main(schema, out):
    with tempfile.TemporaryDirectory() as tmp:
        descriptor = os.path.join(tmp, "schema.desc")
        status = protoc.main(["protoc", f"-I{os.path.dirname(os.path.abspath(schema))}",
                              f"--descriptor_set_out={descriptor}", os.path.basename(schema)])
        if status != 0:
            sys.exit(f"fields.py: protoc failed on {schema}")
        with open(descriptor, "rb") as f:
            (proto,) = descriptor_pb2.FileDescriptorSet.FromString(f.read()).file
    structs = [struct(name, m) for top in proto.message_type for name, m in messages(top)]
    text = "\n".join([
        f"// Generated from {os.path.basename(schema)} by fields.py at build time: do not edit.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <iterator>",
        "#include <type_traits>",
        "#include <utility>",
        "",
        "namespace vn::schema {",
        "",
        "// How a field travels on the wire: what wire types a reader accepts for it.",
        "enum class Shape : uint8_t { Unknown, Varint, Text, Message, Ids };",
        "",
        "\n\n".join(structs),
        "",
        "// The shape of field `number` of message M; Unknown for a number M does not have.",
        "template <class M>",
        "constexpr Shape shape_of(uint32_t number) {",
        "  return number < sizeof M::kShapes / sizeof M::kShapes[0] ? M::kShapes[number]",
        "                                                           : Shape::Unknown;",
        "}",
        "",
        "// Calls `f` with every field of message M in ascending number, as a writer writes them,",
        "// each as a constant: a switch over it folds away, and still names every field.",
        "template <class M, class F>",
        "constexpr void for_each_field(F&& f) {",
        "  [&]<std::size_t... I>(std::index_sequence<I...>) {",
        "    (f(std::integral_constant<typename M::Field, M::kFields[I]>{}), ...);",
        "  }(std::make_index_sequence<std::size(M::kFields)>{});",
        "}",
        "",
        "}  // namespace vn::schema",
        "",
    ])
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    # Rewritten only when it changes, so that a rebuild recompiles nothing it need not.
    if not os.path.exists(out) or open(out).read() != text:
        with open(out, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
