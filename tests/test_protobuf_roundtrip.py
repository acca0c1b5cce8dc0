"""Everything to_protobuf writes, from_protobuf reads back as the same object; and what it
writes, Google's runtime reads as the same message."""

from hypothesis import HealthCheck, given, settings

import varnova as vn
from models import objects
from protobuf_peer import parse, same


def same_part(back, part):
    return (back.name == part.name and same(back.expression, part.expression)
            and repr(back.forall) == repr(part.forall))


def same_object(back, obj):
    if isinstance(obj, vn.Problem):
        return (back.name == obj.name and back.sense == obj.sense
                and same(back.objective, obj.objective)
                and back.constraints.keys() == obj.constraints.keys()
                and all(same_part(back.constraints[name], c) for name, c in obj.constraints.items())
                and back.custom_penalty_terms.keys() == obj.custom_penalty_terms.keys()
                and all(same_part(back.custom_penalty_terms[name], t)
                        for name, t in obj.custom_penalty_terms.items()))
    if isinstance(obj, (vn.Constraint, vn.CustomPenaltyTerm)):
        return type(back) is type(obj) and same_part(back, obj)
    return same(back, obj)


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(objects())
def test_what_is_written_reads_back_the_same(obj):
    data = vn.to_protobuf(obj)
    assert same_object(vn.from_protobuf(data), obj)
    message = parse(data)
    if message.WhichOneof("body") != "problem":  # map entries may come in any order
        assert message.SerializeToString() == data
