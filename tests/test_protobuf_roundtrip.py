"""Everything to_protobuf writes, from_protobuf reads back as the same object; and what it
writes, Google's runtime reads as the same message."""

from hypothesis import HealthCheck, given, settings

import varnova as vn
from models import objects, same_model
from protobuf_peer import parse, same


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(objects())
def test_what_is_written_reads_back_the_same(obj):
    data = vn.to_protobuf(obj)
    assert same_model(vn.from_protobuf(data), obj, same)
    message = parse(data)
    if message.WhichOneof("body") != "problem":  # map entries may come in any order
        assert message.SerializeToString() == data
