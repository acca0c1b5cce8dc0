"""A knapsack model with a conflict constraint, written with varnova end to end."""

import varnova as vn

# Instance data: item weights and values, the capacity, and pairs of items that conflict.
w = vn.Placeholder("w", ndim=1, description="weight of each item")
v = vn.Placeholder("v", ndim=1, description="value of each item")
W = vn.Placeholder("W", description="capacity of the knapsack")
C = vn.Placeholder("C", ndim=2, description="1 where two items conflict")
N = w.len_at(0, latex="N", description="number of items")

# Which items are packed.
x = vn.BinaryVar("x", shape=(N,), description="1 when the item is packed")
i = vn.Element("i", belong_to=(0, N))
j = vn.Element("j", belong_to=(0, N))

problem = vn.Problem("knapsack", sense=vn.ProblemSense.MAXIMIZE)
problem += vn.sum(i, v[i] * x[i])
problem += vn.Constraint("capacity", vn.sum(i, w[i] * x[i]) <= W)
# Conflicting items are never packed together: one constraint for each pair i < j that conflicts.
problem += vn.Constraint("conflict", x[i] + x[j] <= 1,
                         forall=[i, (j, (j > i) & (C[i, j] == 1))])
# Every slice sums like an explicit reduction over a dummy index: about half the items, softly.
problem += vn.CustomPenaltyTerm("balance", (x[:].sum() - N / 2) ** 2)

print(f"problem {problem.name!r}, {problem.sense}")
print("  objective:", problem.objective)
for name, constraint in problem.constraints.items():
    print(f"  {name}:", constraint)
for name, term in problem.custom_penalty_terms.items():
    print(f"  {name}:", term.expression)
print()
print("repr of x[i]:", repr(x[i]))

# The bytes a solving service receives, and the same problem read back from them.
data = vn.to_protobuf(problem)
print(f"exchange format: {len(data)} bytes, read back the same: "
      f"{vn.is_same(vn.from_protobuf(data), problem)}")

# ---------------------------------------------------------------------------------------------
# A solver's answer: the JSON of a SampleSet, as a solving service returns it for a knapsack of
# four items (x[i] = 1 when item i is packed) under its capacity alone. Keep the feasible
# samples, then the best of them: the knapsack maximises, so the highest objective.
import pathlib

result = vn.SampleSet.from_json((pathlib.Path(__file__).parent / "result.json").read_text())
feasible = result.feasible().to_pandas()
best = feasible[feasible["objective"] == feasible["objective"].max()]
print(f"samples: {len(result)}, feasible: {len(feasible)}, best: {len(best)}")
print(feasible[["solution[x]", "num_occurrences", "objective",
                "constraint_violation[capacity]"]].to_string())
print(best.to_string())
