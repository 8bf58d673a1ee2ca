"""The walker game: map 1, its demo and the walker build list.

Map 1 is a plaza with five unlock points. Each point's price is its PValue
(the price a point starts at when none is stored); paying a point opens the
area behind it, and every area but the last two holds the next point. The
first three areas are road loops with cars driving through money gates, so
opening an area pays the next price back; the last two are a garden and a
lookout tower. Prices and times are in docs/walker.md.

Units are metres; the camera looks north (+z) from the south, above and
behind the walker. The plaza is centred on the origin."""
import os

from common import ASSETS, comp, obj, rect, image, label, mesh, write
import flow
import idle

GRASS = "#7cbf5e"
GRASS_CLOSED = "#5f8f4c"
PLAZA = "#b3a284"
ROAD = "#4a4d57"
LINE = "#f2f2f2"
GOLD = flow.GOLD

WALKER_SPEED = 6.0
CAR_SPEED = 6.0
POPUPS = idle.CAR_POPUPS

# Road loops: (x0, x1, z0, z1) of a rounded rectangle, corner radius 3.
ROAD1 = (-19.0, -8.0, -7.0, 7.0)
ROAD2 = (8.0, 19.0, -7.0, 7.0)
ROAD3 = (-9.0, 9.0, 17.0, 29.0)

# The unlock points in the order they open: key, price, place, area.
POINTS = [
    ("WalkerRoad1", 1000, (-5.0, 0.0), "road1Area"),
    ("WalkerRoad2", 3000, (5.0, 0.0), "road2Area"),
    ("WalkerRoad3", 8000, (0.0, 10.0), "road3Area"),
    ("WalkerGarden", 20000, (-12.0, 12.0), "gardenArea"),
    ("WalkerTower", 40000, (12.0, 12.0), "towerArea"),
]
START = (0.0, -4.0)
HEDGE = 1.05  # distance of a hedge's centre line from its pad's centre
# Where the hedges stop a walker pushing into the corner, from the pad's
# centre along each axis: hedge line - half its thickness - the walker's
# radius - the mover's skin.
STOP = HEDGE - 0.15 - 0.45 - 0.08


def sign(v):
    return 1 if v >= 0 else -1


def corners():
    """The corner each pad's hedge closes: the one ahead of a walker coming
    straight from where the previous point stopped it (the start for the
    first). Returns [(corner, stop place)]."""
    out, pos = [], START
    for key, price, (cx, cz), area in POINTS:
        c = (sign(cx - pos[0]), sign(cz - pos[1]))
        stop = (cx + c[0] * STOP, cz + c[1] * STOP)
        out.append((c, stop))
        pos = stop
    return out


def walker_prefab():
    """The walker: tagged "Player", a character mover, the walk and carry
    animation parameters, the footprint trail and the footstep smoke."""
    shirt, skin, trousers = "#e94f37", "#f1c27d", "#2e4057"
    root = obj("walker", [
        comp("CharacterMover", radius=0.45, height=2.0),
        comp("Animator", parameters={"isWalk": False, "isTransport": False, "isIdleTrans": False}),
        comp("PlayerRotation", speed=WALKER_SPEED, anim="walker"),
        # Follows no road: the trail keeps its speed at the walker's ground speed for the smoke.
        comp("PathFollower", speed=0),
        comp("FootstepTrail", footprint="prefab:walker_footprint", stride=0.8, footSpacing=0.18, speedGauge="walker"),
    ], [
        obj("model", [
            mesh("capsule", shirt, size=[0.8, 1.1, 0.8], centre=[0, -0.05, 0]),
            mesh("box", trousers, size=[0.7, 0.6, 0.5], centre=[0, -0.7, 0]),
            mesh("sphere", skin, size=[0.62, 0.62, 0.62], centre=[0, 0.72, 0]),
            mesh("box", "#1f1f22", size=[0.5, 0.12, 0.1], centre=[0, 0.78, 0.27]),  # eyes: the way it faces
            mesh("sphere", "#5a3825", size=[0.66, 0.3, 0.66], centre=[0, 0.98, -0.04]),
        ]),
        obj("footSmoke", [
            comp("ParticleEmitter", rateOverTime=14, startLifetime=0.4, startSpeed=3, startSize=0.22,
                 spreadAngle=70, color="#e6e1d6"),
            comp("FootStepSmoke", pathFollower="walker"),
        ], position=[0, -0.95, -0.3]),
    ], tag="Player")
    write("prefabs", "walker", {"objects": [root]})
    write("prefabs", "walker_footprint", {"objects": [
        obj("footprint", [mesh("box", "#6b5a45", size=[0.22, 0.03, 0.36]), comp("FootPrint", Lifetime=2)])]})


def unlock_point(id_, key, price, x, z, area, corner):
    """A pad on the ground with a trigger and a floating price; paying it opens
    `area`. A low hedge closes the pad on two sides (`corner` (sx, sz) says
    which): a walker heading into that corner stops on the pad."""
    sx, sz = corner
    hedge = "#2f7d3a"
    return obj(id_, [
        comp("BoxShape", size=[3, 2, 3], centre=[0, 1, 0], isTrigger=True),
        comp("MoneyPoint", MoneyCountObj=id_ + "Price", OpenObj=area, ObjName=key, PValue=price,
             waitPointRadius=1.5),
    ], [
        obj(id_ + "Pad", [mesh("cylinder", GOLD, size=[2.8, 0.06, 2.8]),
                          mesh("cylinder", "#fff4c9", size=[2.2, 0.07, 2.2])], position=[0, 0.03, 0]),
        obj(id_ + "Ring", [mesh("cylinder", "#e0a800", size=[3.0, 0.05, 3.0])], position=[0, 0.01, 0]),
        obj(id_ + "HedgeX", [mesh("box", hedge, size=[0.3, 0.8, 3.4], centre=[0, 0.4, 0]),
                             comp("BoxShape", size=[0.3, 2, 3.4], centre=[0, 1, 0])], position=[sx * HEDGE, 0, 0]),
        obj(id_ + "HedgeZ", [mesh("box", hedge, size=[3.4, 0.8, 0.3], centre=[0, 0.4, 0]),
                             comp("BoxShape", size=[3.4, 2, 0.3], centre=[0, 1, 0])], position=[0, 0, sz * HEDGE]),
        obj(id_ + "Price", [comp("WorldText", text="$%d" % price, color="#ffffff", size=0.9)], position=[0, 2.2, 0]),
    ], position=[x, 0, z])


def ground_patch(id_, x0, x1, z0, z1, colour, y=0.0):
    return obj(id_, [mesh("box", colour, size=[x1 - x0, 0.1, z1 - z0])], position=[(x0 + x1) / 2, y - 0.05, (z0 + z1) / 2])


def road_area(n, loop, tier, cars, gates, next_points):
    """A road loop with `cars` cars of `tier` looping through money gates."""
    x0, x1, z0, z1 = loop
    start_x = (x0 + x1) / 2
    pts = idle.rounded_loop(x0, x1, z0, z1, 3.0, start_x)
    perimeter = 2 * ((x1 - x0) + (z1 - z0)) - 8 * 3.0 + 2 * 3.14159 * 3.0
    kids = [
        ground_patch("road%dGround" % n, x0 - 2.5, x1 + 2.5, z0 - 2.5, z1 + 2.5, GRASS, y=0.01),
        obj("road%dPath" % n, [comp("RoadPath", points=pts, spacing=0.2)]),
        idle.road_section("road%dTiles" % n, pts, ROAD, LINE, y=0.03),
    ]
    for i, (gx, gz, yaw) in enumerate(gates):
        kids.append(idle.gate("road%dGate%d" % (n, i), gx, gz, yaw, POPUPS, GOLD))
    for i in range(cars):
        kids.append(obj("road%dCar%d" % (n, i), prefab="idle_car%d" % tier, overrides={"": {"components": {
            "PathFollower": {"roadPath": "road%dPath" % n, "speed": CAR_SPEED,
                             "distanceTravelled": round(perimeter * i / cars, 2)}}}}))
    kids.extend(next_points)
    return kids


def trees(prefix, spots):
    out = []
    for i, (x, z, s) in enumerate(spots):
        out.append(obj("%s%02d" % (prefix, i), [
            mesh("cylinder", "#7a5230", size=[0.3 * s, 1.4 * s, 0.3 * s], centre=[0, 0.7 * s, 0]),
            mesh("sphere", "#3f8f44" if i % 2 else "#4da34f", size=[1.8 * s, 1.8 * s, 1.8 * s], centre=[0, 2.0 * s, 0])],
            position=[x, 0, z]))
    return out


def point(i):
    key, price, (x, z), area = POINTS[i]
    return unlock_point("point%d" % (i + 1), key, price, x, z, area, corners()[i][0])


def areas():
    road1 = obj("road1Area", [], road_area(1, ROAD1, 3, 4, [(-13.5, -7.0, 90), (-13.5, 7.0, 90)], [point(1)]),
                active=False)
    road2 = obj("road2Area", [], road_area(2, ROAD2, 4, 3, [(13.5, -7.0, 90)], [point(2)]), active=False)
    road3 = obj("road3Area", [], road_area(3, ROAD3, 5, 2, [(0.0, 17.0, 90)], [point(3), point(4)]), active=False)
    garden_kids = [ground_patch("gardenGround", -24, -10, 15, 31, "#8fd16a", y=0.02),
                   obj("gardenPond", [mesh("cylinder", "#4fa3d9", size=[5, 0.1, 5])], position=[-17, 0.05, 23]),
                   obj("fountain", [mesh("cylinder", "#c9c2b2", size=[1.2, 1.0, 1.2], centre=[0, 0.5, 0]),
                                    comp("ParticleEmitter", rateOverTime=40, startSpeed=5, gravityModifier=1,
                                         startLifetime=1.0, startSize=0.18, spreadAngle=15, color="#bfe6ff")],
                       position=[-17, 0, 23])]
    garden_kids += trees("gardenTree", [(-22, 17, 1.0), (-22, 29, 1.2), (-12, 29, 0.9), (-12, 17, 1.1),
                                        (-20, 24, 0.8), (-14, 20, 0.9)])
    for i, (x, z, c) in enumerate([(-19, 19, "#ff6f91"), (-15, 27, "#ffd54a"), (-20, 28, "#c780fa"),
                                   (-13, 23, "#ff9f43")]):
        garden_kids.append(obj("flowers%d" % i, [mesh("sphere", c, size=[1.0, 0.5, 1.0])], position=[x, 0.2, z]))
    garden = obj("gardenArea", [], garden_kids, active=False)
    tower = obj("towerArea", [], [
        ground_patch("towerGround", 10, 24, 15, 31, "#e4d3a6", y=0.02),
        obj("tower", [mesh("box", "#b9a98a", size=[4, 10, 4], centre=[0, 5, 0]),
                      mesh("box", "#8c7b5e", size=[5, 0.8, 5], centre=[0, 10.4, 0]),
                      mesh("cylinder", "#5b4a35", size=[0.15, 3, 0.15], centre=[0, 12.3, 0])], position=[17, 0, 24]),
        obj("towerFlag", [mesh("box", "#e94f37", size=[1.6, 0.9, 0.05])], position=[17.8, 13.2, 24]),
        obj("towerSign", [comp("WorldText", text="MAP OPEN!", color=GOLD, size=1.2)], position=[17, 15, 24]),
        obj("towerSparkle", [comp("ParticleEmitter", rateOverTime=20, startSpeed=2, startLifetime=2,
                                  startSize=0.25, spreadAngle=60, color="#fff2a8")], position=[17, 11, 24]),
        *trees("towerTree", [(12, 17, 1.0), (22, 17, 1.1), (12, 29, 1.2), (22, 29, 0.9)]),
    ], active=False)
    return [road1, road2, road3, garden, tower]


# The closed plots, darker than open land, so that a player sees where the
# areas lie before opening them (an opened area's ground covers its plot).
PLOTS = [("road1Plot", ROAD1), ("road2Plot", ROAD2), ("road3Plot", ROAD3),
         ("gardenPlot", (-21.5, -12.5, 17.5, 28.5)), ("towerPlot", (12.5, 21.5, 17.5, 28.5))]


def scenery():
    objs = [
        obj("ground", [mesh("box", GRASS_CLOSED, size=[60, 0.1, 60])], position=[0, -0.1, 10]),
        *[ground_patch(pid, x0 - 2.5, x1 + 2.5, z0 - 2.5, z1 + 2.5, "#4a7340", y=0.0) for pid, (x0, x1, z0, z1) in PLOTS],
        ground_patch("plaza", -7, 7, -8, 8, PLAZA, y=0.02),
        ground_patch("plazaWalk", -2, 2, 8, 15, PLAZA, y=0.02),
    ]
    objs += trees("edgeTree", [(-27, -14, 1.2), (-20, -15, 1.0), (-10, -15, 1.1), (10, -15, 1.0), (20, -15, 1.2),
                               (27, -14, 1.0), (-28, 5, 1.1), (28, 5, 1.1), (-28, 34, 1.0), (0, 36, 1.2),
                               (28, 34, 1.0)])
    # Invisible walls keep the walker on the map.
    for i, (x, z, sx, sz) in enumerate([(0, -19, 62, 1), (0, 39, 62, 1), (-30, 10, 1, 60), (30, 10, 1, 60)]):
        objs.append(obj("edge%d" % i, [comp("BoxShape", size=[sx, 4, sz], centre=[0, 2, 0])], position=[x, 0, z]))
    return objs


def stick_ui():
    """The walker's dynamic stick: the lower two thirds of the screen start it;
    the pad appears under the finger."""
    pad = image("stickPad", 540, 500, 260, 260, [1, 1, 1, 0.28], round_=True, raycast=False, children=[
        image("stickKnob", 0, 0, 120, 120, [1, 1, 1, 0.85], round_=True, raycast=False)])
    zone = rect("stickZone", 540, 700, 1080, 1400, [comp("JoyStick", pad="stickPad", knob="stickKnob",
                                                         radius=120, deadZone=0.1)], [pad])
    return obj("stickCanvas", [comp("Canvas", sortOrder=1)], [zone])


def hud():
    h = flow.hud_instance(home_title="TAP, THEN DRAG", home_hint="drag anywhere to walk")
    for k in ("gauge", "gaugeCaption", "speedText", "powerOffer"):
        h["overrides"][k] = {"active": False}
    h["overrides"]["homeTap"] = {"components": {"Text": {"text": "stand on a $ price to open its area"}}}
    # Above the first pad's price, which stands just left of the walker.
    h["overrides"]["homePanel"] = {"position": [540, 1420, 0]}
    return h


def walker_map1():
    objects = [
        obj("player", [comp("PlayerController")]),
        obj("walker", prefab="walker", position=[0, 1, -4], overrides={
            "": {"components": {"PlayerRotation": {"joyStick": "stickZone"}}}}),
        *scenery(),
        point(0),
        *areas(),
        obj("starManager", [comp("StarCoinManager", target="hud/coinIcon", StarImgAnim="hud/coinIcon",
                                 CoinPrefab="prefab:ui_coin", canvas="hud", m_parent="hud")]),
        # The managers come after the points: the counter's repair of a balance
        # dipped below 0 by a last tick then runs in the same frame as the tick.
        *flow.level_managers(),
        *flow.cameras(follow="walker", offset=(0, 19, -14), look=(0, 0, 3), end_offset=(0, 24, -14)),
        hud(),
        stick_ui(),
    ]
    write("scenes", "walker_map1", {"name": "walker_map1", "objects": objects})


# ---- the demo ---------------------------------------------------------------

# Screen places of the stick: the pad goes down at DOWN; pushing the finger
# 120 px towards a direction walks that way at full speed.
DOWN = (540, 600)


def walk(lines, t, dx, dz, seconds, note):
    """Walk from the walker's spot in direction (dx, dz) for `seconds`."""
    x, y = DOWN
    lines.append("%.2f down %d %d   # %s" % (t, x, y, note))
    # The push comes half a second after the finger goes down, as a person's does.
    lines.append("%.2f move %d %d" % (t + 0.5, x + round(120 * dx), y + round(120 * dz)))
    lines.append("%.2f up" % (t + 0.5 + seconds))
    return t + 0.5 + seconds


def demo_script():
    """Opens every area of map 1 from the launch screen with a fresh store.
    Each walk heads past its pad into the hedged corner and keeps pushing a
    little longer than needed, so the walker stops on the pad even when the
    finger lifts a few tenths of a second early or late; standing there pays
    as the money comes in."""
    import math
    lines = ["# The walker demo: launch, start tap, then walk to each unlock point and stand",
             "# on it until it opens; the cars on the opened roads pay the next price.",
             "6.0 tap 540 960        # the start screen loads map 1",
             "7.0 tap 540 1420       # the first tap shows the stick and starts play"]
    pos = START
    t = 8.0
    margin = 0.6  # extra push into the corner, seconds: more than a late start and an early lift together
    for n, ((key, price, (cx, cz), area), (corner, stop)) in enumerate(zip(POINTS, corners())):
        dx, dz = stop[0] - pos[0], stop[1] - pos[1]
        d = math.hypot(dx, dz)
        t = walk(lines, t, dx / d, dz / d, d / WALKER_SPEED + margin, "walk to point %d ($%d)" % (n + 1, price))
        wait = WAITS[n]
        lines.append("# stand on point %d for %d s; it takes 100 every 0.05 s while there is money" % (n + 1, wait))
        t += wait
        pos = stop
    lines.append("# every area is open")
    os.makedirs(os.path.join(ASSETS, "demos"), exist_ok=True)
    with open(os.path.join(ASSETS, "demos", "walker_map1.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return t


# Seconds the demo stands on each point: the payment time plus the wait for
# the money (see docs/walker.md), with room to spare.
WAITS = [3, 52, 58, 71, 143]


def build():
    walker_prefab()
    walker_map1()
    end = demo_script()
    write("games", "walker", {"game": "walker", "title": "Walker",
                              "scenes": ["walker_launch", "walker_map1"],
                              "demo": {"input": "walker_map1.txt", "seconds": round(end + 5)}})
