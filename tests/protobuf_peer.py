"""Google's Protocol Buffers runtime as the peer of our codec: the committed schema compiled with
protoc (from grpcio-tools) into message classes, once per test run."""

import functools
import importlib
import pathlib
import re
import sys
import tempfile

import pytest

SCHEMA = pathlib.Path(__file__).resolve().parent.parent / "src" / "protobuf" / "schema"


@functools.cache
def messages():
    """The module of message classes generated from schema/model.proto."""
    protoc = pytest.importorskip("grpc_tools.protoc")
    pytest.importorskip("google.protobuf")
    out = tempfile.mkdtemp(prefix="varnova_schema_")
    status = protoc.main(["protoc", f"-I{SCHEMA}", f"--python_out={out}",
                          str(SCHEMA / "model.proto")])
    assert status == 0, "protoc failed on the committed schema"
    sys.path.insert(0, out)
    try:
        return importlib.import_module("model_pb2")
    finally:
        sys.path.remove(out)


def parse(data):
    header = messages().Header()
    header.ParseFromString(data)
    return header


UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


def without_ids(message):
    """The message with every `id` string cleared, recursively (ids are fresh on every write)."""
    for field, value in message.ListFields():
        if field.name == "id" and field.type == field.TYPE_STRING:
            message.ClearField("id")
        elif field.type == field.TYPE_MESSAGE:
            if hasattr(value, "ListFields"):
                without_ids(value)
            else:  # a repeated field, or a map of messages
                for item in (value.values() if hasattr(value, "values") else value):
                    without_ids(item)
    return message


def same(a, b):
    """Structural equality: the module's own once it has one, else the full text form, which
    names every field but adds nothing that differs between equal trees without LaTeX."""
    import varnova as vn
    if hasattr(vn, "is_same"):
        return vn.is_same(a, b)
    return repr(a) == repr(b)
