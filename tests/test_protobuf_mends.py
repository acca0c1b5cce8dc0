"""The reader is never the weak point: tables no writer of ours makes (expansion bombs, cycles,
missing parts, objects no constructor would build) are refused with a message that says what is
wrong, and everything the API builds reads back."""

import subprocess
import sys
import textwrap

import pytest

import varnova as vn
from protobuf_peer import messages, same

pb = messages()


def placeholder(name, ndim=0):
    return pb.ExprNode(placeholder=pb.Placeholder(name=name, ndim=ndim))


def integer(value):
    return pb.ExprNode(number_lit=pb.NumberLit(type=2, value=value))


def binary(name, shape=()):
    return pb.ExprNode(decision_var=pb.DecisionVar(type=1, name=name, shape_ids=list(shape)))


def terms(kind, *ids):
    return pb.ExprNode(commutative_op=pb.CommutativeOp(kind=kind, term_ids=list(ids)))


def expr_of(*nodes):
    return pb.Expr(root_id=len(nodes) - 1, expr_nodes=list(nodes))


def encoded(**body):
    return pb.Header(version=1, **body).SerializeToString()


def refused(data, message):
    with pytest.raises(vn.ProtobufDeserializationError) as caught:
        vn.from_protobuf(data)
    assert message in str(caught.value)


def test_an_expansion_bomb_is_refused_before_it_is_built():
    # 65 nodes, each a sum of the one before taken twice: 2^64 nodes once expanded.
    nodes = [placeholder("p")] + [terms(1, k, k) for k in range(64)]
    refused(encoded(expr=expr_of(*nodes)), "nodes once shared nodes are expanded")
    # The budget is per buffer: many tables that each fit may not add up past it.
    half = [placeholder("p")] + [terms(1, k, k) for k in range(25)]  # 2^25 nodes each
    two = pb.Problem(sense=1, objective_function=expr_of(*half), custom_penalty_terms={
        "t": pb.CustomPenaltyTerm(name="t", term=expr_of(*half)),
        "u": pb.CustomPenaltyTerm(name="u", term=expr_of(*half))})
    refused(encoded(problem=two), "nodes once shared nodes are expanded")


def test_shared_entries_are_rebuilt_once_and_shared():
    nodes = [placeholder("p")] + [terms(1, k, k) for k in range(20)]  # a million nodes expanded
    total = vn.from_protobuf(encoded(expr=expr_of(*nodes)))
    assert type(total) is vn.AddOp and len(total.terms) == 2


@pytest.mark.parametrize("nodes", [
    [pb.ExprNode(unary_op=pb.UnaryOp(kind=1, operand_id=0))],
    [pb.ExprNode(unary_op=pb.UnaryOp(kind=1, operand_id=1)), placeholder("p"),
     terms(1, 0, 1)],
    [placeholder("p"), terms(1, 0, 2), terms(2, 1, 0)],
], ids=["itself", "a later node", "a cycle of two"])
def test_cycles_and_forward_references_are_refused(nodes):
    message = "refers to itself or to a later node"
    refused(encoded(problem=pb.Problem(sense=1, objective_function=expr_of(*nodes))), message)


def unary(operand_id, kind=1):
    return pb.ExprNode(unary_op=pb.UnaryOp(kind=kind, operand_id=operand_id))


# Refusals in the reader's own words name the message of the node they refuse, also where an Expr
# body falls back to reading a condition: a root that can be no condition reports them, where
# the condition reader would say BinaryOp whatever the node was. A root that may be a condition
# still reports the condition reader's refusal, as the format has it.
OWN_REFUSALS = {
    "unary op over itself":
        ([unary(0)],
         "the Expression message contains a UnaryOp node that refers to itself or to a later node"),
    "unary op over an array":
        ([placeholder("a", 1), unary(0)],
         "invalid UnaryOp message: the operand is not scalar but has 1 dimensions"),
    "element over a scalar":
        ([placeholder("n"), pb.ExprNode(element=pb.Element(name="e", bound=pb.Bound(type=1)))],
         "invalid Element message: the array it belongs to is scalar"),
    "subscript by an array":
        ([placeholder("a", 1), pb.ExprNode(subscript=pb.Subscript(variable_id=0,
                                                                  subscript_ids=[0]))],
         "invalid Subscript message: the subscript is not scalar but has 1 dimensions"),
    "variable of an array shape":
        ([placeholder("a", 1), binary("x", shape=[0])],
         "invalid DecisionVar message: the shape is not scalar but has 1 dimensions"),
    "power of an array, which may be a condition":
        ([placeholder("a", 1), integer(2), pb.ExprNode(binary_op=pb.BinaryOp(
            kind=1, left_id=0, right_id=1))],
         "an invalid op in a conditional expr (BinaryOp that is not a logical operator"),
}


@pytest.mark.parametrize("nodes, message", OWN_REFUSALS.values(), ids=OWN_REFUSALS.keys())
def test_own_refusals_name_the_refused_kind(nodes, message):
    refused(encoded(expr=expr_of(*nodes)), message)


@pytest.mark.parametrize("body, message", [
    ({"constraint": pb.Constraint(name="c", sense=1, right=expr_of(integer(1)))},
     "the Constraint message does not contain the left hand side"),
    ({"constraint": pb.Constraint(name="c", sense=1, left=expr_of(binary("x")))},
     "the Constraint message does not contain the right hand side"),
    ({"custom_penalty_term": pb.CustomPenaltyTerm(name="t")},
     "the CustomPenaltyTerm message does not contain the term"),
])
def test_missing_sides_and_terms_are_refused(body, message):
    refused(encoded(**body), message)


x = vn.BinaryVar("x")
y = vn.IntegerVar("y", lower_bound=0, upper_bound=3)


def problem_with(**parts):
    return encoded(problem=pb.Problem(sense=1, objective_function=expr_of(binary("x")), **parts))


def constraint_message(name, variable=None):
    left = expr_of(binary("x")) if variable is None else expr_of(integer(0), variable)
    return pb.Constraint(name=name, sense=2, left=left, right=expr_of(integer(1)),
                         forall_list=pb.ForallList())


# An integer variable named x, its bounds at node 0 of a table that starts with it: refused as a
# forward reference unless the bounds come first, so give them a table of their own.
INTEGER_X = pb.ExprNode(decision_var=pb.DecisionVar(
    type=2, name="x", lower_bound=pb.Bound(type=1, bound_id=0), upper_bound=pb.Bound(type=1, bound_id=0)))

def objective(*nodes):
    """The nodes as a problem's objective, read as arithmetic only: an Expr body would fall back
    to a condition and report the condition reader's error instead."""
    return encoded(problem=pb.Problem(sense=1, objective_function=expr_of(*nodes)))


INVARIANTS = {
    "map key other than the name":
        (problem_with(constraints={"a": constraint_message("b")}),
         "the constraint b is filed under the key a"),
    "one name, two symbols":
        (problem_with(constraints={"c": constraint_message("c", INTEGER_X)}),
         "Duplicated name -- different variables share the same name(s): x"),
    "bound of more dimensions than its variable":
        (objective(placeholder("n"), placeholder("b", 3), pb.ExprNode(
            decision_var=pb.DecisionVar(type=3, name="v", shape_ids=[0],
                                        lower_bound=pb.Bound(type=2, bound_id=1),
                                        upper_bound=pb.Bound(type=2, bound_id=1)))),
         "invalid DecisionVar message: the number of dimensions of a lower bound (= 3)"),
    "max over decision variables":
        (objective(binary("x"), binary("y"), terms(4, 0, 1)),
         "invalid CommutativeOp message: the 0-th term contains a decision variable"),
    "sum with a two-dimensional term":
        (objective(placeholder("a", 2), integer(1), terms(1, 0, 1)),
         "invalid CommutativeOp message: the term is not scalar but has 2 dimensions"),
    "element over a scalar":
        (objective(placeholder("n"), pb.ExprNode(element=pb.Element(
            name="e", bound=pb.Bound(type=1, bound_id=0)))),
         "invalid Element message: the array it belongs to is scalar"),
    "sum without terms":
        (objective(terms(1)), "invalid CommutativeOp message: it has no terms"),
}


@pytest.mark.parametrize("data, message", INVARIANTS.values(), ids=INVARIANTS.keys())
def test_decoded_objects_keep_every_invariant(data, message):
    refused(data, message)


def test_a_decoded_problem_keeps_its_name_table():
    p = vn.Problem("p")
    p += x + y
    p += vn.Constraint("c", x <= 1)
    back = vn.from_protobuf(vn.to_protobuf(p))
    with pytest.raises(vn.ModelingError, match="Duplicated name"):
        back += vn.Constraint("d", vn.ContinuousVar("y", lower_bound=0, upper_bound=1) <= 1)
    back += vn.Constraint("c", y >= 1)  # replaces c, as on the problem that was written
    assert list(back.constraints) == ["c"]


def test_what_the_api_builds_reads_back():
    X = vn.BinaryVar("X", shape=[3, 4])
    A = vn.Placeholder("A", ndim=1)
    e = vn.Element("e", belong_to=X[0])
    for obj in [e, e + 1, A[x], A[x] + A[y], vn.sum(e, A[e])]:
        back = vn.from_protobuf(vn.to_protobuf(obj))
        assert same(back, obj), repr(obj)


def test_a_million_deep_chain_round_trips():
    script = textwrap.dedent("""
        import varnova as vn
        e = vn.Placeholder('p')
        for _ in range(10**6): e = vn.abs(e)
        data = vn.to_protobuf(e)
        back = vn.from_protobuf(data)
        assert type(back) is vn.AbsOp
        assert len(vn.to_protobuf(back)) == len(data)
        print("ok")
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.strip() == "ok"


def test_numbers_that_fold_away_leave_the_number():
    # Found by the fuzzer: [-1, -1] as a product folded to a product of no terms, which the
    # writer then wrote as a node the reader refuses.
    for kind, literals, value in [(1, [2, 2**64 - 2], 0), (2, [2**64 - 1, 2**64 - 1], 1)]:
        nodes = [integer(v) for v in literals] + [terms(kind, 0, 1)]
        folded = vn.from_protobuf(encoded(expr=expr_of(*nodes)))
        assert type(folded) is vn.NumberLit and folded.value == value
        assert vn.from_protobuf(vn.to_protobuf(folded)).value == value


def test_the_fuzzers_find_reads_and_writes_back():
    # (-1 * -1 > 1e308) beside a power with a huge negative exponent: read, written, read again.
    data = bytes.fromhex(
        "0a2465353163366237652d366461612d346266332d383064372d33313661663632626338313210013280"
        "010a2439316661343532622d326532632d346438632d386233622d36343134383730373931386210061a"
        "0f0a0d080210ffffffffffffffffff011a060a04080210021a0f0a0d080210f4caffffffffffffff011a"
        "0832060801100118021a083a060802120200001a0e0a0c0801108080808080dac4b1411a083206080710"
        "041805"
    )
    back = vn.from_protobuf(data)
    assert type(back) is vn.GreaterThanOp
    assert type(vn.from_protobuf(vn.to_protobuf(back))) is vn.GreaterThanOp
