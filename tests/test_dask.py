"""Batches beyond one machine: the data sets of one problem solved by the workers of a Dask
cluster, each in a process of its own, and the sample sets gathered back. The problem, the
method that solves it and the results cross between processes as pickles."""

import itertools

import pytest

from textbook import knapsack

distributed = pytest.importorskip("dask.distributed")
pytest.importorskip("highspy")


def best_packing(data):
    """The knapsack's optimum by trying every subset of items."""
    items = range(len(data["v"]))
    return max(sum(data["v"][i] for i in chosen)
               for k in range(len(data["v"]) + 1) for chosen in itertools.combinations(items, k)
               if sum(data["w"][i] for i in chosen) <= data["W"])


def test_a_batch_of_data_sets_is_solved_on_a_dask_cluster():
    problem, data, _ = knapsack()
    batch = [dict(data, W=capacity) for capacity in (4, 7, 10, 18)]
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        # pure=False: each pickle of a problem carries a fresh id, so Dask cannot name a task
        # by hashing its arguments.
        results = client.gather(client.map(problem.solve, batch, solver="highs", pure=False))
    assert [result.best().evaluation.objective.tolist() for result in results] == \
        [[best_packing(data)] for data in batch]
    assert all(result.metadata["status"] == "optimal" and result.metadata["sense"] == "maximize"
               for result in results)
