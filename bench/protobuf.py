"""The exchange format: to_protobuf and from_protobuf against Google's Protocol Buffers runtime.

P4  a model of about 10^5 nodes: our throughput in MB/s against SerializeToString and
    ParseFromString of Google's runtime (upb, with the classes protoc compiles from our schema)
    on the same bytes, side by side. Goals: to_protobuf at least as fast as SerializeToString
    (ratio >= 1); from_protobuf, which also builds and checks the model, at least half as fast
    as ParseFromString (ratio >= 0.5).
P4b an expansion bomb (65 nodes describing 2^64) is refused in under 100 ms and 50 MB.
P4c growth: time(10n) / time(n) <= 11 for to_protobuf and from_protobuf, on a sum of n distinct
    terms and on a tree n levels deep; the same two ratios against Google's runtime as P4.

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
google = protobuf_peer is not None and h.peer("google.protobuf") is not None
if google:
    from protobuf_peer import messages


def against_google(ident, workload, obj, write_goal=1.0, read_goal=0.5):
    """Our write and read times of obj against Google's on the same bytes, side by side, as
    checked rows; the two times of ours, for the growth rows."""
    data = vn.to_protobuf(obj)
    contenders = {"to_protobuf": lambda: vn.to_protobuf(obj),
                  "from_protobuf": lambda: vn.from_protobuf(data)}
    if google:
        message = messages().Header()
        message.ParseFromString(data)
        contenders["SerializeToString"] = message.SerializeToString
        contenders["ParseFromString"] = lambda: messages().Header().ParseFromString(data)
    best = h.side_by_side(contenders, REPEATS)
    megabytes = len(data) / 1e6
    if not google:
        table.note(ident, f"{workload}: against Google's runtime", "skipped", "", "skipped")
        return best["to_protobuf"], best["from_protobuf"]
    write = best["SerializeToString"] / best["to_protobuf"]
    read = best["ParseFromString"] / best["from_protobuf"]
    table.note(ident, f"{workload}, {len(data)} bytes",
               f"ours {megabytes / best['to_protobuf']:.0f} / {megabytes / best['from_protobuf']:.0f}"
               f" MB/s, Google {megabytes / best['SerializeToString']:.0f} / "
               f"{megabytes / best['ParseFromString']:.0f} MB/s (write / read)")
    table.check(ident, f"{workload}: to_protobuf / SerializeToString", write, f">= {write_goal:g}",
                write >= write_goal)
    table.check(ident, f"{workload}: from_protobuf / ParseFromString", read, f">= {read_goal:g}",
                read >= read_goal)
    return best["to_protobuf"], best["from_protobuf"]


against_google("P4", f"model ({K} constraints of {T} terms)", problem)


def distinct_terms(count):
    """A sum of `count` terms w[t] * x[t], no two alike."""
    w = vn.Placeholder("w", ndim=1)
    y = vn.BinaryVar("y", shape=(count,))
    return sum([w[t] * y[t] for t in range(count)])


def deep_tree(levels):
    """A chain `levels` deep of sums and products, each over the one before."""
    e = vn.BinaryVar("z")
    for k in range(levels):
        e = (e + k) * 2 if k % 2 else e + 1
    return e


for shape, build, n in (("sum of distinct terms", distinct_terms, 40_000),
                        ("deep tree", deep_tree, 10_000)):
    small = against_google("P4c", f"{shape}, n = {n}", build(n))
    large = against_google("P4c", f"{shape}, n = {10 * n}", build(10 * n))
    for k, direction in enumerate(("to_protobuf", "from_protobuf")):
        growth = large[k] / small[k]
        table.check("P4c", f"{shape}: {direction} time(10n) / time(n)", growth, "<= 11",
                    growth <= 11)
table.print()
