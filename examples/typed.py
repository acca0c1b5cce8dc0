"""An assignment model written against the module's type stub; `mypy --strict` checks it."""

import pathlib

import varnova as vn


def assignment() -> vn.Problem:
    """Each task goes to exactly one worker; each worker takes at most its capacity."""
    cost = vn.Placeholder("c", ndim=2, description="cost of worker w doing task t")
    capacity = vn.Placeholder("u", ndim=1, description="tasks worker w can take")
    workers = cost.len_at(0, latex="W")
    tasks = cost.len_at(1, latex="T")
    x = vn.BinaryVar("x", shape=(workers, tasks), description="1 when worker w does task t")
    w = vn.Element("w", belong_to=workers)
    t = vn.Element("t", belong_to=(0, tasks))

    problem = vn.Problem("assignment")
    problem += vn.sum([w, t], cost[w, t] * x[w, t])
    problem += vn.Constraint("one_worker", vn.sum(w, x[w, t]) == 1, forall=[t])
    problem += vn.Constraint("capacity", vn.sum(t, x[w, t]) <= capacity[w], forall=[w])
    return problem


def degrees(problem: vn.Problem) -> dict[str, bool]:
    """Which parts of the model are linear in the decision variables."""
    linear = {"objective": vn.is_linear(problem.objective)}
    for name, constraint in problem.constraints.items():
        linear[name] = vn.is_linear(constraint.left - constraint.right)
    return linear


def best_objective(path: pathlib.Path) -> float:
    """The lowest objective among the feasible samples of a stored result."""
    result = vn.SampleSet.from_json(path.read_text())
    return float(result.feasible().lowest().evaluation.objective.min())


if __name__ == "__main__":
    problem = assignment()
    print(problem.objective)
    print(degrees(problem))
    print(best_objective(pathlib.Path(__file__).parent / "result.json"))
