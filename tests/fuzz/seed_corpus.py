"""Writes the fuzzer's seed corpus: the bytes of the exchange-format tests (every sample object
and every malformed buffer they check) and of models drawn from the tests' model generator.

    PYTHONPATH=<build dir>:tests python tests/fuzz/seed_corpus.py <directory> [count]
"""

import hashlib
import pathlib
import sys
import warnings

from hypothesis import HealthCheck, given, settings

import varnova as vn


def main(directory, count=300):
    out = pathlib.Path(directory)
    out.mkdir(parents=True, exist_ok=True)

    def keep(data):
        (out / hashlib.sha1(data).hexdigest()).write_bytes(data)

    import test_protobuf
    for obj in test_protobuf.SAMPLES.values():
        keep(vn.to_protobuf(obj))
    keep(vn.to_protobuf(test_protobuf.sample_problem()))
    for data in test_protobuf.BYTE_FAILURES.values():
        keep(data)

    from models import objects

    @settings(max_examples=count, database=None, deadline=None,
              suppress_health_check=list(HealthCheck))
    @given(objects())
    def write(obj):
        keep(vn.to_protobuf(obj))

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        write()
    print(len(list(out.iterdir())), "seeds in", out)


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:]))
