"""Stations and customers of the idle road: prefabs and what a map places.

The idle maps place these through the functions below; each says what the map
must give it. Conventions shared with the road:

- Layers: carriers (the idle-road cars) are on layer CARRIER_LAYER and probe
  CARRIER_MASK ahead of them; customers are on CUSTOMER_LAYER and probe
  CUSTOMER_MASK. Nothing else may sit on these layers, or cars and customers
  queue behind it.
- Positions are world coordinates; `yaw` is the heading of the car road at
  that point in degrees (0: the road runs along +z, 90: along +x). Station,
  order-point and drop-point triggers sit across the car road there, so the
  carriers driving the road pass through them.
- The scene's GameManager must carry `game_manager_fields(goal_ids)`: the
  order items customers receive, the goal points and money popups of the
  drop points, and the smoke puff.
- Store keys read: "Checkout01".."Checkout03" (production intervals),
  "CustomerCapacity01".."03" (customer limits), "Level" (stacking pattern of
  type-3 stations) and "FirstTime" (the employee). The road manager's first
  run writes them.

build() writes the prefabs and the scenario scene tests/data/stations_yard.json.
"""
import json
import math
import os

from common import comp, obj, mesh, write, ROOT

CARRIER_LAYER = 8
CARRIER_MASK = 1 << CARRIER_LAYER
CUSTOMER_LAYER = 9
CUSTOMER_MASK = 1 << CUSTOMER_LAYER

# One colour per order type / station type / tier 1..3, used on the station,
# its items, its order point, its customers' shirts and the goal point.
TYPE_COLOURS = {1: "#3fbf6a", 2: "#f08a24", 3: "#8e5bd6"}
TYPE_NAMES = {1: "COFFEE", 2: "CAKE", 3: "GIFT"}
CUSTOMER_TAGS = {1: "Customer", 2: "Customer2", 3: "Customer3"}
DROP_PAY = {1: 10, 2: 30, 3: 90}

# How far the customers' road runs beside the car road at an order point:
# clear of the road's edge (1.3) and the counter, close enough that the
# whole walk stays in a portrait camera's view of the road.
CUSTOMER_ROAD_OFFSET = 3.5
# The customers' walk in the order point's frame (x to the right of the car
# road, z along it): in from further out and behind the point, beside the
# road past it, and out again. The queue forms on the way in.
CUSTOMER_WALK = [[2.2, -9], [0.7, -6.5], [0, -3.5], [0, 0], [0, 3.5], [0.7, 6.5], [2.2, 9]]


# ---- placement helpers ------------------------------------------------------

def _rot(yaw, v):
    """Turns a local offset (x right, z along the road) by the road's heading."""
    a = math.radians(yaw)
    x, y, z = v
    return [x * math.cos(a) + z * math.sin(a), y, -x * math.sin(a) + z * math.cos(a)]


def _at(pos, yaw, local):
    r = _rot(yaw, local)
    return [round(pos[0] + r[0], 3), round(pos[1] + r[1], 3), round(pos[2] + r[2], 3)]


# ---- prefabs ------------------------------------------------------------------

def item_prefab(kind):
    """An item of station type `kind`: small, in the type's colour and shape."""
    c = TYPE_COLOURS[kind]
    if kind == 1:  # a cup with a lid
        parts = [mesh("cylinder", c, size=[0.35, 0.45, 0.35], centre=[0, 0.22, 0]),
                 mesh("cylinder", "#ffffff", size=[0.38, 0.06, 0.38], centre=[0, 0.47, 0])]
    elif kind == 2:  # a cake box with a ribbon
        parts = [mesh("box", c, size=[0.5, 0.35, 0.5], centre=[0, 0.18, 0]),
                 mesh("box", "#ffffff", size=[0.52, 0.06, 0.1], centre=[0, 0.36, 0])]
    else:  # a gift: cube with a bow
        parts = [mesh("box", c, size=[0.55, 0.55, 0.55], centre=[0, 0.28, 0]),
                 mesh("sphere", "#ffd23f", size=[0.22, 0.22, 0.22], centre=[0, 0.62, 0])]
    write("prefabs", "item_%d" % kind, {"objects": [obj("item", parts + [comp("Animator")])]})


def money_popup_prefab(value):
    """A money popup showing "+value" that floats up and goes after 1 s."""
    name = "money_popup_%d" % value
    write("prefabs", name, {"objects": [
        obj("popup", [comp("WorldText", text="+%d" % value, color="#ffd23f", size=0.9),
                      comp("MoneyPopup", lifetime=1.0, riseSpeed=1.5)])]})
    return "prefab:" + name


def smoke_prefab():
    """The smoke puff (the GameManager's hitSmoke): a short grey burst that removes itself."""
    write("prefabs", "hit_smoke", {"objects": [
        obj("smoke", [comp("ParticleEmitter", looping=False, duration=0.35, rateOverTime=60, startLifetime=1.2,
                           startSpeed=2.5, startSize=0.7, spreadAngle=70, color="#b9bcc2"),
                      comp("SmokePuff", lifetime=2.0)])]})


# Across the car road and just beyond its edges; 2 m along it, so the
# neighbouring triggers keep stretches of road of their own.
STATION_TRIGGER = [3.4, 3, 2.0]


def station_prefab(kind):
    """A production station: the trigger across the car road at its origin, the
    kiosk and its stand close beside the road on its right (local +x)."""
    c = TYPE_COLOURS[kind]
    write("prefabs", "station_%d" % kind, {"objects": [
        obj("station", [comp("BoxShape", size=STATION_TRIGGER, centre=[0, 1.5, 0], isTrigger=True),
                        comp("CollectorIncome", itemStandTransform="stand", collectorType=kind, collectorCapasity=6,
                             Order=["prefab:item_1", "prefab:item_2", "prefab:item_3"])], children=[
            obj("kiosk", [mesh("box", "#eeeae0", size=[1.4, 2.0, 1.8], centre=[0, 1.0, 0]),
                          mesh("box", c, size=[1.7, 0.4, 2.0], centre=[0, 2.2, 0])], position=[4.7, 0, 0]),
            obj("sign", [mesh("box", "#ffffff", size=[0.1, 0.6, 1.9]),
                         comp("WorldText", text=TYPE_NAMES[kind], color=c, size=0.4)], position=[3.95, 2.9, 0]),
            obj("standBase", [mesh("box", "#8d6e52", size=[1.6, 0.2, 1.8])], position=[2.65, 0.5, -0.25]),
            # The stand holds nothing but items; its pattern grows towards -x and -z from here.
            obj("stand", [], position=[3.3, 0.6, 0.5]),
        ]),
    ]})


def order_point_prefab(kind):
    """An order point: the trigger (tag "OrderPoint") spans the car road at its
    origin and the customers' road CUSTOMER_ROAD_OFFSET to the right; a narrow
    counter between them and the queue spots along the customers' road
    behind it. 2.4 m along the road: a waiting customer stands inside it."""
    c = TYPE_COLOURS[kind]
    d = CUSTOMER_ROAD_OFFSET
    spots = [obj("queueSpot%d" % i, [mesh("cylinder", "#ffffff" if i == 0 else c, size=[0.8, 0.03, 0.8])],
                 position=[d, 0.02, -1.5 * i]) for i in range(4)]
    write("prefabs", "order_point_%d" % kind, {"objects": [
        obj("orderPoint", [comp("BoxShape", size=[d + 3.5, 3, 2.4], centre=[d / 2 + 0.25, 1.5, 0], isTrigger=True),
                           comp("OrderPoint", orderPointType=kind)], tag="OrderPoint", children=[
            obj("counter", [mesh("box", "#f4efe6", size=[0.7, 1.0, 2.0], centre=[0, 0.5, 0]),
                            mesh("box", c, size=[0.9, 0.12, 2.2], centre=[0, 1.06, 0])], position=[d - 1.3, 0, 0]),
            obj("awning", [mesh("box", c, size=[1.6, 0.12, 2.6])], position=[d - 0.9, 2.4, 0]),
            obj("sign", [mesh("box", "#ffffff", size=[0.1, 0.6, 2.4]),
                         comp("WorldText", text="ORDER " + TYPE_NAMES[kind], color=c, size=0.35)],
                position=[d - 1.3, 3.0, 0]),
        ] + spots),
    ]})


# How far left of the car road (local -x) a drop point's platform and goal crates stand.
DROP_GOALS_X = 3.2


def drop_point_prefab():
    """A drop point: the trigger (tag "SPoint") across the car road and a loading platform beside it."""
    write("prefabs", "drop_point", {"objects": [
        obj("dropPoint", [comp("BoxShape", size=[3.4, 3, 2.5], centre=[0, 1.5, 0], isTrigger=True)], tag="SPoint",
            children=[
                obj("stripe", [mesh("box", "#ffd23f", size=[2.6, 0.03, 1.2])], position=[0, 0.04, 0]),
                obj("platform", [mesh("box", "#7c8594", size=[1.8, 0.6, 6])], position=[-DROP_GOALS_X, 0.3, 0]),
            ]),
    ]})


def goal_point_prefab(kind):
    """The goal point of tier `kind`: a crate in the tier's colour the delivered items land in."""
    c = TYPE_COLOURS[kind]
    write("prefabs", "goal_point_%d" % kind, {"objects": [
        obj("goal", [mesh("box", c, size=[1.4, 0.9, 1.4], centre=[0, -0.45, 0]),
                     comp("WorldText", text="+%d" % DROP_PAY[kind], color="#ffffff", size=0.4)])]})


def customer_end_prefab():
    """The end of the customers' road (tag "CustomerEnd"): customers walking in are removed."""
    write("prefabs", "customer_end", {"objects": [
        obj("customerEnd", [comp("BoxShape", size=[2.5, 3, 1.0], centre=[0, 1.5, 0], isTrigger=True)],
            tag="CustomerEnd", children=[
                # A low gateway the customers walk out through (a tall door
                # would hide them from the camera above the road).
                obj("mat", [mesh("box", "#5b4636", size=[2.0, 0.04, 1.0])], position=[0, 0.02, 0]),
                obj("postL", [mesh("box", "#5b4636", size=[0.15, 1.1, 0.15], centre=[0, 0.55, 0])], position=[-1.0, 0, 0]),
                obj("postR", [mesh("box", "#5b4636", size=[0.15, 1.1, 0.15], centre=[0, 0.55, 0])], position=[1.0, 0, 0]),
            ]),
    ]})


SKINS = ["#f1c27d", "#e0ac69", "#c68642", "#8d5524", "#ffdbac", "#d19a6a", "#a86b3c", "#f6d2b0"]
HAIR = ["#2b1d0e", "#6b3e1d", "#e6c15a", "#1b1b1b", "#a0522d", "#444444", "#c0392b", "#3b2a1a"]
HEAT = ["#ff9f43", "#ff6b3d", "#e8342b"]


def customer_prefab(kind, variant):
    """A customer of order type `kind`: shirt in the type's colour, a type mark
    on the head (1 a cap, 2 a wide hat, 3 a tall crown), and the item it wants
    floating above; `variant` changes skin, hair and height."""
    c = TYPE_COLOURS[kind]
    h = 1.0 + 0.06 * (variant % 4)
    head_y = 1.45 * h
    marks = {1: [mesh("cylinder", c, size=[0.42, 0.12, 0.42], centre=[0, head_y + 0.24, 0])],
             2: [mesh("cylinder", c, size=[0.75, 0.05, 0.75], centre=[0, head_y + 0.2, 0]),
                 mesh("cylinder", c, size=[0.38, 0.22, 0.38], centre=[0, head_y + 0.3, 0])],
             3: [mesh("cylinder", "#ffd23f", size=[0.36, 0.4, 0.36], centre=[0, head_y + 0.4, 0])]}[kind]
    name = "customer%d_%d" % (kind, variant)
    write("prefabs", name, {"objects": [
        obj("customer", [
            comp("PathFollower", speed=3, endOfPathInstruction="Stop"),
            comp("Animator"),
            comp("Customer", holdPoint="hold", pointCheck="probe", checkDistance=0.4, whatIsCustomer=CUSTOMER_MASK,
                 CustomerCapacity=1, MoneyValue=["prefab:money_popup_10", "prefab:money_popup_30",
                                                  "prefab:money_popup_90"]),
            comp("ColorLerp", _meshRenderer="body", _colors=HEAT, _lerpTime=1.5),
            comp("PhysicsBody", isKinematic=True, useGravity=False),
            comp("BoxShape", size=[0.7, 1.8 * h, 0.7], centre=[0, 0.9 * h, 0]),
        ], tag=CUSTOMER_TAGS[kind], layer=CUSTOMER_LAYER, children=[
            obj("body", [mesh("box", c, size=[0.6, 0.75 * h, 0.4], centre=[0, 0.95 * h, 0])]),
            obj("legs", [mesh("box", "#34495e", size=[0.5, 0.6 * h, 0.35], centre=[0, 0.3 * h, 0])]),
            obj("head", [mesh("sphere", SKINS[variant], size=[0.45, 0.45, 0.45], centre=[0, head_y, 0]),
                         mesh("sphere", HAIR[variant], size=[0.47, 0.2, 0.47], centre=[0, head_y + 0.14, -0.03])] + marks),
            obj("wish", [mesh("sphere", "#ffffff", size=[0.55, 0.55, 0.1])], position=[0, head_y + 0.9, 0], children=[
                obj("wishItem", [mesh("box", c, size=[0.28, 0.28, 0.05])], position=[0, 0, -0.06])]),
            obj("hold", [], position=[0, 1.0 * h, 0.45]),
            obj("probe", [], position=[0, 0.9 * h, 0.95]),
        ]),
    ]})
    return "prefab:" + name


EMPLOYEE_START = 21.0  # metres along the car road: half a lap away from where the first car starts


def employee_prefab():
    """The employee: a worker driving a small delivery cart. It is a tier-1
    carrier ("Car01", carType 1) so the stations serve it and it hands its
    items to the tier-1 order point or the drop point like any tier-1 car;
    the road manager drives it with the other cars. It starts EMPLOYEE_START
    metres along its road, clear of the first car and the spawn gate. Its
    body (worker and cart) is its last child, as a car's is."""
    length, width, height = 1.4, 0.9, 1.2
    comps, kids, extra = carrier(1, length=length, width=width, height=height)
    write("prefabs", "employee", {"objects": [
        obj("employee", [comp("PathFollower", speed=3, endOfPathInstruction="Loop",
                              distanceTravelled=EMPLOYEE_START), comp("Animator")] + comps, kids + [
            obj("body", [mesh("box", "#95a5a6", size=[0.8, 0.5, 0.8], centre=[0, 0.55, 0.3]),
                         mesh("cylinder", "#222222", size=[0.3, 0.1, 0.3], centre=[0.45, 0.15, 0.3]),
                         mesh("cylinder", "#222222", size=[0.3, 0.1, 0.3], centre=[-0.45, 0.15, 0.3])], children=[
                obj("worker", [mesh("box", "#2e86de", size=[0.55, 0.9, 0.35], centre=[0, 1.0, -0.45]),
                               mesh("sphere", "#f1c27d", size=[0.4, 0.4, 0.4], centre=[0, 1.65, -0.45]),
                               mesh("cylinder", "#ffd23f", size=[0.45, 0.12, 0.45], centre=[0, 1.88, -0.45])]),
            ]),
        ], tag="Car01", **extra),
    ]})


# ---- what a map places ----------------------------------------------------------

def carrier(tier, length=3.0, width=1.6, height=1.4, prefix=""):
    """The carrier parts of an idle-road car template of `tier` (1..5).

    Returns (components, children, extra) to merge into the car template's
    root object: `components` (CarType, a kinematic PhysicsBody and one box
    shape sized length x width x height), `children` (the hold point, with its
    Animator, and the probe point ahead of the nose) and `extra`, keywords for
    obj(): the carrier layer. The car's tag ("Car01".."Car05") and its
    PathFollower are the road's; the template's body must stay its last child
    (merges replace it), so put these children before the body. `prefix`
    keeps the children's ids unique when the car sits in a scene file."""
    probe_z = length / 2 + 0.5  # clear of the car's own box, 0.4 radius
    components = [
        comp("CarType", carType=tier, holdPoint=prefix + "hold", pointCheck=prefix + "probe", checkDistance=0.4,
             whatIsEmployee=CARRIER_MASK),
        comp("PhysicsBody", isKinematic=True, useGravity=False),
        comp("BoxShape", size=[width, height, length], centre=[0, height / 2, 0]),
    ]
    children = [
        obj(prefix + "hold", [comp("Animator")], position=[0, height + 0.1, -length / 4]),
        obj(prefix + "probe", [], position=[0, height / 2, probe_z]),
    ]
    return components, children, {"layer": CARRIER_LAYER}


def station(id_, kind, pos, yaw=0, capacity=6, flip=False):
    """A production station of type `kind` (1..3) whose trigger sits across the
    car road at `pos`, its kiosk on the right of the road (on the left with
    flip). The map gives: a road the tier-1..3 carriers drive through `pos`,
    and the "Checkout0k" interval key (the road manager's first run)."""
    ov = {"": {"components": {"CollectorIncome": {"collectorCapasity": capacity}}}}
    return [obj(id_, prefab="station_%d" % kind, position=pos, rotation=[0, yaw + (180 if flip else 0), 0],
                overrides=ov)]


def order_point(id_, kind, pos, yaw=0, customers_per_spawn_variants=8):
    """An order point of tier `kind` at `pos` on the car road, with its own
    customers: the customers' road (a RoadPath) beside the car road, the end
    trigger ("CustomerEnd") and a CustomerManager that spawns type-`kind`
    customers on it. The map gives: the car road through `pos` (carriers of
    tier `kind` hand their items over here) and a clear strip of about 6 x 20
    units on the right of the road; the limit "CustomerCapacity0k"."""
    d = CUSTOMER_ROAD_OFFSET
    road = [_at(pos, yaw, [d + x, 0, z]) for x, z in CUSTOMER_WALK]
    path_id = id_ + "CustomerRoad"
    templates = ["prefab:customer%d_%d" % (kind, v) for v in range(customers_per_spawn_variants)]
    return [
        obj(id_, prefab="order_point_%d" % kind, position=pos, rotation=[0, yaw, 0]),
        obj(path_id, [comp("RoadPath", anchors=road, spacing=0.25)]),
        obj(id_ + "CustomerEnd", prefab="customer_end", position=_at(pos, yaw, [d + 2.0, 0, 8.6]),
            rotation=[0, yaw + 20, 0]),
        obj(id_ + "Customers", [comp("CustomerManager", Customers=templates, Paths=[path_id], orderPointType=kind)],
            position=road[0]),
    ]


def drop_point(id_, pos, yaw=0):
    """A drop point (tag "SPoint") across the car road at `pos` and the three
    goal points on its platform. Returns (objects, goal_ids); give goal_ids to
    game_manager_fields. A map has one set of goal points: place one drop
    point with goals, others with drop_point_only."""
    goals = []
    ids = []
    for k in (1, 2, 3):
        gid = "%sGoal%d" % (id_, k)
        ids.append(gid)
        goals.append(obj(gid, prefab="goal_point_%d" % k, position=_at(pos, yaw, [-DROP_GOALS_X, 1.5, -2 + 2 * (k - 1)]),
                         rotation=[0, yaw, 0]))
    return drop_point_only(id_, pos, yaw) + goals, ids


def drop_point_only(id_, pos, yaw=0):
    """A further drop point; its items fly to the map's one set of goal points."""
    return [obj(id_, prefab="drop_point", position=pos, rotation=[0, yaw, 0])]


def game_manager_fields(goal_ids, income_popups=(1, 3, 9)):
    """Fields of the scene's GameManager: `Orders` (items customers receive),
    `GoalPoints`, `MoneyValues` (10, 30, 90 for the drop points, then the
    income points' popups) and `hitSmoke`."""
    return {
        "Orders": ["prefab:item_1", "prefab:item_2", "prefab:item_3"],
        "GoalPoints": list(goal_ids),
        "MoneyValues": ["prefab:money_popup_%d" % v for v in (10, 30, 90) + tuple(income_popups)],
        "hitSmoke": "prefab:hit_smoke",
    }


def managers(id_, employee_road_id):
    """The EmployeeManager: on the very first run of a fresh store it places
    the employee on `employee_road_id`: the car road the first car drives
    (the road manager's first path), since the employee is a carrier that the
    road manager speeds up and moves to a new layout with the cars."""
    return [obj(id_, [comp("EmployeeManager", Emplooyes=["prefab:employee"], Paths=[employee_road_id])])]


# ---- the scenario yard ------------------------------------------------------------

def yard_scene():
    """A small yard for the scenario tests: a loop road with stations, an
    order point of each tier with its customers, a drop point, three carriers
    of tiers 1..3, and the employee manager with its road."""
    # A rectangle loop: up the left side along +z, back down the right side.
    loop = [[0, 0, 0], [0, 0, 30], [0, 0, 60], [0, 0, 90], [-4, 0, 98], [-15, 0, 101], [-26, 0, 98], [-30, 0, 90],
            [-30, 0, 60], [-30, 0, 30], [-30, 0, 0], [-26, 0, -8], [-15, 0, -11], [-4, 0, -8]]
    objects = [
        obj("gameManager", [comp("GameManager", **game_manager_fields(["dropGoal1", "dropGoal2", "dropGoal3"]))]),
        obj("scoreManager", [comp("ScoreManager")]),
        obj("player", [comp("PlayerController")]),
        obj("carRoad", [comp("RoadPath", anchors=loop, closed=True, spacing=0.25)]),
        obj("employeeRoad", [comp("RoadPath", anchors=[[-30, 0, 10], [-30, 0, 80]], spacing=0.25)]),
    ]
    # Up the left side (heading +z): a station of each type, the tier-1 order
    # point and the drop point, where tiers 2 and 3 deliver what they carry.
    objects += station("station1", 1, [0, 0, 8])
    objects += station("station2", 2, [0, 0, 16])
    objects += station("station3", 3, [0, 0, 24])
    objects += order_point("order1", 1, [0, 0, 40])
    drop, _ = drop_point("drop", [0, 0, 70])
    objects += drop
    # Down the right side (heading -z): stations again, then the tier-2 and tier-3 order points.
    objects += station("station4", 1, [-30, 0, 84], yaw=180)
    objects += station("station5", 2, [-30, 0, 76], yaw=180)
    objects += order_point("order2", 2, [-30, 0, 55], yaw=180)
    objects += order_point("order3", 3, [-30, 0, 25], yaw=180)
    for tier, start in ((1, 0.0), (2, -12.0), (3, -24.0)):
        comps, kids, extra = carrier(tier, prefix="car%d" % tier)
        body = obj("car%dBody" % tier, [mesh("box", TYPE_COLOURS[tier], size=[1.6, 1.2, 3.0], centre=[0, 0.6, 0])])
        objects.append(obj("car%d" % tier, [comp("PathFollower", roadPath="carRoad", speed=5,
                                                 distanceTravelled=start)] + comps,
                           kids + [body], tag="Car%02d" % tier, **extra))
    objects += managers("employees", "employeeRoad")
    # To look at: grass, and a camera riding behind the tier-1 carrier.
    objects.append(obj("ground", [mesh("plane", "#79b95a", size=[12, 1, 16])], position=[-15, -0.02, 45]))
    objects += [
        obj("mainCamera", [comp("Camera", fieldOfView=60)], position=[10, 14, -10]),
        obj("vcam", [comp("VirtualCamera", priority=1, follow="car1", lookAt="car1", offset=[14, 13, -12],
                          lookOffset=[-2, 0, 6])], position=[10, 14, -10]),
    ]
    return {"name": "stations_yard", "objects": objects}


def build():
    for k in (1, 2, 3):
        item_prefab(k)
        station_prefab(k)
        order_point_prefab(k)
        goal_point_prefab(k)
    for v in (1, 3, 5, 9, 10, 25, 30, 90, 125, 625):
        money_popup_prefab(v)
    smoke_prefab()
    drop_point_prefab()
    customer_end_prefab()
    employee_prefab()
    for k in (1, 2, 3):
        for v in range(8):
            customer_prefab(k, v)
    path = os.path.join(ROOT, "tests", "data", "stations_yard.json")
    with open(path, "w") as f:
        json.dump(yard_scene(), f, indent=1)
        f.write("\n")
