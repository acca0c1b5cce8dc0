"""Every node kind and sub-kind, read from the core's own lists: its class, str and repr.

A kind or sub-kind added to the lists fails here until it has a row below, so its texts are
tested the day it is added."""

import pathlib
import re

import pytest

import varnova as vn

EXPRESSION = pathlib.Path(__file__).resolve().parent.parent / "src" / "model" / "expression"


def listed_classes():
    """The class of every kind without sub-kinds, and of every row of the sub-kind families."""
    lists = re.findall(r"#define VN_FOR_EACH_(?:EXPRESSION|CONDITION)_KIND\(X\)(.*?)\n\n",
                       (EXPRESSION / "node_kinds.hpp").read_text(), re.S)
    kinds = re.findall(r"X\((\w+)\)", "".join(lists))
    rows = re.findall(r"^\s+(\w+)Row\{\s*\w+::\w+,\s*\"(\w+)\"",
                      (EXPRESSION / "sub_kinds.hpp").read_text(), re.M)
    families = {"DecisionVar" if family == "DecisionVar" else family + "Op" for family, _ in rows}
    assert families and kinds
    return {kind for kind in kinds if kind not in families} | {name for _, name in rows}


p = vn.Placeholder("p")
a = vn.Placeholder("a", ndim=1)
i = vn.Element("i", belong_to=3)
x = vn.BinaryVar("x")

P = "Placeholder(name='p', ndim=0)"
I = "Element(name='i', belong_to=(NumberLit(value=0), NumberLit(value=3)))"
X = "BinaryVar(name='x', shape=[])"

# class name: (object, str, repr)
SAMPLES = {
    "NumberLit": (vn.NumberLit(2), "2", "NumberLit(value=2)"),
    "Placeholder": (p, "p", P),
    "Element": (i, "i", I),
    "Subscript": (a[i], "a[i]", f"Placeholder(name='a', ndim=1)[{I}]"),
    "ArrayLength": (a.len_at(0), "len(a, 0)",
                    "ArrayLength(array=Placeholder(name='a', ndim=1), axis=0)"),
    "BinaryVar": (x, "x", X),
    "IntegerVar": (vn.IntegerVar("v", lower_bound=0, upper_bound=5), "v",
                   "IntegerVar(name='v', shape=[], lower_bound=NumberLit(value=0), "
                   "upper_bound=NumberLit(value=5))"),
    "ContinuousVar": (vn.ContinuousVar("v", lower_bound=0, upper_bound=p), "v",
                      f"ContinuousVar(name='v', shape=[], lower_bound=NumberLit(value=0), "
                      f"upper_bound={P})"),
    "SemiIntegerVar": (vn.SemiIntegerVar("v", lower_bound=1, upper_bound=5), "v",
                       "SemiIntegerVar(name='v', shape=[], lower_bound=NumberLit(value=1), "
                       "upper_bound=NumberLit(value=5))"),
    "SemiContinuousVar": (vn.SemiContinuousVar("v", lower_bound=1, upper_bound=5), "v",
                          "SemiContinuousVar(name='v', shape=[], lower_bound=NumberLit(value=1), "
                          "upper_bound=NumberLit(value=5))"),
    "AbsOp": (vn.abs(p), "|p|", f"abs({P})"),
    "CeilOp": (vn.ceil(p), "ceil(p)", f"ceil({P})"),
    "FloorOp": (vn.floor(p), "floor(p)", f"floor({P})"),
    "LnOp": (vn.ln(p), "ln(p)", f"ln({P})"),
    "Log10Op": (vn.log10(p), "log10(p)", f"log10({P})"),
    "Log2Op": (vn.log2(p), "log2(p)", f"log2({P})"),
    "PowOp": (x ** 2, "x ** 2", f"{X} ** NumberLit(value=2)"),
    "ModOp": (p % 3, "p % 3", f"{P} % NumberLit(value=3)"),
    "AddOp": (x - 2, "x - 2", f"{X} + NumberLit(value=-2)"),
    "MulOp": (-2 * x, "-2 * x", f"NumberLit(value=-2) * {X}"),
    "MinOp": (vn.min(p, 1), "min(p, 1)", f"min({P}, NumberLit(value=1))"),
    "MaxOp": (vn.max(p, 1), "max(p, 1)", f"max({P}, NumberLit(value=1))"),
    "SumOp": (vn.sum(i, x), "sum(i in [0..3), x)", f"sum({I}, {X})"),
    "ProdOp": (vn.prod((i, i != 0), p), "prod(i in [0..3) s.t. i != 0, p)",
               f"prod({I}, {I} != NumberLit(value=0), {P})"),
    "EqualOp": (x == p, "x == p", f"{X} == {P}"),
    "NotEqualOp": (x != p, "x != p", f"{X} != {P}"),
    "LessThanOp": (x < p, "x < p", f"{X} < {P}"),
    "LessThanEqualOp": (x <= p, "x <= p", f"{X} <= {P}"),
    "GreaterThanOp": (x > p, "x > p", f"{X} > {P}"),
    "GreaterThanEqualOp": (x >= p, "x >= p", f"{X} >= {P}"),
    "AndOp": ((x == 1) & (p < 2), "x == 1 and p < 2",
              f"{X} == NumberLit(value=1) & {P} < NumberLit(value=2)"),
    "OrOp": ((x == 1) | (p < 2), "x == 1 or p < 2",
             f"{X} == NumberLit(value=1) | {P} < NumberLit(value=2)"),
    "XorOp": ((x == 1) ^ (p < 2), "x == 1 xor p < 2",
              f"{X} == NumberLit(value=1) ^ {P} < NumberLit(value=2)"),
}


def test_every_listed_kind_has_a_sample():
    assert set(SAMPLES) == listed_classes()


@pytest.mark.parametrize("name", SAMPLES)
def test_class_and_texts_of_each_kind(name):
    sample, text, representation = SAMPLES[name]
    assert type(sample) is getattr(vn, name)
    assert (str(sample), repr(sample)) == (text, representation)
