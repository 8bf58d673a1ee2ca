"""The road curve, computed exactly as the engine's road path builds it.

A road is a chain of cubic Bézier segments through anchor points, with the
automatic control points of the engine's path (each interior control a third
of the way to its neighbour, along the bisector of the two neighbour
directions; the ends aim at the neighbour's control). The generator writes
the resulting points explicitly, so the engine follows this very curve, and
samples it by arc length to place things at a distance along the road.
"""
import math

AUTO_CONTROL_LENGTH = 0.3


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def _len(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def _norm(a):
    n = _len(a)
    return (0.0, 0.0, 0.0) if n == 0 else _mul(a, 1.0 / n)


def auto_points(anchors, k=AUTO_CONTROL_LENGTH):
    """Anchor, control, control, anchor, ... for an open path through `anchors`."""
    a = [tuple(float(c) for c in p) for p in anchors]
    n = len(a)
    pts = [None] * (3 * (n - 1) + 1)
    for i, p in enumerate(a):
        pts[3 * i] = p
    for i in range(1, n - 1):
        p, prev, nxt = a[i], a[i - 1], a[i + 1]
        d = _norm(_sub(_norm(_sub(nxt, p)), _norm(_sub(prev, p))))
        pts[3 * i + 1] = _add(p, _mul(d, _len(_sub(nxt, p)) * k))
        pts[3 * i - 1] = _sub(p, _mul(d, _len(_sub(prev, p)) * k))
    second_in = pts[2] if n > 2 else a[1]
    pts[1] = _add(a[0], _mul(_norm(_sub(second_in, a[0])), _len(_sub(a[1], a[0])) * k))
    last = 3 * (n - 1)
    before_out = pts[last - 2] if n > 2 else a[n - 2]
    pts[last - 1] = _add(a[n - 1], _mul(_norm(_sub(before_out, a[n - 1])), _len(_sub(a[n - 2], a[n - 1])) * k))
    return pts


def _bezier(p, t):
    u = 1.0 - t
    return tuple(p[0][i] * u * u * u + p[1][i] * 3 * u * u * t + p[2][i] * 3 * u * t * t + p[3][i] * t * t * t
                 for i in range(3))


class Road:
    """A road through (x, z) anchors on the ground, sampled by distance."""

    SAMPLES_PER_SEGMENT = 600

    def __init__(self, anchors_xz):
        self.anchors = [(float(x), 0.0, float(z)) for x, z in anchors_xz]
        self.points = auto_points(self.anchors)
        self._table = []  # (distance, point)
        d = 0.0
        prev = None
        for s in range(len(self.anchors) - 1):
            seg = self.points[3 * s:3 * s + 4]
            for i in range(0 if s == 0 else 1, self.SAMPLES_PER_SEGMENT + 1):
                p = _bezier(seg, i / self.SAMPLES_PER_SEGMENT)
                if prev is not None:
                    d += _len(_sub(p, prev))
                self._table.append((d, p))
                prev = p
        self.length = d

    def point(self, d):
        t = self._table
        d = min(max(d, 0.0), self.length)
        lo, hi = 0, len(t) - 1
        while lo < hi - 1:
            mid = (lo + hi) // 2
            if t[mid][0] <= d:
                lo = mid
            else:
                hi = mid
        (d0, p0), (d1, p1) = t[lo], t[hi]
        f = 0.0 if d1 == d0 else (d - d0) / (d1 - d0)
        return _add(p0, _mul(_sub(p1, p0), f))

    def tangent(self, d):
        a, b = self.point(d - 0.25), self.point(d + 0.25)
        return _norm(_sub(b, a))

    def yaw(self, d):
        """Degrees about +y that turn +z onto the road's direction at d."""
        t = self.tangent(d)
        return math.degrees(math.atan2(t[0], t[2]))

    def place(self, d, offset=0.0, height=0.0):
        """World position at distance d, `offset` metres along the road's local +x."""
        p = self.point(d)
        t = self.tangent(d)
        side = (t[2], 0.0, -t[0])  # up x forward: the local +x of a node facing along the road
        return [round(p[0] + side[0] * offset, 4), round(height, 4), round(p[2] + side[2] * offset, 4)]

    def curvature_free(self, d0, d1, tolerance_deg=2.0):
        """True when the road keeps its direction within the tolerance from d0 to d1."""
        y0 = self.yaw(d0)
        steps = max(2, int((d1 - d0) / 2))
        return all(abs(self.yaw(d0 + (d1 - d0) * i / steps) - y0) <= tolerance_deg for i in range(steps + 1))
