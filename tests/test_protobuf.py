"""to_protobuf and from_protobuf against Google's Protocol Buffers runtime: it reads our bytes field
for field, and we read what it builds, including the forms our writer never uses."""

import pytest

import varnova as vn
from protobuf_peer import UUID, messages, parse, same, without_ids

pb = messages()


def header(**body):
    """A Header of version 1 around one body member, built by the peer."""
    return pb.Header(version=1, **body)


def expr_of(*nodes, root=None):
    return pb.Expr(root_id=len(nodes) - 1 if root is None else root, expr_nodes=list(nodes))


def node(**member):
    return pb.ExprNode(**member)


def placeholder(name, ndim=0):
    return node(placeholder=pb.Placeholder(name=name, ndim=ndim))


def integer(value):
    return node(number_lit=pb.NumberLit(type=2, value=value % 2**64))


def decision_var(name, kind=1, shape=()):
    bounds = {} if kind == 1 else {"lower_bound": pb.Bound(type=1, bound_id=0),
                                   "upper_bound": pb.Bound(type=1, bound_id=1)}
    return node(decision_var=pb.DecisionVar(type=kind, name=name, shape_ids=list(shape), **bounds))


def decode_expr(*nodes, root=None):
    return vn.from_protobuf(header(expr=expr_of(*nodes, root=root)).SerializeToString())


def decode_objective(*nodes):
    """The nodes as a problem's objective, which is read as arithmetic only (an Expr body falls
    back to a condition and reports the condition reader's error)."""
    data = header(problem=pb.Problem(sense=1, objective_function=expr_of(*nodes)))
    return vn.from_protobuf(data.SerializeToString()).objective


n = vn.Placeholder("n")
a = vn.Placeholder("a", ndim=1)
x = vn.BinaryVar("x", shape=[n])
y = vn.IntegerVar("y", lower_bound=0, upper_bound=n)
i = vn.Element("i", belong_to=n)
j = vn.Element("j", belong_to=n)


def sample_problem():
    p = vn.Problem("p", sense=vn.ProblemSense.MAXIMIZE)
    p += vn.sum(i, a[i] * x[i]) + y
    p += vn.Constraint("pick", vn.sum(i, x[i]) >= 1)
    p += vn.Constraint("pair", x[i] + x[j] <= 1, forall=[i, (j, j > i)])
    p += vn.CustomPenaltyTerm("few", vn.sum(i, x[i]) ** 2)
    return p


SAMPLES = {
    "number": 3,
    "float": -0.0,
    "placeholder": n,
    "element over an array": vn.Element("e", belong_to=a) + 1,
    "bounded variable": y,
    "array length": a.len_at(0),
    "functions": vn.abs(n) + vn.ceil(n) * vn.floor(n) - vn.ln(n) + vn.log2(n) / vn.log10(n),
    "power and modulo": (n % 3) ** n,
    "extrema": vn.min(n, 2) + vn.max(a[0], n),
    "reductions": vn.prod((i, (i > 1) & (i != n) | (i < 2) ^ (i >= 0)), a[i] + i),
    "comparison": x[0] == 1,
    "logical": (n <= 1) | (n > 2),
    "constraint": vn.Constraint("c", x[i] <= a[i], forall=[(i, i <= 3)]),
    "penalty term": vn.CustomPenaltyTerm("t", y * y),
}


@pytest.mark.parametrize("obj", SAMPLES.values(), ids=SAMPLES.keys())
def test_the_peer_reads_our_bytes_field_for_field(obj):
    data = vn.to_protobuf(obj)
    # The peer writes fields in ascending order, packed, and leaves out zeros: re-encoding what
    # it read gives our bytes back exactly when ours follow the same rules.
    assert parse(data).SerializeToString() == data
    back = vn.from_protobuf(data)
    if isinstance(obj, (vn.Constraint, vn.CustomPenaltyTerm)):
        assert same(back.expression, obj.expression) and back.name == obj.name
    elif isinstance(obj, (int, float)):
        assert back.value == obj
    else:
        assert same(back, obj)


def test_a_problem_reads_back_with_its_map_entries():
    p = sample_problem()
    data = vn.to_protobuf(p)
    message = parse(data)
    assert message.WhichOneof("body") == "problem"
    assert sorted(message.problem.constraints) == ["pair", "pick"]
    assert message.problem.constraints["pair"].name == "pair"
    assert list(message.problem.custom_penalty_terms) == ["few"]
    assert message.problem.sense == 2
    back = vn.from_protobuf(data)
    assert (back.name, back.sense) == ("p", vn.ProblemSense.MAXIMIZE)
    assert same(back.objective, p.objective)
    for name, c in p.constraints.items():
        assert same(back.constraints[name].expression, c.expression)
        assert repr(back.constraints[name].forall) == repr(c.forall)
    assert same(back.custom_penalty_terms["few"].expression, p.custom_penalty_terms["few"].expression)
    # The map entries and the ids are all that two writes of one problem may differ in.
    again = parse(vn.to_protobuf(p))
    assert without_ids(again) == without_ids(message)
    assert len(vn.to_protobuf(p)) == len(data)


def test_ids_are_fresh_version_4_uuids():
    m = parse(vn.to_protobuf(vn.Constraint("c", x[0] <= 1)))
    ids = [m.id, m.constraint.id, m.constraint.left.id, m.constraint.right.id]
    assert all(UUID.match(text) for text in ids)
    assert len(set(ids)) == 4


def test_the_writer_edge_cases():
    three = parse(vn.to_protobuf(3)).expr
    assert list(three.expr_nodes) == [integer(3)] and three.root_id == 0
    zero = vn.to_protobuf(0)
    assert zero.endswith(b"\x1a\x04\x0a\x02\x08\x02")  # expr_nodes { number_lit { type: 2 } }
    minus_zero = parse(vn.to_protobuf(-0.0)).expr.expr_nodes[0].number_lit
    assert (minus_zero.type, minus_zero.value) == (1, 2**63)
    assert parse(vn.to_protobuf(-1)).expr.expr_nodes[0].number_lit.value == 2**64 - 1
    # A constraint without forall still carries its (empty) forall list.
    c = parse(vn.to_protobuf(vn.Constraint("c", x[0] <= 1))).constraint
    assert c.HasField("forall_list") and not c.forall_list.indices
    # A binary variable never carries bounds; a bounded one always both.
    kinds = {n.decision_var.name: n.decision_var for n in parse(vn.to_protobuf(x[0] + y)).expr.expr_nodes
             if n.WhichOneof("kind") == "decision_var"}
    assert not kinds["x"].HasField("lower_bound") and not kinds["x"].HasField("upper_bound")
    assert kinds["y"].HasField("lower_bound") and kinds["y"].HasField("upper_bound")


def test_equal_subtrees_are_stored_once_and_children_come_first():
    p = vn.Placeholder("p")
    table = parse(vn.to_protobuf(p * vn.abs(p) + vn.abs(p))).expr
    assert table.expr_nodes[0] == placeholder("p")
    assert [n.WhichOneof("kind") for n in table.expr_nodes].count("unary_op") == 1
    assert table.root_id == len(table.expr_nodes) - 1
    for position, item in enumerate(table.expr_nodes):
        member = getattr(item, item.WhichOneof("kind"))
        for field, value in member.ListFields():
            if field.name.endswith("_id"):
                assert value < position
            if field.name.endswith("_ids"):
                assert all(v < position for v in value)


def test_the_condition_id_has_presence():
    m = parse(vn.to_protobuf(vn.Constraint("c", x[i] + x[j] <= 1, forall=[i, (j, j > i)])))
    plain, conditioned = m.constraint.forall_list.indices
    assert not plain.HasField("condition_id") and conditioned.HasField("condition_id")
    # Written at 0, the id still counts: the node there is read as the condition.
    nodes = [placeholder("a", 1), node(element=pb.Element(name="i", bound=pb.Bound(bound_id=0)))]
    body = {"name": "t", "term": expr_of(decision_var("x"))}
    without = pb.ForallList(indices=[pb.Index(element_id=1)], expr_nodes=nodes)
    at_zero = pb.ForallList(indices=[pb.Index(element_id=1, condition_id=0)], expr_nodes=nodes)
    with pytest.raises(vn.ModelingError, match="forall"):  # the element is not in the term
        vn.from_protobuf(header(custom_penalty_term=pb.CustomPenaltyTerm(
            forall_list=without, **body)).SerializeToString())
    with pytest.raises(vn.ProtobufDeserializationError, match=f"^{NOT_BINARY}$"):
        vn.from_protobuf(header(custom_penalty_term=pb.CustomPenaltyTerm(
            forall_list=at_zero, **body)).SerializeToString())


def test_sums_and_products_with_a_latex_term_are_written_renormalized():
    p = vn.Placeholder("p")
    q = vn.Placeholder("q", latex="Q")
    s = p + 1
    s.set_latex("S")
    nested = s + q  # the LaTeX-bearing sum stays a term of its own in memory
    assert len(nested.terms) == 2
    table = parse(vn.to_protobuf(nested)).expr
    assert list(table.expr_nodes[table.root_id].commutative_op.term_ids) == [0, 1, 2]
    assert same(vn.from_protobuf(vn.to_protobuf(nested)), vn.Placeholder("p") + vn.Placeholder("q") + 1)
    m = p * 2
    m.set_latex("M")
    product = vn.from_protobuf(vn.to_protobuf(m * q))
    assert type(product) is vn.MulOp and len(product.terms) == 3


def test_latex_and_descriptions_are_not_carried():
    p = vn.Placeholder("p", latex="P", description="the p")
    assert repr(vn.from_protobuf(vn.to_protobuf(p))) == "Placeholder(name='p', ndim=0)"
    assert parse(vn.to_protobuf(p)).expr.expr_nodes == [placeholder("p")]


def test_forms_the_writer_never_uses_read_the_same():
    body = expr_of(placeholder("p"), placeholder("q"),
                   node(commutative_op=pb.CommutativeOp(kind=1, term_ids=[0, 1])))
    packed = header(expr=body).SerializeToString()
    want = vn.from_protobuf(packed)
    # term_ids as separate varints (field 2, wire type 0) instead of one packed field.
    ops = b"\x08\x01\x10\x00\x10\x01"
    unpacked_node = b"\x3a" + bytes([len(ops)]) + ops
    nodes = b"".join(b"\x1a" + bytes([len(n)]) + n for n in (
        placeholder("p").SerializeToString(), placeholder("q").SerializeToString(), unpacked_node))
    expr = b"\x10\x02" + nodes
    unpacked = b"\x10\x01" + b"\x32" + bytes([len(expr)]) + expr
    assert same(vn.from_protobuf(unpacked), want)
    # Fields in descending order, and unknown fields of every wire type, skipped.
    unknown = b"\xf8\x01\x05" + b"\xf9\x01" + bytes(8) + b"\xfa\x01\x01z" + b"\xfd\x01" + bytes(4) + \
        b"\xfb\x01\x08\x01\xfc\x01"
    reordered = b"\x32" + bytes([len(expr + unknown)]) + expr + unknown + b"\x10\x01" + unknown
    assert same(vn.from_protobuf(reordered), want)
    # A message field met twice merges; a oneof member replaced by another starts afresh.
    twice = packed + header(expr=pb.Expr(root_id=2)).SerializeToString()
    assert same(vn.from_protobuf(twice), want)
    replaced = header(constraint=pb.Constraint(name="c")).SerializeToString() + packed
    assert same(vn.from_protobuf(replaced), want)


def test_google_built_models_decode():
    # An element whose bound type (1, a placeholder) disagrees with its node (an element): the
    # node decides.
    inner = node(element=pb.Element(name="f", bound=pb.Bound(type=1, bound_id=0)))
    got = decode_expr(placeholder("a", 2), inner, node(element=pb.Element(
        name="e", bound=pb.Bound(type=1, bound_id=1))))
    assert type(got) is vn.Element and type(got.belong_to) is vn.Element
    # Sums rebuild with their numbers combined; minimum and maximum keep their terms.
    terms = [placeholder("x"), integer(2), integer(3)]
    add = decode_expr(*terms, node(commutative_op=pb.CommutativeOp(kind=1, term_ids=[0, 1, 2])))
    assert repr(add) == repr(vn.Placeholder("x") + 5)
    least = decode_expr(*terms, node(commutative_op=pb.CommutativeOp(kind=3, term_ids=[0, 1, 2])))
    assert len(least.terms) == 3
    # An Expr whose root is a comparison gives the condition.
    assert type(decode_expr(placeholder("x"), integer(1),
                            node(binary_op=pb.BinaryOp(kind=5, left_id=0, right_id=1)))) is vn.LessThanOp


FAILED = "failed to decode the input buffer because it "
MALFORMED = FAILED + "did not contain a valid Protobuf message."
NO_KIND = FAILED + "did not contain valid Protobuf message"
NOT_BINARY = FAILED + "did not contain valid BinaryOp Protobuf message"


def raw(data):
    return lambda: data


def with_version(version):
    return lambda: pb.Header(version=version).SerializeToString()


def expr_case(*nodes, root=None):
    return lambda: header(expr=expr_of(*nodes, root=root)).SerializeToString()


BYTE_FAILURES = {
    "truncated varint": b"\x10",
    "varint of 11 bytes": b"\x10" + b"\xff" * 10 + b"\x01",
    "field number 0": b"\x00\x01",
    "wire type 6": b"\x16",
    "wire type 7": b"\x17",
    "wire type mismatch": b"\x12\x00",
    "length past the end": b"\x32\x05\x10",
    "invalid UTF-8": b"\x0a\x02\xc3\x28\x10\x01",
    "overlong UTF-8": b"\x0a\x02\xc0\xaf\x10\x01",
    "unbalanced group": b"\xfc\x01",
    "groups nested 101 deep": b"\xfb\x01" * 101 + b"\xfc\x01" * 101,
    "packed ids cut short": b"\x32\x0a\x1a\x08\x3a\x06\x08\x01\x12\x02\x00\x80",
}


@pytest.mark.parametrize("data", BYTE_FAILURES.values(), ids=BYTE_FAILURES.keys())
def test_invalid_encodings_are_refused_with_one_message(data):
    with pytest.raises(vn.ProtobufDeserializationError) as caught:
        vn.from_protobuf(data)
    assert str(caught.value) == MALFORMED
    if data != BYTE_FAILURES["wire type mismatch"]:  # the peer keeps that as an unknown field
        with pytest.raises(Exception):
            parse(data)


def test_groups_nested_100_deep_are_skipped():
    data = b"\xfb\x01" * 100 + b"\xfc\x01" * 100 + vn.to_protobuf(3)
    assert vn.from_protobuf(data).value == 3


DECODE_ERRORS = [
    # (case, message)
    (raw(b""), "the input schema has an unsupported version: 0. The minimum supported version is 1."
               " Please update the varnova to generate the model."),
    (with_version(2), "the input schema has an unsupported version: 2. The maximum supported "
                      "version is 1. Please update the varnova to receive the model"),
    (with_version(1), FAILED + "did not contain a Problem message."),
    (lambda: header(problem=pb.Problem(sense=3)).SerializeToString(),
     FAILED + "did not contain a Protobuf message according to a problem sense."),
    (lambda: header(problem=pb.Problem(sense=1)).SerializeToString(),
     FAILED + "did not contain a Protobuf message according to an objective function."),
    (lambda: header(constraint=pb.Constraint(sense=0)).SerializeToString(),
     FAILED + "did not contain a Protobuf message according to a constraint equality."),
    (expr_case(placeholder("p"), root=1), FAILED + "contained the invalid ID of an expression node."),
    (expr_case(root=0), FAILED + "contained the invalid ID of an expression node."),
    (expr_case(node()), NO_KIND),
    (expr_case(node(number_lit=pb.NumberLit(type=0))), NOT_BINARY),
    (expr_case(node(binary_op=pb.BinaryOp(kind=9))),
     FAILED + "contained an invalid op in a conditional expr (BinaryOp that is not a logical "
              "operator"),
    (expr_case(node(commutative_op=pb.CommutativeOp(kind=1, term_ids=[5]))),
     FAILED + "contained an invalid op in a conditional expr (Commutative Op that is not a "
              "logical operator"),
    (expr_case(node(commutative_op=pb.CommutativeOp(kind=5, term_ids=[5]))),
     "the Expression message contained an invalid operand id"),
    (expr_case(placeholder("p"), node(commutative_op=pb.CommutativeOp(kind=8, term_ids=[0]))),
     FAILED + "contained an invalid op in a conditional expr (Commutative Op that is not a "
              "logical operator"),
]


ARITHMETIC_ERRORS = {
    "number type": (node(number_lit=pb.NumberLit(type=3)),
                    FAILED + "did not contain a Protobuf message according to the data type of a "
                             "number literal."),
    "element without set": (node(element=pb.Element(name="e")), NO_KIND),
    "range start": (node(element=pb.Element(name="e", range=pb.Range(start_id=7))),
                    "the Expression message does not contain the id of the start of the range"),
    "bound id": (node(element=pb.Element(name="e", bound=pb.Bound(bound_id=7))),
                 "the Expression message does not contain the id of the start of the range"),
    "shape id": (node(decision_var=pb.DecisionVar(type=1, shape_ids=[7])),
                 "Decision var messsage had an invalid shape element id"),
    "lower bound": (node(decision_var=pb.DecisionVar(type=2)),
                    "the DecisionVar message does not contain the lower bound"),
    "bound type": (node(decision_var=pb.DecisionVar(type=2, lower_bound=pb.Bound(type=4))),
                   FAILED + "did not contain a Protobuf message according to the type of a "
                            "decision variable bound."),
    "variable type": (node(decision_var=pb.DecisionVar(type=9, lower_bound=pb.Bound(type=1, bound_id=7))),
                      "the DecisionVarBound message does not contain the id of the bound"),
    "array id": (node(array_length=pb.ArrayLength(array_id=7)),
                 "the Expression message does not contain the id of the array"),
    "subscript variable": (node(subscript=pb.Subscript(variable_id=7)),
                           "Subscript message did not have a valid var id"),
    "operand": (node(unary_op=pb.UnaryOp(kind=1, operand_id=7)),
                "the Expression does not contain the id of the operand"),
    "binary kind first": (node(binary_op=pb.BinaryOp(kind=3, left_id=7)), NOT_BINARY),
    "left side": (node(binary_op=pb.BinaryOp(kind=1, left_id=7)),
                  "the Expression message does not contain the id of the left hand side"),
    "term id": (node(commutative_op=pb.CommutativeOp(kind=1, term_ids=[7])),
                 "the Expression message contained an invalid operand id"),
    "reduction index": (node(reduction_op=pb.ReductionOp(kind=1)),
                        "the Expression message does not contain the id of the index"),
    "reduction index id": (node(reduction_op=pb.ReductionOp(kind=1, index=pb.Index(element_id=7))),
                           "the Expression message does not contain the id of the index"),
}


@pytest.mark.parametrize("case, message", DECODE_ERRORS)
def test_decoding_errors_in_their_order(case, message):
    with pytest.raises(vn.ProtobufDeserializationError) as caught:
        vn.from_protobuf(case())
    assert str(caught.value) == message


@pytest.mark.parametrize("bad, message", ARITHMETIC_ERRORS.values(), ids=ARITHMETIC_ERRORS.keys())
def test_each_node_check_has_its_own_message(bad, message):
    with pytest.raises(vn.ProtobufDeserializationError) as caught:
        decode_objective(bad)
    assert str(caught.value) == message


def test_the_first_error_in_order_wins_across_a_shared_node():
    # Both terms are node 0; the bad shape id is reported once, before the later bad term.
    bad = node(decision_var=pb.DecisionVar(type=1, shape_ids=[9]))
    data = header(problem=pb.Problem(sense=1, objective_function=expr_of(
        bad, node(commutative_op=pb.CommutativeOp(kind=1, term_ids=[0, 0, 8]))))).SerializeToString()
    with pytest.raises(vn.ProtobufDeserializationError,
                       match="^Decision var messsage had an invalid shape element id$"):
        vn.from_protobuf(data)


def test_errors_of_the_models_own_constructors_keep_their_types():
    with pytest.raises(ValueError, match="larger than"):  # a reversed range
        decode_objective(integer(3), integer(1),
                         node(element=pb.Element(name="e", range=pb.Range(start_id=0, end_id=1))))
    with pytest.raises(vn.ModelingError, match="axis 1 is out of bounds"):
        decode_objective(placeholder("a", 1), node(array_length=pb.ArrayLength(array_id=0, axis=1)))
    with pytest.raises(vn.ModelingError, match="does not contain a decision variable"):
        vn.from_protobuf(header(constraint=pb.Constraint(
            name="c", sense=2, left=expr_of(placeholder("n")), right=expr_of(integer(1)))
        ).SerializeToString())
    with pytest.raises(vn.ModelingError, match="forall has duplicated indices"):
        element = node(element=pb.Element(name="i", range=pb.Range(start_id=0, end_id=1)))
        forall = pb.ForallList(indices=[pb.Index(element_id=2), pb.Index(element_id=2)],
                               expr_nodes=[integer(0), integer(3), element])
        vn.from_protobuf(header(custom_penalty_term=pb.CustomPenaltyTerm(
            name="t", term=expr_of(decision_var("x")), forall_list=forall)).SerializeToString())
    # A decision-variable bound subscripting no placeholder.
    with pytest.raises(vn.ModelingError, match="not used as the bound"):
        decode_objective(placeholder("n"), placeholder("b", 3), integer(0),
                         node(element=pb.Element(name="k", bound=pb.Bound(bound_id=1))),
                         node(subscript=pb.Subscript(variable_id=3, subscript_ids=[2])),
                         node(decision_var=pb.DecisionVar(type=3, name="v", shape_ids=[0],
                                                          lower_bound=pb.Bound(type=3, bound_id=4),
                                                          upper_bound=pb.Bound(type=1, bound_id=2))))


def test_from_protobuf_takes_bytes_only():
    with pytest.raises(TypeError, match="^argument 'buf': 'bytearray' object cannot be converted"):
        vn.from_protobuf(bytearray(vn.to_protobuf(3)))


def test_to_protobuf_refuses_what_is_none_of_the_five_kinds():
    for obj in ("x", a, vn.Problem):
        with pytest.raises(TypeError, match="^argument 'obj': .*Problem, Constraint, CustomPenaltyTerm,"
                                            " Expression or ConditionalExpr"):
            vn.to_protobuf(obj)
