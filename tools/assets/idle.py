"""The idle road: car prefabs of five tiers and their merge body models,
money popups, the merge smoke, the shop interface, three maps and the
idle build list (launch, map 1, map 2, map 3), and a demo per map.

Maps 1 and 2 run CarManager: three road layouts (rounded loops that share
their start, the bottom straight and the lower parts of the side straights,
where the money gates, income points and the spawn gate stand). Map 3 runs
CarManager2: one loop per tier, all sharing the bottom straight and the
gates on it, the camera widening as the stage rises.

Units are metres; the camera looks at the loops from the south (-z)."""
import math
import os

from common import ASSETS, comp, obj, rect, image, label, click, mesh, write
import flow
import stations

# ---- look -------------------------------------------------------------------

TIERS = [
    # colour, body length, width, height, roof colour
    ("#3a8ee6", 1.3, 0.8, 0.55, "#cfe6ff"),
    ("#3cb85c", 1.6, 0.9, 0.65, "#d8f5dc"),
    ("#f39c12", 1.9, 1.0, 0.8, "#ffe7bf"),
    ("#e74c3c", 2.2, 1.1, 0.7, "#222222"),
    ("#9b59b6", 2.6, 1.2, 0.8, "#ffd54a"),
]
CAR_SPEED = 3


def body_model(id_, tier, with_follower=False):
    """The visible body of a car of `tier` (1..5); its first child holds the trail."""
    colour, length, width, height, roof = TIERS[tier - 1]
    parts = [
        mesh("box", colour, size=[width, height, length], centre=[0, 0.25 + height / 2, 0]),
        mesh("box", roof, size=[width * 0.85, height * 0.6, length * 0.5], centre=[0, 0.25 + height * 1.3, -0.1 * length]),
        mesh("box", "#1f1f22", size=[width + 0.1, 0.35, 0.35], centre=[0, 0.2, length * 0.3]),
        mesh("box", "#1f1f22", size=[width + 0.1, 0.35, 0.35], centre=[0, 0.2, -length * 0.3]),
    ]
    if tier >= 4:  # spoiler
        parts.append(mesh("box", "#111111", size=[width, 0.1, 0.3], centre=[0, 0.35 + height * 1.5, -length * 0.45]))
    if tier == 5:  # crown light
        parts.append(mesh("sphere", "#fff2a8", size=[0.35, 0.35, 0.35], centre=[0, 0.45 + height * 1.7, 0]))
    comps = list(parts)
    if with_follower:
        comps.append(comp("PathFollower", speed=0))
    return obj(id_, comps, [obj(id_ + "TrailMount", [], position=[0, 0.3, -length / 2])])


def car_prefabs():
    for t in range(1, 6):
        _, length, width, height, _ = TIERS[t - 1]
        follower = comp("PathFollower", speed=CAR_SPEED, endOfPathInstruction="Loop")
        if t <= 3:
            # Tiers 1..3 carry items from the stations: the carrier parts
            # before the body, which stays the last child (merges replace it).
            comps, kids, extra = stations.carrier(t, length=length, width=width, height=1.2)
            root = obj("car", [follower] + comps + [comp("Animator")], kids + [body_model("body", t)],
                       tag="Car%02d" % t, position=[0, -50, 0], **extra)
        else:
            root = obj("car", [
                follower,
                comp("PhysicsBody", isKinematic=True, useGravity=False),
                comp("BoxShape", size=[width, 1.2, length], centre=[0, 0.6, 0], isTrigger=True),
                comp("Animator"),
            ], [body_model("body", t)], tag="Car%02d" % t, position=[0, -50, 0])
        write("prefabs", "idle_car%d" % t, {"objects": [root]})
        if t >= 2:
            write("prefabs", "idle_body%d" % t, {"objects": [body_model("body", t, with_follower=True)]})


def popup_prefabs():
    colours = {1: "#ffffff", 3: "#c8f7c5", 5: "#8df58a", 9: "#6ee7ff", 25: "#ffd54a", 125: "#ff9f43", 625: "#ff6bd6"}
    for v, c in colours.items():
        write("prefabs", "idle_popup%d" % v, {"objects": [
            obj("popup", [comp("WorldText", text="+%d" % v, color=c, size=0.7 if v < 100 else 0.9),
                          comp("MoneyPopup", riseSpeed=1.5)])]})
    write("prefabs", "idle_smoke", {"objects": [
        obj("smoke", [comp("ParticleEmitter", looping=False, duration=0.4, rateOverTime=80, startLifetime=0.8,
                           startSpeed=3, startSize=0.6, spreadAngle=80, color="#e8e8e8")])]})
    # Every merged car on map 3 carries a trail for the rest of the session:
    # a light one (about six particles alive).
    write("prefabs", "idle_trail", {"objects": [
        obj("trail", [comp("ParticleEmitter", rateOverTime=15, startLifetime=0.4, startSpeed=0.5, startSize=0.25,
                           spreadAngle=20, color="#fff6b0")])]})


# ---- road geometry ----------------------------------------------------------

K = 0.5523


def rounded_loop(x0, x1, z0, z1, r, start_x):
    """Explicit Bezier points of a closed rounded rectangle driven anticlockwise
    seen from above (+x along the bottom, then +z up the right side), starting on
    the bottom straight at start_x."""
    pts = [[start_x, 0, z0]]

    def line(a, b):
        pts.extend([[a[0] + (b[0] - a[0]) / 3, 0, a[2] + (b[2] - a[2]) / 3],
                    [a[0] + 2 * (b[0] - a[0]) / 3, 0, a[2] + 2 * (b[2] - a[2]) / 3], [b[0], 0, b[2]]])

    def corner(a, c1, c2, b):
        pts.extend([c1, c2, b])

    line(pts[-1], [x1 - r, 0, z0])
    corner(None, [x1 - r + K * r, 0, z0], [x1, 0, z0 + r - K * r], [x1, 0, z0 + r])
    line(pts[-1], [x1, 0, z1 - r])
    corner(None, [x1, 0, z1 - r + K * r], [x1 - r + K * r, 0, z1], [x1 - r, 0, z1])
    line(pts[-1], [x0 + r, 0, z1])
    corner(None, [x0 + r - K * r, 0, z1], [x0, 0, z1 - r + K * r], [x0, 0, z1 - r])
    line(pts[-1], [x0, 0, z0 + r])
    corner(None, [x0, 0, z0 + r - K * r], [x0 + r - K * r, 0, z0], [x0 + r, 0, z0])
    line(pts[-1], [start_x, 0, z0])
    return pts


def sample(pts, step):
    """Points (x, z, yaw degrees) every `step` metres along explicit Bezier points."""
    dense = []
    for i in range(0, len(pts) - 1, 3):
        a, b, c, d = pts[i], pts[i + 1], pts[i + 2], pts[i + 3]
        for k in range(40):
            t = k / 40
            u = 1 - t
            dense.append([u * u * u * a[j] + 3 * u * u * t * b[j] + 3 * u * t * t * c[j] + t * t * t * d[j] for j in (0, 2)])
    dense.append([pts[-1][0], pts[-1][2]])
    out, acc = [], 0.0
    for p, q in zip(dense, dense[1:]):
        seg = math.hypot(q[0] - p[0], q[1] - p[1])
        if not out or acc >= step:
            yaw = math.degrees(math.atan2(q[0] - p[0], q[1] - p[1]))
            out.append((p[0], p[1], yaw))
            acc = 0.0
        acc += seg
    return out


def road_section(id_, pts, colour, line_colour, y=0.0, active=True):
    """The road under explicit Bezier points: one long slab per straight
    segment, a few short ones round each corner (few objects: the road is
    drawn every frame)."""
    tiles = []

    def slab(a, b, length, centre_line=True):
        x, z = (a[0] + b[0]) / 2, (a[2] + b[2]) / 2
        yaw = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
        parts = [mesh("box", colour, size=[2.6, 0.08, round(length + 0.1, 3)])]
        if centre_line:
            parts.append(mesh("box", line_colour, size=[0.12, 0.02, round(max(length - 0.6, 0.1), 3)], centre=[0, 0.05, 0]))
        tiles.append(obj("%sT%03d" % (id_, len(tiles)), parts, position=[round(x, 3), y, round(z, 3)],
                         rotation=[0, round(yaw, 2), 0]))

    for i in range(0, len(pts) - 1, 3):
        a, b, c, d = pts[i], pts[i + 1], pts[i + 2], pts[i + 3]
        ax, az, dx, dz = a[0], a[2], d[0], d[2]
        length = math.hypot(dx - ax, dz - az)
        if length < 1e-6:
            continue
        # A straight segment has its control points on the chord.
        off = max(abs((dx - ax) * (p[2] - az) - (dz - az) * (p[0] - ax)) / length for p in (b, c))
        if off < 1e-3:
            slab(a, d, length)
            continue
        n = 5
        prev = a
        for k in range(1, n + 1):
            t = k / n
            u = 1 - t
            q = [u * u * u * a[j] + 3 * u * u * t * b[j] + 3 * u * t * t * c[j] + t * t * t * d[j] for j in range(3)]
            slab(prev, q, math.hypot(q[0] - prev[0], q[2] - prev[2]) + 0.15, centre_line=False)
            prev = q
    return obj(id_, [], tiles, active=active)


def gate(id_, x, z, yaw, popups, colour, tag=None, active=True, star="starManager"):
    """A money gate: an arch over the road with a trigger across it."""
    return obj(id_, [comp("BoxShape", size=[3.0, 2.0, 0.6], centre=[0, 1, 0], isTrigger=True),
                     comp("MoneyCol", MoneyValue=popups, starManager=star)], [
        obj(id_ + "PostL", [mesh("box", colour, size=[0.2, 1.8, 0.2], centre=[0, 0.9, 0])], position=[-1.5, 0, 0]),
        obj(id_ + "PostR", [mesh("box", colour, size=[0.2, 1.8, 0.2], centre=[0, 0.9, 0])], position=[1.5, 0, 0]),
        obj(id_ + "Bar", [mesh("box", colour, size=[3.2, 0.3, 0.25]), comp("WorldText", text="$", color="#ffffff", size=0.5)],
            position=[0, 1.9, 0]),
    ], position=[x, 0, z], rotation=[0, yaw, 0], tag=tag, active=active)


def income_point(id_, x, z, yaw):
    """A roadside booth whose trigger reaches across the road."""
    return obj(id_, [comp("BoxShape", size=[3.0, 2.0, 0.8], centre=[0, 1, 0], isTrigger=True), comp("IncomePoint")], [
        obj(id_ + "Booth", [mesh("box", "#ffd54a", size=[0.7, 1.1, 0.7], centre=[0, 0.55, 0]),
                            mesh("box", "#c0392b", size=[0.8, 0.15, 0.8], centre=[0, 1.15, 0])], position=[1.9, 0, 0]),
        obj(id_ + "Mark", [mesh("box", "#ffd54a", size=[2.6, 0.02, 0.3])], position=[0, 0.06, 0]),
    ], position=[x, 0, z], rotation=[0, yaw, 0])


def spawn_gate(x, z):
    return obj("spawnGate", [comp("BoxShape", size=[3.0, 2.0, 1.4], centre=[0, 1, 0], isTrigger=True), comp("AddCarCol")], [
        obj("spawnMark", [mesh("box", "#ffffff", size=[2.6, 0.02, 0.2])], position=[0, 0.06, -0.6])],
        position=[x, 0, z], rotation=[0, 90, 0])


# ---- interface ----------------------------------------------------------------

SHOP_Y = 150


def shop_button(id_, x, title, colour, price_id, op, manager, target="carManager", active=True, extra=()):
    kids = [label(id_ + "Title", 0, 45, 240, 60, title, size=38),
            label(price_id, 0, -30, 240, 70, "0", size=54)] + list(extra)
    return rect(id_, x, SHOP_Y, 250, 210, [comp("Image", color=colour),
                                           comp("Button", onClick=[click(target, manager, op)])], kids, active=active)


def shop_ui(manager, dollar):
    """The five shop buttons (road and next map share the last slot), the cap
    badge, the tap hint, the coming-soon panel and the income label."""
    max_badge = label("addMax", 0, -30, 240, 70, "MAX", size=54, color="#ff5a4f", active=False)
    buttons = [
        shop_button("addCarButton", 137, "ADD CAR", "#3a7bd5", "addCarPrice", "addCar", manager, extra=[max_badge]),
        shop_button("mergeButton", 404, "MERGE", "#8e44ad", "mergePrice", "mergeCars", manager),
        shop_button("incomeButton", 671, "INCOME", "#27ae60", "incomePrice", "addIncome", manager),
        shop_button("addRoadButton", 938, "ROAD", "#d35400", "addRoadPrice", "addRoad", manager),
        shop_button("nextMapButton", 938, "NEXT MAP", "#c0392b", "nextMapPrice", "nextMap", manager, active=False),
    ]
    hand = image("clickHand", 540, 700, 170, 170, [1, 1, 1, 0.85], round_=True, raycast=False, children=[
        label("clickHandText", 0, 0, 300, 80, "TAP!", size=56, color="#333333")])
    hand_hint = label("clickHandHint", 0, -130, 700, 60, "tap anywhere to speed up", size=40, color="#ffffff")
    hand["children"].append(hand_hint)
    soon = image("comingSoon", 540, 1000, 900, 360, [0.08, 0.09, 0.12, 0.9], active=False, children=[
        label("comingSoonTitle", 0, 60, 860, 120, "COMING SOON", size=96, color=flow.GOLD),
        label("comingSoonHint", 0, -70, 860, 70, "new maps are on their way", size=46)])
    income = label("incomeText", 870, 1760, 360, 60, (" 0 / sec" if not dollar else "$ 0 / lap"), size=40,
                   color="#c8f7c5", align=1)
    bar = image("shopBar", 540, SHOP_Y, 1080, 260, [0.08, 0.09, 0.12, 0.7], raycast=True)
    return obj("shop", [comp("Canvas", sortOrder=1)], [bar] + buttons + [hand, soon, income])


def hud(title, hint):
    h = flow.hud_instance(home_title=title, home_hint=hint)
    for k in ("gauge", "gaugeCaption", "speedText"):
        h["overrides"][k] = {"active": False}
    h["overrides"]["homePanel"] = {"position": [540, 1150, 0]}
    return h


def managers(popups_income, goal_ids=()):
    fields = {
        "hitSmoke": "prefab:idle_smoke", "TrailEffect": "prefab:idle_trail",
        # [0..2]: the drop points' 10, 30, 90; [3..5]: the income points' popups.
        "MoneyValues": ["prefab:money_popup_10", "prefab:money_popup_30", "prefab:money_popup_90"] + popups_income,
    }
    if goal_ids:
        sf = stations.game_manager_fields(goal_ids)
        fields.update(Orders=sf["Orders"], GoalPoints=sf["GoalPoints"], hitSmoke=sf["hitSmoke"])
    objs = flow.level_managers(extra_fields=fields)
    for o in objs:
        if o["id"] == "scoreManager":
            o["components"][0]["fields"]["moneyinSecText"] = "incomeText"
    return objs


def camera(pos, pitch, fov):
    return [obj("mainCamera", [comp("Camera", fieldOfView=fov)], position=pos, rotation=[pitch, 0, 0]),
            obj("vcam1", [comp("VirtualCamera", priority=1, fieldOfView=fov)], position=pos, rotation=[pitch, 0, 0])]


def star_manager():
    return obj("starManager", [comp("StarCoinManager", target="hud/coinIcon", StarImgAnim="hud/coinIcon",
                                    CoinPrefab="prefab:ui_coin", canvas="hud", m_parent="hud")])


def trees(spots, leaf="#3f8f44", trunk="#7a5230", kind="tree"):
    out = []
    for i, (x, z, s) in enumerate(spots):
        if kind == "cactus":
            parts = [mesh("cylinder", leaf, size=[0.5 * s, 2.2 * s, 0.5 * s], centre=[0, 1.1 * s, 0]),
                     mesh("cylinder", leaf, size=[0.3 * s, 1.0 * s, 0.3 * s], centre=[0.45 * s, 1.3 * s, 0])]
        else:
            parts = [mesh("cylinder", trunk, size=[0.3 * s, 1.4 * s, 0.3 * s], centre=[0, 0.7 * s, 0]),
                     mesh("sphere", leaf, size=[1.8 * s, 1.8 * s, 1.8 * s], centre=[0, 2.0 * s, 0])]
        out.append(obj("%s%02d" % (kind, i), parts, position=[x, 0, z]))
    return out


# ---- maps 1 and 2: CarManager -----------------------------------------------

CAR_POPUPS = ["prefab:idle_popup1", "prefab:idle_popup5", "prefab:idle_popup25", "prefab:idle_popup125",
              "prefab:idle_popup625"]
CARS = ["prefab:idle_car%d" % t for t in range(1, 6)]


def car_manager_map(name, level, loops, gates, incomes, start, look, props, ground, road, line, title, place):
    """A CarManager map. loops: three (x0, x1, z0, z1) road layouts sharing the start;
    gates: seven groups of (x, z, yaw) money gates; incomes: (x, z, yaw) income points;
    place: (objects, goal_ids) of the stations, order points and drop point."""
    r = 3.0
    paths = [rounded_loop(x0, x1, z0, z1, r, start[0]) for (x0, x1, z0, z1) in loops]
    placed, goal_ids = place
    objects = [
        obj("player", [comp("PlayerController")]),
        *managers(["prefab:idle_popup1", "prefab:idle_popup3", "prefab:idle_popup9"], goal_ids),
        *camera(look[0], look[1], look[2]),
        star_manager(),
        obj("carsParent", []),
    ]
    for k, p in enumerate(paths):
        objects.append(obj("path%d" % k, [comp("RoadPath", points=p, spacing=0.2)]))
    objects.append(obj("ground", [mesh("plane", ground, size=[9, 1, 9])], position=[0, -0.05, 16]))
    objects.append(road_section("roads0", paths[0], road, line, y=0.0))
    objects.append(road_section("roads1", paths[1], road, line, y=-0.005, active=False))
    objects.append(road_section("roads2", paths[2], road, line, y=-0.01, active=False))
    groups = []
    for g, members in enumerate(gates):
        kids = [gate("gate%d_%d" % (g, i), x, z, yaw, CAR_POPUPS, "#ffc93c" if g == 0 else "#f5b041")
                for i, (x, z, yaw) in enumerate(members)]
        groups.append(obj("moneyPoints%d" % g, [], kids, active=(g == 0)))
    objects.extend(groups)
    for i, (x, z, yaw) in enumerate(incomes):
        objects.append(income_point("incomePoint%d" % i, x, z, yaw))
    objects.append(spawn_gate(start[0] + 0.2, start[1]))
    objects.extend(props)
    objects.append(obj("carManager", [comp("CarManager", **{
        "Menus": ["addCarButton", "mergeButton", "incomeButton", "addRoadButton",
                  "nextMapButton"],
        "UpdateUI": "comingSoon", "CurrentMergeV": "mergePrice", "CurrentAddV": "addCarPrice",
        "CurrentIncomeV": "incomePrice", "CurrentAddRoadV": "addRoadPrice",
        "CurrentNextMapV": "nextMapPrice", "AddMax": "addMax", "ClickHand": "clickHand",
        "CarsParent": "carsParent", "CarPrefab": CARS, "CarObjs": ["prefab:idle_body2", "prefab:idle_body3"],
        "Paths": ["path0", "path1", "path2"], "Levels": ["roads0", "roads1", "roads2"],
        "MoneyPoints": ["moneyPoints%d" % g for g in range(7)],
    })]))
    objects.extend(placed)
    objects += stations.managers("employeeManager", "path0")
    objects.append(hud(title, "tap to speed the cars up"))
    objects.append(shop_ui("CarManager", False))
    write("scenes", name, {"name": name, "objects": objects})


# Maps 1 and 2 share one road plan, seen whole by the portrait camera: three
# rounded loops X0..X1 wide that share their bottom straight, both bottom
# corners and their sides up to SHARED_TOP; layout k reaches up to TOPS[k].
# Everything the carriers and cars must meet on every layout stands on those
# shared parts, each trigger on its own stretch of road:
#   bottom (heading +x):   spawn gate, a gate, the type-3 order point (its
#                          customers walk south of the road), a gate;
#   right-bottom corner:   three gates;
#   right side (+z):       the three stations (kiosks inside the loop), a gate,
#                          the type-2 order point (customers east), two gates;
#   left side (-z):        a gate, the type-1 order point (customers west),
#                          three gates, the drop point (goal crates inside the
#                          loop), a gate, an income point;
#   left-bottom corner:    an income point, a gate.
X0, X1, R = -6.0, 6.0, 3.0
TOPS = (18, 26, 34)
SHARED_TOP = TOPS[0] - R
START_X = -2.6
CAMERA = ([0, 36, -17], 55, 60)


def road_plan():
    """Where each trigger of maps 1 and 2 stands: (x, z, yaw) of the spawn
    gate, the stations, order points, drop point, money gates and income
    points. No two triggers share a stretch of road."""
    bottom = lambda x: (x, 0.0, 90)
    right = lambda z: (X1, z, 0)
    left = lambda z: (X0, z, 180)
    # deg degrees round the right-bottom corner (from the bottom straight) and
    # the left-bottom corner (from the left side).
    def br(deg):
        a = math.radians(deg)
        return (round(X1 - R + R * math.sin(a), 3), round(R - R * math.cos(a), 3), 90 - deg)

    def bl(deg):
        a = math.radians(deg)
        return (round(X0 + R - R * math.cos(a), 3), round(R - R * math.sin(a), 3), 180 - deg)

    gates = [bottom(-1.0), bottom(2.8), br(22), br(50), br(78), right(10.0), right(13.7), right(14.7),
             left(14.7), left(11.0), left(10.0), left(9.0), left(5.0), bl(65)]
    return {
        "stations": [right(4.0), right(6.2), right(8.4)],
        "orders": {3: bottom(0.9), 2: right(11.9), 1: left(12.9)},
        "drop": left(7.0),
        "gates": gates,
        "incomes": [left(3.9), bl(25)],
    }


def spread(slots, groups):
    """Deals the gate slots out to the money-gate groups in turn, so that
    each group's gates stand in different places along the road."""
    out = [[] for _ in range(groups)]
    for i, slot in enumerate(slots):
        out[i % groups].append(slot)
    return out


def road_side_stations(plan):
    """Stations, order points and the drop point of the road plan. The loop
    runs +x along the bottom, +z up the right side, -z down the left side.
    Station kiosks and the drop point's goal crates stand inside the loop;
    each order point's customers walk outside it, beside their point."""
    out = []
    for kind, (x, z, yaw) in zip((1, 2, 3), plan["stations"]):
        out += stations.station("station%d" % kind, kind, [x, 0, z], yaw=yaw, flip=True)
    for kind in (3, 2, 1):
        x, z, yaw = plan["orders"][kind]
        out += stations.order_point("orderPoint%d" % kind, kind, [x, 0, z], yaw=yaw)
    x, z, yaw = plan["drop"]
    drop, goal_ids = stations.drop_point("dropPoint", [x, 0, z], yaw=yaw)
    out += drop
    return out, goal_ids


def station_road_map(name, level, props, ground, road, line, title):
    plan = road_plan()
    loops = [(X0, X1, 0, top) for top in TOPS]
    car_manager_map(name, level, loops, spread(plan["gates"], 7), plan["incomes"], (START_X, 0.0), CAMERA, props,
                    ground, road, line, title, road_side_stations(plan))


def map1():
    # Houses and trees inside the larger loops and out beside them, clear of
    # the customers' walks (x beyond +-9 up to z = 22) and of the kiosks.
    props = trees([(-14, 26, 1.0), (-13.5, 32, 1.1), (14, 25, 1.2), (13.5, 31, 1.0), (-2.5, 24, 1.0), (2.5, 24, 1.0),
                   (0, 30, 1.2), (-2.5, 13.5, 0.8), (2.5, 14.5, 0.9)])
    props += [obj("house%d" % i, [mesh("box", c, size=[3, 2.4, 3], centre=[0, 1.2, 0]),
                                  mesh("box", "#7d4b3a", size=[3.3, 0.5, 3.3], centre=[0, 2.65, 0])], position=p)
              for i, (p, c) in enumerate([([-2.5, 0, 20], "#f0c27b"), ([2.5, 0, 20], "#8fb3d9")])]
    station_road_map("idle_map1", 1, props, "#79b95a", "#4a4d57", "#f2f2f2", "IDLE ROAD")


def map2():
    props = trees([(-14, 26, 0.9), (14, 24, 1.1), (2.5, 23, 1.0), (-2.5, 25, 1.3), (13.5, 31, 1.1), (-13.5, 32, 1.0),
                   (0, 31, 1.2), (-2.5, 14, 0.8)],
                  leaf="#5a8f3c", kind="cactus")
    props += [obj("rock%d" % i, [mesh("sphere", "#b07a4f", size=[s * 1.6, s, s * 1.3], centre=[0, s / 3, 0])],
                  position=[x, 0, z]) for i, (x, z, s) in enumerate([(2.5, 14.5, 1.2), (-14, 20, 0.8),
                                                                    (14, 18, 0.9)])]
    props.append(obj("tower", [mesh("cylinder", "#e8e3d0", size=[1.6, 5, 1.6], centre=[0, 2.5, 0]),
                               mesh("sphere", "#c0392b", size=[2.2, 1.6, 2.2], centre=[0, 5.3, 0])],
                     position=[0, 0, 21]))
    station_road_map("idle_map2", 2, props, "#e3c07a", "#3b3f4a", "#ffd23f", "DESERT ROAD")


# ---- map 3: CarManager2 ---------------------------------------------------------


def map3():
    r = 3.0
    tops = [8, 12, 16, 20, 24]
    paths = [rounded_loop(-9, 9, 0, z1, r, -6.0) for z1 in tops]
    objects = [
        obj("player", [comp("PlayerController")]),
        *managers(["prefab:idle_popup1", "prefab:idle_popup3", "prefab:idle_popup9"]),
        *camera([0, 34, -14], 55, 50),
        star_manager(),
        obj("carsParent", []),
    ]
    for k, p in enumerate(paths):
        objects.append(obj("path%d" % k, [comp("RoadPath", points=p, spacing=0.2)]))
    objects.append(obj("ground", [mesh("plane", "#5fa8a0", size=[8, 1, 8])], position=[0, -0.05, 14]))
    shades = ["#4a4d57", "#505563", "#585d6d", "#606678", "#6a7084"]
    # Every tier's loop is drawn all the time (the cars of lower tiers keep
    # driving theirs); the stage sections are the stage's sign and flags.
    for k, p in enumerate(paths):
        objects.append(road_section("loopRoad%d" % k, p, shades[k], "#ffffff", y=-0.003 * k))
    flag_colours = ["#3a8ee6", "#3cb85c", "#f39c12", "#e74c3c", "#9b59b6"]
    sections = []
    for k in range(5):
        z = tops[k] + 2.5
        flags = [obj("stage%dFlag%d" % (k, i), [mesh("cylinder", "#dddddd", size=[0.12, 2.4, 0.12], centre=[0, 1.2, 0]),
                                                 mesh("box", flag_colours[k], size=[0.9, 0.55, 0.05], centre=[0.45, 2.1, 0])],
                     position=[x, 0, z]) for i, x in enumerate((-10, -5, 5, 10))]
        sign = obj("stage%dSign" % k, [mesh("box", flag_colours[k], size=[5.5, 1.4, 0.2]),
                                       comp("WorldText", text="STAGE %d" % (k + 1), color="#ffffff", size=0.9)],
                   position=[0, 3.0, z])
        sections.append(obj("roads%d" % k, [], flags + [sign], active=(k == 0)))
    objects.extend(sections)
    # Fifteen gates on the shared bottom straight and lower sides: [0..6] and
    # [11..14] switched on by income, [7..10] by the stage.
    spots = [(-4.5 + 1.5 * i, 0, 90) for i in range(7)] + [(9, 3.6, 0), (9, 4.6, 0), (-9, 4.6, 0), (-9, 3.6, 0)] + \
            [(-5.25 + 1.5 * i, 0, 90) for i in range(0, 8, 2)]
    spots[11:15] = [(-3.75, 0, 90), (-0.75, 0, 90), (2.25, 0, 90), (5.25, 0, 90)]
    for i, (x, z, yaw) in enumerate(spots):
        objects.append(gate("moneyGate%02d" % i, x, z, yaw, CAR_POPUPS, "#ffc93c" if i < 7 else "#ff9f43",
                            tag="Income", active=(i == 0)))
    objects.append(income_point("incomePoint0", 9, 2.8, 0))
    objects.append(spawn_gate(-5.8, 0))
    objects.extend(trees([(-13, 2, 1.0), (-13, 12, 1.2), (-13, 22, 1.0), (13, 4, 1.1), (13, 14, 0.9), (13, 24, 1.2),
                          (0, 4, 1.0), (-14, -5, 1.0), (14, -5, 1.0)], leaf="#2e8b57"))
    objects.append(obj("carManager", [comp("CarManager2", **{
        "Menus": ["addCarButton", "mergeButton", "incomeButton", "addRoadButton",
                  "nextMapButton"],
        "UpdateUI": "comingSoon", "CurrentMergeV": "mergePrice", "CurrentAddV": "addCarPrice",
        "CurrentIncomeV": "incomePrice", "CurrentAddRoadV": "addRoadPrice",
        "CurrentNextMapV": "nextMapPrice", "AddMax": "addMax", "ClickHand": "clickHand",
        "CarsParent": "carsParent", "CarPrefab": CARS,
        "CarObjs": ["prefab:idle_body%d" % t for t in range(2, 6)],
        "Paths": ["path%d" % k for k in range(5)], "Levels": ["roads%d" % k for k in range(5)],
        "MoneyPoints": ["moneyGate%02d" % i for i in range(15)], "cam01": "vcam1",
    })]))
    objects.append(hud("MERGE ROAD", "tap to speed the cars up"))
    shop = shop_ui("CarManager2", True)
    # This road has no extra layouts: the road button stays away.
    for b in shop["children"]:
        if b["id"] == "addRoadButton":
            b["active"] = False
    objects.append(shop)
    write("scenes", "idle_map3", {"name": "idle_map3", "objects": objects})


# ---- demos ------------------------------------------------------------------

# Where the shop buttons are on the screen; the road and next-map buttons share a slot.
BUTTONS = {"add": (137, SHOP_Y), "merge": (404, SHOP_Y), "income": (671, SHOP_Y), "last": (938, SHOP_Y)}


def demo(name, title, minutes, order):
    """A player's session: from the launch screen, tap a few times to speed
    the cars up, then every few seconds try the shop buttons in `order`
    (a press on a button that refuses taps does nothing), tapping the road in
    between. Every time may shift by a few tenths of a second."""
    lines = ["# %s: launch, start tap, then taps and purchases until the map moves on." % title,
             "6.0 tap 540 960        # the start screen loads the map",
             "7.0 tap 540 1100       # the first tap in the map starts play"]
    t = 8.0
    end = 8.0 + minutes * 60
    while t < end:
        for b in order:
            lines.append("%.1f tap %d %d  # %s" % (t, BUTTONS[b][0], BUTTONS[b][1], b))
            t += 0.4
        for _ in range(4):
            lines.append("%.1f tap 540 1000" % t)
            t += 0.5
    os.makedirs(os.path.join(ASSETS, "demos"), exist_ok=True)
    with open(os.path.join(ASSETS, "demos", name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def build():
    car_prefabs()
    popup_prefabs()
    map1()
    map2()
    map3()
    demo("idle_map1", "Map 1", 40, ["merge", "add", "income", "last"])
    demo("idle_map2", "Map 2", 40, ["merge", "add", "income", "last"])
    demo("idle_map3", "Map 3", 60, ["merge", "add", "income", "last"])
    write("games", "idle", {"game": "idle", "title": "Idle road",
                            "scenes": ["idle_launch", "idle_map1", "idle_map2", "idle_map3"],
                            # Map 1 from the launch screen until map 2 has loaded.
                            "demo": {"input": "idle_map1.txt", "seconds": 1500}})
