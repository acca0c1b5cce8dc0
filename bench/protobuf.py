"""The exchange format: to_protobuf and from_protobuf against Google's Protocol Buffers runtime.

P4  a model of about 10^5 nodes: our throughput in MB/s against SerializeToString and
    ParseFromString of Google's runtime on the same bytes, side by side; ours also walks or
    builds the model. Goal: at least as fast (ratio >= 1).
P4b an expansion bomb (65 nodes describing 2^64) is refused in under 100 ms and 50 MB.

Run by bench/run.
"""

import resource
import sys

import varnova as vn

import _harness as h

sys.path.insert(0, h.os.path.join(h.ROOT, "tests"))

table = h.Table("Exchange format: to_protobuf and from_protobuf")
REPEATS = 5


def peak_rss():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def bomb():
    """65 nodes, each a sum of the one before taken twice."""
    def varint(v):
        out = bytearray()
        while v >= 0x80:
            out.append(v & 0x7F | 0x80)
            v >>= 7
        out.append(v)
        return bytes(out)

    def field(number, payload):
        return varint(number << 3 | 2) + varint(len(payload)) + payload

    nodes = [field(2, field(1, b"p"))]
    for k in range(64):
        nodes.append(field(7, b"\x08\x01" + field(2, varint(k) * 2)))
    expr = b"\x10\x40" + b"".join(field(3, n) for n in nodes)
    return b"\x10\x01" + field(6, expr)


# The bomb first, so that the peak it may raise is not hidden by the model's.
data = bomb()


def refuse_bomb():
    try:
        vn.from_protobuf(data)
    except vn.ProtobufDeserializationError:
        return
    raise SystemExit("the bomb was not refused")


before = peak_rss()
spent = h.side_by_side({"bomb": refuse_bomb}, REPEATS)["bomb"]
grown = peak_rss() - before
table.check("P4b", "expansion bomb refused: milliseconds", spent * 1e3, "< 100", spent < 0.1,
            unit=" ms")
table.check("P4b", "expansion bomb refused: peak memory growth", grown / 2**20, "< 50",
            grown < 50 * 2**20, unit=" MB")

# About 10^5 nodes: 200 constraints of 100 terms a[k, t] * x[k, t] + an objective.
K, T = 200, 100
n = vn.Placeholder("n")
a = vn.Placeholder("a", ndim=2)
x = vn.IntegerVar("x", shape=(n, n), lower_bound=0, upper_bound=a)
problem = vn.Problem("bench")
problem += vn.sum(vn.Element("i", belong_to=n), x[0, 0])
for k in range(K):
    problem += vn.Constraint(f"c{k}", sum(a[k, t] * x[k, t] for t in range(T)) <= k)

ours = vn.to_protobuf(problem)
megabytes = len(ours) / 1e6

protobuf_peer = h.peer("grpc_tools")
if protobuf_peer is None or h.peer("google.protobuf") is None:
    table.note("P4", "against Google's runtime", "skipped", ">= 1", "skipped")
else:
    from protobuf_peer import messages
    message = messages().Header()
    message.ParseFromString(ours)

    def google_parse():
        messages().Header().ParseFromString(ours)

    best = h.side_by_side({
        "to_protobuf": lambda: vn.to_protobuf(problem),
        "SerializeToString": message.SerializeToString,
        "from_protobuf": lambda: vn.from_protobuf(ours),
        "ParseFromString": google_parse,
    }, REPEATS)
    write = best["SerializeToString"] / best["to_protobuf"]
    read = best["ParseFromString"] / best["from_protobuf"]
    table.note("P4", f"model of {len(ours)} bytes ({K} constraints of {T} terms)",
               f"ours {megabytes / best['to_protobuf']:.0f} / {megabytes / best['from_protobuf']:.0f}"
               f" MB/s, Google {megabytes / best['SerializeToString']:.0f} / "
               f"{megabytes / best['ParseFromString']:.0f} MB/s (write / read)")
    table.check("P4", "to_protobuf throughput / SerializeToString's", write, ">= 1", write >= 1)
    table.check("P4", "from_protobuf throughput / ParseFromString's", read, ">= 1", read >= 1)
table.print()
