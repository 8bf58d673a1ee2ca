"""The delivery campaign: levels as data, expanded by one generator.

A level is a short description: the road's control points and the things
placed along it (a prefab kind, a distance along the road, a side offset and
overrides). `expand` samples the real road curve (road.py builds it exactly
as the engine does) to place every thing where the road is, wires each
hazard's triggers to the scene's truck and managers, and plans the level's
input script with the throttle model of drive.py: where to lift the finger
so the truck stops short of a hazard, when to press again once it is clear.

Units are metres. Every road starts at the depot (distance 0) and ends on a
straight stretch along +z at x = 0, where the finish area lies (its sideways
steering works in world x)."""
import math
import os

from common import comp, obj, mesh, write, write_text
import delivery_prefabs as prefabs
import drive
import flow
from road import Road

GRASS = "#79b95a"
ROAD = "#4a4d57"
LINE = "#f2f2f2"

START_TAP = 6.0       # the start screen shows at 5 s; this tap loads the level
LOAD_AT = START_TAP + 1.0 / 60
TOP_SPEED = 25.0

# How far a stop can wander: the press before it and the lift itself may each come 0.2 s
# early or late, and the throttle's 0.2 s dead time may delay the braking.
BRAKING = 2.9  # metres from the first braking step to a standstill at top speed
STOP_LATE = TOP_SPEED * (0.2 + 0.2 + 0.2) + BRAKING + drive.FRONT + 0.6
STOP_EARLY = TOP_SPEED * (0.2 + 0.2 + 0.2)
JITTER = 0.2 + 0.2 + 0.2  # worst relative shift of a hazard's start against a planned press

# Hazards that the truck waits for: (prefab, how far before it the truck arms it, half-width of
# its danger band along the road, seconds after arming until the road is clear).
WAITS = {
    "crosswalk": ("crosswalk", 77.0, 1.6, 3.9, 92.0),
    "crosswalk2": ("crosswalk2", 77.0, 1.6, 3.9, 92.0),
    "railway": ("railway", 61.0, 1.7, 3.0, 70.0),
    "machine": ("road_machine", 60.0, 1.7, 3.0, 70.0),
}
# (prefab, arming distance (a truck that does not brake arrives in the middle of the danger), danger
# half-width, seconds until clear, farthest arming distance at which it still meets the hazard.) Each stop since the last fixed point (the depot,
# the store) adds to how far the truck may be from its planned place: the previous stop's spread
# carries over when it sets off again.
CARRY = 15.5

# Cross traffic: cars leave the spawner every 3 s at this side offset and cross at 15 m/s.
TRAFFIC_OFFSET = 45.0
TRAFFIC_PERIOD = 3.0
TRAFFIC_BLOCKED = (2.79, 3.21)  # seconds after a spawn while a car covers the truck's lane


# ---------------------------------------------------------------------------------------------
# The campaign. Each level: road control points (x, z); the store's distance; the finish area's
# distance; the things along the road as (kind, distance, options).

def _road(*xz):
    """Control points; the last bend is followed by a straightening point 35 m on, so the road
    ends running exactly along +z at x = 0."""
    pts = list(xz)
    (x0, z0), (x1, z1) = pts[-2], pts[-1]
    assert x0 == 0 and x1 == 0, "a road ends on x = 0"
    return pts[:-1] + [(0, z0 + 35), (0, z1)]


LEVELS = {
    1: dict(road=_road((0, 0), (0, 25), (2.5, 50), (-2, 75), (0, 95), (0, 400)), store=140, finish=210,
            things=[("bales", 42, {}), ("radar_slow", 0, {"Limit": 50}), ("horn", 80, {}),
                    ("machine_idle", 70, {"offset": 14})], theme=0),
    # Crosswalks first, one kind at a time.
    2: dict(road=_road((0, 0), (0, 40), (4, 90), (0, 140), (0, 420)), store=210, finish=280,
            things=[("bales", 40, {}), ("crosswalk", 150, {})], theme=1),
    3: dict(road=_road((0, 0), (0, 40), (-5, 100), (0, 150), (0, 430)), store=215, finish=290,
            things=[("crosswalk2", 110, {}), ("bales", 160, {}), ("crosswalk", 275, {"after_store": True})],
            theme=2),
    # The railway crossing.
    4: dict(road=_road((0, 0), (0, 50), (5, 90), (0, 120), (0, 420)), store=210, finish=280,
            things=[("bales", 45, {}), ("railway", 160, {})], theme=3),
    5: dict(road=_road((0, 0), (0, 30), (-4, 70), (0, 110), (0, 460)), store=240, finish=320,
            things=[("crosswalk", 120, {}), ("railway", 190, {}), ("horn", 60, {})], theme=0),
    # Roadside machines and ambient cars.
    6: dict(road=_road((0, 0), (0, 40), (3, 80), (0, 120), (0, 430)), store=220, finish=290,
            things=[("machine", 150, {}), ("ambient", 60, {}), ("horn", 50, {}), ("machine_idle", 100, {"offset": -14})],
            theme=1),
    # Obstacles in the finish area: steer round them (the shove), and cars crossing (the spill).
    7: dict(road=_road((0, 0), (0, 40), (-3, 90), (0, 130), (0, 440)), store=230, finish=300,
            things=[("crosswalk", 140, {}), ("ambient", 90, {}), ("horn", 70, {})],
            theme=2),
    # Cross traffic from a spawner.
    8: dict(road=_road((0, 0), (0, 60), (4, 100), (0, 140), (0, 430)), store=220, finish=290,
            things=[("traffic", 90, {}), ("bales", 150, {})], theme=3),
    # Speed radars below top speed.
    9: dict(road=_road((0, 0), (0, 40), (4, 90), (0, 130), (0, 430)), store=200, finish=290,
            things=[("radar_slow", 0, {"Limit": 50}), ("crosswalk2", 120, {}), ("bales", 60, {})], theme=0),
    10: dict(road=_road((0, 0), (0, 40), (-4, 80), (0, 120), (0, 450)), store=230, finish=310,
             things=[("traffic", 70, {}), ("railway", 160, {}), ("trailers", 110, {})], theme=1),
    # Combinations, rising in number.
    11: dict(road=_road((0, 0), (0, 50), (5, 100), (-3, 150), (0, 190), (0, 480)), store=260, finish=340,
             things=[("crosswalk", 120, {}), ("machine", 200, {}),
                     ("traffic3", 80, {})], theme=2),
    12: dict(road=_road((0, 0), (0, 40), (-5, 90), (4, 140), (0, 190), (0, 490)), store=270, finish=350,
             things=[("traffic", 60, {}), ("crosswalk2", 130, {}), ("railway", 215, {}),
                     ("radar_slow", 0, {"Limit": 50})], theme=3),
    13: dict(road=_road((0, 0), (0, 40), (6, 100), (-4, 160), (0, 200), (0, 560)), store=290, finish=430,
             things=[("crosswalk", 110, {}), ("railway", 210, {}), ("machine", 360, {"after_store": True}),
                     ("ambient", 70, {}), ("trailers", 150, {}), ("horn", 60, {})], theme=0),
    14: dict(road=_road((0, 0), (0, 50), (-6, 110), (3, 160), (0, 200), (0, 560)), store=290, finish=430,
             things=[("traffic", 80, {}), ("crosswalk2", 150, {}), ("machine", 230, {}),
                     ("crosswalk", 360, {"after_store": True})], theme=1),
    15: dict(road=_road((0, 0), (0, 40), (5, 90), (-5, 150), (2, 200), (0, 240), (0, 540)), store=310,
             finish=400, things=[("traffic", 50, {}), ("crosswalk", 110, {}), ("railway", 190, {}),
                                 ("radar_slow", 0, {"Limit": 50}), ("traffic3", 140, {})], theme=2),
    16: dict(road=_road((0, 0), (0, 40), (-4, 90), (5, 150), (-3, 210), (0, 250), (0, 620)), store=300,
             finish=530, things=[("traffic", 70, {}), ("crosswalk2", 130, {}), ("machine", 200, {}),
                                 ("railway", 370, {"after_store": True}), ("crosswalk", 450, {"after_store": True}),
                                 ("trailers", 100, {})], theme=3),
    17: dict(road=_road((0, 0), (0, 40), (5, 100), (-4, 160), (3, 220), (0, 260), (0, 640)), store=300,
             finish=540, things=[("crosswalk", 110, {}), ("railway", 190, {}), ("radar_slow", 0, {"Limit": 50}),
                                 ("crosswalk2", 380, {"after_store": True}),
                                 ("machine", 460, {"after_store": True}), ("ambient", 60, {})], theme=0),
    18: dict(road=_road((0, 0), (0, 40), (-5, 100), (4, 160), (-3, 220), (0, 270), (0, 650)), store=320,
             finish=550, things=[("traffic", 60, {}), ("railway", 130, {}), ("machine", 210, {}),
                                 ("crosswalk", 390, {"after_store": True}),
                                 ("crosswalk2", 470, {"after_store": True}), ("traffic3", 170, {})], theme=1),
    19: dict(road=_road((0, 0), (0, 40), (5, 90), (-4, 150), (4, 210), (-3, 260), (0, 300), (0, 690)),
             store=340, finish=590, things=[("traffic", 45, {}), ("crosswalk", 120, {}), ("machine", 200, {}),
                                            ("radar_slow", 0, {"Limit": 50}),
                                            ("crosswalk2", 430, {"after_store": True}),
                                            ("railway", 510, {"after_store": True}),
                                            ("trailers", 120, {}), ("horn", 80, {})], theme=2),
}
LAST_LEVEL = 19

# The levels whose crash scripts run into one hazard of each kind.
CRASHES = {(2, "crosswalk"), (3, "crosswalk2"), (4, "railway"), (6, "machine"), (8, "traffic"), (9, "radar"),
           (17, "machine_after_store")}

THEMES = [
    dict(grass="#79b95a", houses=["#f0c27b", "#d9826f", "#8fb3d9", "#e8e3d0"], tree="#3f8f44"),
    dict(grass="#8cbf5f", houses=["#c9d6df", "#f6d186", "#f1935c", "#a8d8ea"], tree="#2e7d32"),
    dict(grass="#a7c957", houses=["#e9c46a", "#f4a261", "#e76f51", "#ffffff"], tree="#386641"),
    dict(grass="#6a994e", houses=["#bde0fe", "#ffafcc", "#cdb4db", "#fefae0"], tree="#1b4332"),
]


# ---------------------------------------------------------------------------------------------

ROOT_HEIGHT = {"loading_area": 1.5, "money_bale": 0.6, "radar": 1.5, "store": 1.5, "store_exit": 1.5,
               "sell_wall": 1.5, "finish_area": 1.5, "finish_line": 1.5, "finish_wall": 1.5, "horn": 1.5,
               "crosswalk_arm": 1.5, "crosswalk_exit": 1.5, "crosswalk_end": 1.0, "train_point": 1.5,
               "train_alert": 1.5, "machine_arm": 1.5, "car_exit": 1.5}


class Level:
    def __init__(self, number, desc):
        self.n = number
        self.desc = desc
        self.road = Road(desc["road"])
        self.objects = []
        self.things = sorted(desc["things"], key=lambda t: t[1])
        self.store = float(desc["store"])
        self.finish = float(desc["finish"])
        assert self.road.length > self.finish + 80, "level %d: the road ends before the finish wall" % number
        self.ids = set()
        self.keep_clear = []  # (d0, d1): no roadside scenery here

        self.crashes = {}  # hazard kind -> (events, estimated time of the crash)

    def uid(self, base):
        i = 0
        while "%s%d" % (base, i) in self.ids:
            i += 1
        self.ids.add("%s%d" % (base, i))
        return "%s%d" % (base, i)

    def put(self, id_, prefab, d, offset=0.0, height=None, overrides=None, yaw=None, world=None):
        # An instance's position replaces its prefab root's own, so the root's height is kept here.
        if height is None:
            height = ROOT_HEIGHT.get(prefab, 0.0)
        pos = world if world is not None else self.road.place(d, offset, height)
        o = obj(id_, prefab=prefab, position=pos,
                rotation=[0, round(self.road.yaw(d) if yaw is None else yaw, 3), 0], overrides=overrides)
        self.objects.append(o)
        self.ids.add(id_)
        return o


def fields(component, **values):
    return {"components": {component: values}}


def expand(n):
    """The scene and the input script of level n."""
    L = Level(n, LEVELS[n])
    road = L.road
    # Path positions of the fixed stations (the truck's path position, not its front).
    store_entry = L.store  # the front reaches the unloading area's near face here
    finish_enter = L.finish
    assert road.curvature_free(L.store - 5, L.store + 35), "level %d: the store needs a straight road" % n
    assert road.curvature_free(L.finish - 5, L.finish + 75), "level %d: the finish needs a straight road" % n

    # -- the plan: a person's presses and lifts, worked out stop by stop.
    model = drive.Drive(LOAD_AT, store_entry, finish_enter)
    events = [(START_TAP, "tap"), (LOAD_AT + 1.0, "tap"), (LOAD_AT + drive.LOAD_SECONDS + 1.4, "down")]
    notes = {START_TAP: "the start screen loads the level", LOAD_AT + 1.0: "the first tap starts the run",
             LOAD_AT + drive.LOAD_SECONDS + 1.4: "hold to drive once the 96 boxes are on"}
    horizon = LOAD_AT + 200

    def frames():
        return model.run(sorted(events), horizon)

    waits = []
    radar = None
    traffic = []
    for kind, d, opts in L.things:
        if kind in WAITS:
            waits.append((float(d), kind, opts))
        elif kind == "radar_slow":
            radar = opts
        elif kind == "traffic":
            traffic.append((float(d), opts))

    placed_waits = []
    store_planned = False
    since_fixed = 0

    def plan_store():
        f = frames()
        entry = next(x["entry"] for x in f if x["entry"] is not None)
        up = entry + 2.0
        restart = entry + drive.UNLOAD_SECONDS + 0.5 + JITTER + 0.5
        events.append((up, "up"))
        notes[up] = "the store holds the truck while it unloads"
        if radar is not None:
            if (n, "radar") in CRASHES:
                # Leaving the store at full speed: the slow zone's radar catches the truck.
                L.crashes["radar"] = (sorted(events + [(restart, "down")]), restart + 1.3)
            events.append((restart, "tap"))
            notes[restart] = "a short tap: the truck rolls out of the store and stops before the slow zone"
            events.append((restart + 1.6, "down"))
            notes[restart + 1.6] = "drive through the slow zone from a standstill"
        else:
            events.append((restart, "down"))
            notes[restart] = "a new touch once the stack is empty sets the run going again"
        return entry

    for d, kind, opts in waits:
        if not store_planned and (opts.get("after_store") or d > L.store):
            plan_store()
            store_planned = True
            since_fixed = 0
        prefab, arm_before, band, clear, arm_cap = WAITS[kind]
        carried = CARRY * since_fixed
        late, early = STOP_LATE + carried, STOP_EARLY + carried
        arm_before = max(arm_before, band + 1.0 + late + early - drive.FRONT + 1.5)
        assert arm_before <= arm_cap, "level %d: %s at %g follows too many stops (arming at %.1f m)" % (
            n, kind, d, arm_before)
        f = frames()
        # Lift so that the latest stop leaves the front short of the danger band.
        release_at = d - band - 1.0 - late
        tr = drive.time_at(f, release_at)
        arm_d = d - arm_before - drive.FRONT  # path position at which the front enters the arming trigger
        assert release_at - early + drive.FRONT > d - arm_before + 0.6, \
            "level %d: %s at %g: the earliest stop would not arm it" % (n, kind, d)
        t_arm = drive.time_at(f, arm_d)
        if kind not in L.crashes and (n, kind) in CRASHES:
            # Running into it: the same run, but the finger stays down.
            t_hit = drive.time_at(f, d - band - drive.FRONT)
            L.crashes[kind] = (sorted(events), t_hit)
        if (n, kind + "_after_store") in CRASHES and store_planned:
            t_hit = drive.time_at(f, d - band - drive.FRONT)
            L.crashes[kind + "_after_store"] = (sorted(events), t_hit)
        events.append((tr, "up"))
        notes[tr] = "lift: stop before the %s" % kind
        go = max(t_arm + clear + JITTER + 0.5 + early / TOP_SPEED, tr + 0.45 + JITTER + 0.4)
        since_fixed += 1
        events.append((go, "down"))
        notes[go] = "the %s is clear: drive on" % kind
        placed_waits.append((d, kind, arm_before, opts))
    if not store_planned:
        plan_store()

    f = frames()
    # Cross traffic: each lane goes where the truck passes it in the middle of a gap.
    placed_traffic = []
    for d, opts in traffic:
        # A lane is passed at full speed in the middle of a gap between cars; a stop before it in the
        # same stretch would shift the truck's arrival by more than the gap allows.
        assert not any(w[0] < d + 40 for w in placed_waits if w[0] < L.store) or d > L.store, \
            "level %d: the traffic near %g comes after a stop" % (n, d)
        best = None
        for k in range(-160, 161):
            dd = d + k * 0.25
            t = drive.time_at(f, dd)
            if t is None:
                continue
            phase = (t - LOAD_AT) % TRAFFIC_PERIOD
            # Middle of the free part of the cycle.
            free_mid = (TRAFFIC_BLOCKED[1] - TRAFFIC_PERIOD + TRAFFIC_BLOCKED[0]) / 2
            err = abs(phase - free_mid)
            speed = next(x["v"] for x in f if x["t"] >= t)
            if speed < TOP_SPEED - 0.01 or not road.curvature_free(dd - 8, dd + 8, 6.0):
                continue
            if best is None or err < best[0]:
                best = (err, dd)
        assert best is not None and best[0] < 0.2, "level %d: no gap for the traffic near %g" % (n, d)
        placed_traffic.append(best[1])
        if (n, "traffic") in CRASHES and "traffic" not in L.crashes:
            # Setting off half a spawn period later meets a car in the lane.
            late = [(t + TRAFFIC_PERIOD / 2 if v == "down" and t > LOAD_AT + 5 else t, v) for t, v in sorted(events)]
            late = [e for e in late if e[0] <= drive.time_at(f, best[1]) + TRAFFIC_PERIOD / 2]
            L.crashes["traffic"] = (late, drive.time_at(f, best[1]) + TRAFFIC_PERIOD / 2)

    # The end: the finish area, a swipe through the sell walls (round the obstacles), the reward.
    t_fin = drive.time_at(f, finish_enter - drive.FRONT)
    obstacles = any(k == "finish_obstacles" for k, _, _ in L.things)
    swipe = t_fin + 0.35
    line_t = t_fin + 50.0 / 30.0
    # Every stop may have cost the truck a few tenths of a second: the finger stays down until it
    # surely stands at the finish line, and the panel has long been up when the button is pressed.
    events.append((line_t + 2.5, "up"))
    notes[line_t + 2.5] = "the finish line has stopped the truck"
    if n < LAST_LEVEL:
        events.append((line_t + 5.0, "press"))
        notes[line_t + 5.0] = "take the tripled reward; the next level loads 4 s later"
    else:
        events.append((line_t + 5.0, "tap_final"))
        notes[line_t + 5.0] = "the last level is done: a tap plays it again"

    # -- the scene.
    L.objects.append(obj("truck", prefab="truck", overrides={
        "": {"components": {"PathFollower": {"roadPath": "roadPath"}, "PlayerController": {"mValue": "hud/speedText"}}},
    }))
    L.ids.add("truck")
    L.objects.append(obj("roadPath", [comp("RoadPath", points=[list(p) for p in road.points], spacing=0.25)]))
    ahead = [road.point(12.0 + i * 6.0) for i in range(int((road.length - 12.0) / 6.0))]
    L.objects.append(obj("lookAheadPath", [comp("RoadPath", anchors=[[round(c, 3) for c in p] for p in ahead],
                                                spacing=0.25)]))
    # The look-ahead's sphere rides above the road (down on it, it would pair with the ground at
    # every step); the horn and the railway alert it meets reach from the road up to 3 and more.
    L.objects.append(obj("followBox", [comp("PathFollower2", roadPath="lookAheadPath", speed=0,
                                            endOfPathInstruction="Stop"),
                                       comp("FollowBox", pathFollower="truck"),
                                       comp("SphereShape", radius=0.5, centre=[0, 0.75, 0], isTrigger=True),
                                       comp("PhysicsBody", isKinematic=True, useGravity=False)], tag="FollowBox"))
    L.put("depot", "loading_area", 0.0, overrides={
        "": fields("LoadingArea", cargoPoint="truck/stack", StackBalance="truck/stackBalance")})
    L.keep_clear.append((-10, 14))
    L.put("store", "store", L.store + 14, overrides={
        "": fields("UnLoadingArea", Cargos="truck/stack", starManager="starManager")})
    L.put("storeExit", "store_exit", L.store + 30, overrides={
        "": fields("StoreExit", cargosPoint="truck/stack", truck="truck", profitPoint="store/profitPoint",
                   moneyFountain="store/moneyFountain", particle="store/storeSparkle")})
    L.keep_clear.append((L.store - 5, L.store + 35))
    L.put("finish", "finish_area", L.finish)
    L.put("finishLine", "finish_line", L.finish + 50)
    L.put("finishWall", "finish_wall", L.finish + 70)
    L.keep_clear.append((L.finish - 5, L.finish + 80))
    walls = [(17, 5, "#3cb85c"), (33, 10, "#3a7bd5")]
    for i, (dz, value, colour) in enumerate(walls):
        L.put("sellWall%d" % (i + 1), "sell_wall", L.finish + dz, offset=1.6 if obstacles else 0.0, overrides={
            "": {"components": {"WallValue": {"Value": value}, "MeshRenderer": {"color": colour}}}})
    if obstacles:
        for i, dz in enumerate((25, 41)):
            L.put(L.uid("finishBlock"), "ambient_car", L.finish + dz, offset=-1.6, yaw=90, overrides={
                "": {"components": {"MeshRenderer": {"color": "#ff7043"}}}})

    for d, kind, arm_before, opts in placed_waits:
        prefab = WAITS[kind][0]
        base = L.uid(kind)
        L.keep_clear.append((d - 8, d + 8))
        if kind in ("crosswalk", "crosswalk2"):
            arm = base + "Arm"
            L.put(arm, "crosswalk_arm", d - arm_before)
            L.put(base, prefab, d, overrides={"": fields("CrossWalk" if kind == "crosswalk" else "CrossWalk2",
                                                             crossWalkCol=arm)})
            L.put(base + "End", "crosswalk_end", d, offset=-5.5)
            if kind == "crosswalk":
                L.put(base + "Exit", "crosswalk_exit", d + 12, overrides={
                    "": fields("CrossWalkExit", CrossWalk=base)})
        elif kind == "railway":
            assert abs(road.yaw(d)) < 12, "level %d: the railway needs the road near +z" % n
            p = road.place(d)
            L.put(base, "railway", d, yaw=0, overrides={
                "train": {"components": {"Train": {"direction": round(p[0] + 300.0, 3)}}}})
            L.put(base + "Point", "train_point", d - arm_before, overrides={
                "": fields("TrainPoint", Train=base + "/train", RRSigns=[base + "/signL", base + "/signR"])})
            L.put(base + "Alert", "train_alert", d - arm_before - 4)
        elif kind == "machine":
            assert abs(road.yaw(d)) < 12, "level %d: the machine needs the road near +z" % n
            arm = base + "Arm"
            L.put(arm, "machine_arm", d - arm_before)
            L.put(base, "road_machine", d, world=road.place(d, 11.0), yaw=0, overrides={
                "": fields("EnvExcavator", ColliderEx=arm)})

    if radar is not None:
        # The slow zone right after the store: a truck that leaves at full speed is caught.
        rest = [x for x in frames() if x["entry"] is not None and x["state"] == "prepare"]
        stop_d = rest[0]["d"]
        # The truck rolls 3.4 to 8.4 m after a tap, depending on the throttle cycle; the slow zone
        # begins just past the longest roll, so a start from the shortest one stays below 50 mph.
        radar_d = stop_d + 11.5
        L.put("radar", "radar", radar_d, overrides={
            "": fields("RadarValue", Limit=radar["Limit"]),
            "radarLimitText": fields("WorldText", text=str(radar["Limit"]))})

    # The cars the spawners clone: prefabs, outside the level's own frames.
    templates = ["prefab:traffic_car%d" % i for i in range(4)]
    for dd in placed_traffic:
        base = L.uid("traffic")
        p = road.place(dd)
        L.objects.append(obj(base, prefab="traffic_spawner", position=[round(p[0] + TRAFFIC_OFFSET, 3), 0, p[2]],
                             overrides={"": fields("CarInstantiate", Cars=templates, direction=5, angle=-90)}))
        L.objects.append(obj(base + "Exit", prefab="car_exit", position=[round(p[0] - TRAFFIC_OFFSET, 3), 0, p[2]]))
        L.objects.append(obj(base + "Road", [mesh("box", ROAD, size=[2 * TRAFFIC_OFFSET, 0.08, 6])],
                             position=[p[0], -0.01, p[2]]))
        L.keep_clear.append((dd - 8, dd + 8))

    for kind, d, opts in L.things:
        if kind == "bales":
            for i in range(3):
                L.put(L.uid("bale"), "money_bale", d + 9 * i, offset=0.6 * (i - 1))
        elif kind == "horn":
            L.put(L.uid("horn"), "horn", d)
        elif kind == "machine_idle":
            # A machine digging beside the road, busy before the run starts.
            L.put(L.uid("digger"), "road_machine", d, offset=opts.get("offset", 14), overrides={
                "": {"components": {"EnvExcavator": {"direction": 0, "isAct": True}}}})
        elif kind == "ambient":
            # Cars on a side road along the main one, and a horn where the look-ahead meets them.
            for i in range(3):
                p = road.place(d + 20 * i, -11.0 - 3.5 * (i % 2))
                L.objects.append(obj(L.uid("ambientCar"), prefab="ambient_car", position=p, rotation=[0, 180, 0],
                                     overrides={"": {"components": {"EnvCar": {"direction": 4}}}}))
        elif kind == "trailers":
            for i in range(2):
                p = road.place(d + 30 * i, 12.0 + 3.5 * i)
                L.objects.append(obj(L.uid("trailerRig"), prefab="trailer_car", position=p, rotation=[0, -90, 0],
                                     overrides={"": {"components": {"EnvCar": {"direction": 3 if i else 0}}}}))
        elif kind == "traffic3":
            # Three lanes of traffic on a road beside the main one, running against the truck.
            p = road.place(d + 120, -20.0)
            L.objects.append(obj(L.uid("highway"), prefab="traffic_spawner3", position=[p[0], 0, p[2]],
                                 overrides={"": fields("CarInstantiate3Way", Cars=templates)}))
            q = road.place(max(d - 60, 5.0), -20.0)
            # The lanes run straight from the spawner's waypoints (3.5 apart towards -x): one exit
            # across all three takes every car off the road's end.
            L.objects.append(obj(L.uid("highwayExit"), prefab="car_exit", position=[round(p[0] - 3.5, 4), 0, q[2]],
                                 overrides={"": fields("BoxShape", size=[12, 3, 12])}))
            L.objects.append(obj(L.uid("highwayRoad"), [mesh("box", ROAD, size=[11, 0.08, 200])],
                                 position=[p[0] - 3.5, -0.01, (p[2] + q[2]) / 2]))

    # Flow, cameras and interface.
    L.objects += flow.level_managers()
    L.objects += flow.cameras(follow="truck", offset=(0, 11, -15), look=(0, 1.5, 12), end_offset=(9, 6, -8))
    L.objects.append(obj("starManager", [comp("StarCoinManager", target="hud/coinIcon", StarImgAnim="hud/coinIcon",
                                              CoinPrefab="prefab:ui_coin", canvas="hud", m_parent="hud")]))
    L.objects.append(flow.hud_instance())
    L.objects += scenery(L)
    name = "delivery_level%d" % n
    write("scenes", name, {"name": name, "objects": L.objects})
    write_text(os.path.join("demos", name + ".txt"), script_text(n, sorted(events), notes, obstacles, t_fin, swipe))
    for kind, (evs, t_hit) in sorted(L.crashes.items()):
        evs = [e for e in evs if e[0] < t_hit] + [(t_hit + 1.5, "up"), (t_hit + 5.0, "retry")]
        lines = ["# level %d" % n,
                 "# Runs into the %s of delivery level %d: the finger stays down where the level's own" % (kind, n),
                 "# script lifts it. The game-over panel comes 3.5 s after the crash; the last tap retries."]
        for t, verb in evs:
            lines.append({"tap": "%.2f tap 540 %d" % (t, 960 if t == START_TAP else 760), "down": "%.2f down 540 1300" % t,
                          "up": "%.2f up" % t, "retry": "%.2f tap 540 960" % t}[verb])
        write_text(os.path.join("demos", "delivery_crash_%s.txt" % kind), "\n".join(lines) + "\n")
    return L


def script_text(n, events, notes, obstacles, t_fin, swipe):
    lines = ["# Delivery level %d, played from the launch screen by a player whose store holds \"Level\" %d." % (n, n),
             "# Written by tools/assets/delivery.py from the level's plan; every time may be 0.2 s off."]
    swiped = False
    for t, verb in events:
        if not swiped and t > swipe:
            lines += swipe_lines(swipe, obstacles)
            swiped = True
        note = notes.get(t, "")
        if verb == "tap":
            line = "%.2f tap 540 960" % t if t == START_TAP else "%.2f tap 540 760" % t
        elif verb == "down":
            line = "%.2f down 540 1300" % t
        elif verb == "up":
            line = "%.2f up" % t
        elif verb == "press":
            line = "%.2f press hud/rewardButton" % t
        elif verb == "tap_final":
            line = "%.2f tap 540 960" % t
        lines.append("%-28s # %s" % (line, note) if note else line)
    return "\n".join(lines) + "\n"


def swipe_lines(t, obstacles):
    """A swipe while holding: the truck leans and slides a little for each frame of movement."""
    out = ["# In the finish area: a swipe through the sell walls%s." % (" and past the blocks" if obstacles else "")]
    x = 540
    for i in range(10):
        x += 60
        out.append("%.2f move %d 1300" % (t + 0.02 * i, x))
    return out


def scenery(L):
    road, theme = L.road, THEMES[L.desc.get("theme", 0) % len(THEMES)]
    end = L.finish + 90
    mid_x = sum(road.point(d)[0] for d in range(0, int(end), 20)) / max(1, len(range(0, int(end), 20)))
    objs = [obj("ground", [mesh("plane", theme["grass"], size=[30, 1, (end + 80) / 10]),
                           comp("BoxShape", size=[300, 0.2, end + 80], centre=[0, -0.1, 0])],
                tag="Ground", position=[round(mid_x, 2), -0.02, round((end - 20) / 2, 2)])]
    # The road: short tiles turned along the curve, overlapping a little so no seam shows.
    step = 6.0
    d, i = -10.0, 0
    while d < end:
        c = d + step / 2
        p = road.place(max(c, 0.0)) if c >= 0 else [0.0, 0.0, c]
        yaw = road.yaw(max(c, 0.0)) if c >= 0 else 0.0
        objs.append(obj("road%03d" % i, [mesh("box", ROAD, size=[7, 0.1, step + 0.35])],
                        position=[p[0], 0.0, p[2]], rotation=[0, round(yaw, 3), 0]))
        if c >= 0:
            objs.append(obj("line%03d" % i, [mesh("box", LINE, size=[0.2, 0.02, 3.0])],
                            position=[p[0], 0.06, p[2]], rotation=[0, round(yaw, 3), 0]))
        d += step
        i += 1

    def clear(dd):
        return all(not (a - 6 <= dd <= b + 6) for a, b in L.keep_clear)
    k = 0
    dd = -5.0
    while dd < end:
        for side in (-1, 1):
            if clear(dd):
                off = side * (8.5 + (k * 7) % 3)
                objs.append(obj("tree%s%02d" % ("L" if side < 0 else "R", k),
                                [mesh("cylinder", "#7a5230", size=[0.35, 1.6, 0.35], centre=[0, 0.8, 0]),
                                 mesh("sphere", theme["tree"], size=[2.4, 2.4, 2.4], centre=[0, 2.6, 0])],
                                position=road.place(dd, off)))
        dd += 13.0
        k += 1
    k = 0
    dd = 12.0
    while dd < end:
        for side in (-1, 1):
            if clear(dd) and clear(dd + 5) and clear(dd - 5):
                h = 4 + (k * 5 + (3 if side > 0 else 0)) % 6
                objs.append(obj("house%s%02d" % ("L" if side < 0 else "R", k),
                                [mesh("box", theme["houses"][(k + (side > 0)) % 4], size=[7, h, 9], centre=[0, h / 2, 0]),
                                 mesh("box", "#7d4b3a", size=[7.4, 0.6, 9.4], centre=[0, h + 0.3, 0])],
                                position=road.place(dd, side * 17), rotation=[0, round(road.yaw(dd), 3), 0]))
        dd += 24.0
        k += 1
    return objs


def build():
    prefabs.build()
    for n in sorted(LEVELS):
        expand(n)
    # Build index 0 is the launch screen; "Level" N is build index N, up to the last level,
    # which replays itself from then on.
    write("games", "delivery", {"game": "delivery", "title": "Delivery run",
                                "scenes": ["delivery_launch"] + ["delivery_level%d" % n for n in sorted(LEVELS)],
                                "demo": {"input": "delivery_level1.txt", "seconds": 52}})
