"""Helpers for writing haul scene and prefab files.

The asset generators in this folder write the JSON files under assets/.
Run `python3 tools/assets/make_assets.py` after changing them; the written
files are committed, so the game never needs Python.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def obj(id_, components=(), children=(), **kw):
    o = {"id": id_}
    for key in ("name", "tag", "layer", "active", "position", "rotation", "scale", "parent", "prefab", "overrides"):
        if key in kw and kw[key] is not None:
            o[key] = kw[key]
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def rect(id_, x, y, w, h, components=(), children=(), **kw):
    """An interface element centred at (x, y) in reference pixels (relative to its parent)."""
    return obj(id_, [comp("RectNode", width=w, height=h)] + list(components), children, position=[x, y, 0], **kw)


def image(id_, x, y, w, h, color, children=(), extra=(), round_=False, raycast=True, **kw):
    fields = {"color": color}
    if round_:
        fields["round"] = True
    if not raycast:
        fields["raycastTarget"] = False
    return rect(id_, x, y, w, h, [comp("Image", **fields)] + list(extra), children, **kw)


def label(id_, x, y, w, h, text, size=48, color="#ffffff", align=0, extra=(), **kw):
    return rect(id_, x, y, w, h, [comp("Text", text=text, fontSize=size, color=color, align=align)] + list(extra), **kw)


def button(id_, x, y, w, h, color, text, on_click, size=44, text_color="#ffffff", children=(), **kw):
    kids = [label(id_ + "Label", 0, 0, w, h, text, size=size, color=text_color)] + list(children)
    return rect(id_, x, y, w, h, [comp("Image", color=color), comp("Button", onClick=on_click)], kids, **kw)


def click(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def mesh(kind, color, size=None, centre=None):
    f = {"mesh": kind, "color": color}
    if size is not None:
        f["size"] = size
    if centre is not None:
        f["centre"] = centre
    return comp("MeshRenderer", **f)


def _short(value):
    """Arrays of plain values (vectors, colours, id lists) stay on one line when short."""
    return isinstance(value, list) and all(not isinstance(v, (list, dict)) for v in value) and \
        len(json.dumps(value)) <= 72


def _dumps(value, indent=0):
    if isinstance(value, dict):
        if not value:
            return "{}"
        pad = " " * (indent + 1)
        items = ["%s%s: %s" % (pad, json.dumps(k), _dumps(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if _short(value):
            return "[" + ", ".join(json.dumps(v) for v in value) + "]"
        pad = " " * (indent + 1)
        return "[\n" + ",\n".join(pad + _dumps(v, indent + 1) for v in value) + "\n" + " " * indent + "]"
    if isinstance(value, float):
        # Millimetre precision: enough for placement, and a diff shows only real moves.
        r = round(value, 4)
        return json.dumps(r if r != 0 else 0.0)
    return json.dumps(value)


def dumps(data):
    return _dumps(data) + "\n"


def write(kind, name, data):
    path = os.path.join(ASSETS, kind, name + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(data))
    return path


def write_text(rel, text):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path
