"""The durations of the spans that a solving service records in a sample set's metadata.

Span records: {"start_time": ..., "end_time": ..., "context": {"span_id": ...}, "parent_id": ...},
timestamps as "%Y-%m-%dT%H:%M:%S.%fZ". Each top-level key's span becomes a tree of its
descendants: a span without children reports its duration in seconds, one with children
reports them instead. Children are taken out of the pool as they are placed, so that a cycle of
parent ids cannot make the walk endless.
"""

import datetime as dt

_FORMAT = "%Y-%m-%dT%H:%M:%S.%fZ"


def timedelta(start, end):
    s = dt.datetime.strptime(start, _FORMAT)
    e = dt.datetime.strptime(end, _FORMAT)
    return (e - s).total_seconds()


def get_timedelta_by_span(metadata):
    spans = {}
    for name, value in metadata.items():
        if isinstance(value, dict):
            if "start_time" in value:
                spans[name] = {
                    "time": timedelta(value["start_time"], value["end_time"]),
                    "span_id": value["context"]["span_id"],
                    "parent_id": value["parent_id"],
                }
            else:
                spans[name] = get_timedelta_by_span(value)
    return spans


def _attach_children(level, spans):
    for node in level.values():
        names = [name for name, span in spans.items()
                 if span.get("parent_id", "") == node["id"]]
        children = {}
        for name in names:
            span = spans.pop(name)
            children[name] = {"id": span["span_id"], "time": span["time"]}
        if children:
            del node["id"]
            del node["time"]
            _attach_children(children, spans)
            node.update(children)
        else:
            del node["id"]


def aggregate(spans, key):
    root = spans.pop(key, None)
    if root is None:
        return {}
    tree = {key: {"id": root["span_id"], "time": root["time"]}}
    _attach_children(tree, spans)
    return tree


def reformat(tree):
    for name, value in tree.items():
        if isinstance(value, dict):
            if "time" in value:
                tree[name] = value["time"]
            else:
                reformat(value)
    return tree


def get_backend_calculation_time(metadata):
    result = {}
    for key in metadata:
        if not isinstance(key, str):
            raise TypeError("the keys of metadata must be str, not " + type(key).__qualname__)
        result.update(reformat(aggregate(get_timedelta_by_span(metadata), key)))
    return result
