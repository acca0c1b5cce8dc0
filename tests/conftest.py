"""Hypothesis draws the same examples on every run and keeps no database of failures: a clone's
test command gives the same answer each time it runs. `--hypothesis-profile=explore` draws new
examples, for a search beyond them."""

from hypothesis import settings

settings.register_profile("deterministic", database=None, derandomize=True)
settings.register_profile("explore", database=None)
settings.load_profile("deterministic")
