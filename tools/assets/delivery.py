"""The delivery run: the truck prefab, the box, the coin, and level 1.

Units are metres; the road runs along +z. The truck starts inside the
loading area; 96 boxes hop onto it, it drives past money bales and a speed
radar to the store, unloads, leaves through the store exit with its money
fountain, enters the finish area, passes two sell walls and stops at the
finish line."""
from common import comp, obj, rect, image, label, click, mesh, write
import flow

ROAD = "#4a4d57"
LINE = "#f2f2f2"
GRASS = "#79b95a"
TRUCK_RED = "#d8392b"
TRUCK_BLUE = "#2f63c9"
BOX = "#c9934f"
TYRE = "#1f1f22"

STACK_SCALE = 0.25


def box_prefab():
    """A cargo box: its collision shape is a trigger with no body until a crash spills it."""
    write("prefabs", "box", {"objects": [
        obj("box", [mesh("box", BOX, size=[1.4, 1.4, 1.4]),
                    comp("BoxShape", size=[1.4, 1.4, 1.4], isTrigger=True),
                    comp("Cargo")], tag="Untagged"),
    ]})


def ui_coin_prefab():
    write("prefabs", "ui_coin", {"objects": [
        image("uiCoin", 0, 0, 64, 64, "#ffc93c", round_=True, raycast=False)]})


def wheel(id_, x, z):
    return obj(id_, [comp("PhysicsWheel", radius=0.45, suspensionDistance=0.2)], position=[x, 0.45, z], children=[
        obj(id_ + "Model", [mesh("cylinder", TYRE, size=[0.9, 0.35, 0.9])], rotation=[0, 0, 90])])


def truck_prefab():
    parcels = []
    for i in range(12):  # the small parcels sold at the sell walls
        parcels.append(obj("parcel%02d" % i, [mesh("box", "#e8d27a", size=[0.3, 0.25, 0.3])], tag="Cargo",
                           position=[-0.85 + 0.34 * (i % 6), 1.25, -2.35 + 0.32 * (i // 6)]))
    stack = obj("stack", [comp("CargoPoint"), comp("PhysicsBody", isKinematic=True, useGravity=False)],
                position=[-2.25 * STACK_SCALE, 1.3, 0.9], scale=STACK_SCALE, children=[
                    # The extra child: the unloading area needs two children to take a box,
                    # so this marker lets the last box leave.
                    obj("stackBase", [mesh("box", "#8a8f99", size=[5.2, 0.2, 8.6], centre=[2.25, -0.8, -3])]),
                ])
    body = obj("body", [comp("VehicleRotation")], children=[
        obj("cab", [mesh("box", TRUCK_RED, size=[2.2, 1.9, 1.7])], position=[0, 1.45, 2.2]),
        obj("window", [mesh("box", "#22303f", size=[1.9, 0.7, 0.05])], position=[0, 1.85, 3.06]),
        obj("bed", [mesh("box", TRUCK_BLUE, size=[2.4, 0.35, 4.4])], position=[0, 0.95, -0.6]),
        obj("chassis", [mesh("box", "#2b2d33", size=[2.0, 0.3, 5.6])], position=[0, 0.6, 0.1]),
        obj("lampL", [mesh("box", "#000000", size=[0.35, 0.2, 0.08])], tag="breakeLamp", position=[-0.9, 0.95, -2.85]),
        obj("lampR", [mesh("box", "#000000", size=[0.35, 0.2, 0.08])], tag="breakeLamp", position=[0.9, 0.95, -2.85]),
    ] + parcels)
    root = obj("truck", [
        comp("PathFollower", speed=0, endOfPathInstruction="Stop"),
        comp("PlayerController", mValue="speedLabel", CargoPoint="stack", StackBalance="stackBalance"),
        comp("CarController", breakForce=0,
             frontLeftWheelCollider="wheelFL", frontRightWheelCollider="wheelFR",
             rearLeftWheelCollider="wheelRL", rearRightWheelCollider="wheelRR",
             frontLeftWheelTransform="wheelFLModel", frontRightWheeTransform="wheelFRModel",
             rearLeftWheelTransform="wheelRLModel", rearRightWheelTransform="wheelRRModel"),
        comp("PhysicsBody", isKinematic=True, useGravity=False, mass=2000),
        comp("BoxShape", size=[2.4, 2.2, 5.8], centre=[0, 1.2, 0]),
    ], [
        body, stack,
        obj("stackBalance", [comp("PhysicsBody", isKinematic=True, useGravity=False)], position=[0, 1.3, -0.6]),
        wheel("wheelFL", -1.05, 2.0), wheel("wheelFR", 1.05, 2.0),
        wheel("wheelRL", -1.05, -1.9), wheel("wheelRR", 1.05, -1.9),
        obj("speedLabel", [comp("Text", text="0")]),
    ], tag="Truck")
    write("prefabs", "truck", {"objects": [root]})


def road_path(length):
    # A gentle S between the loading area and the store; straight at both ends.
    return [[0, 0, 0], [0, 0, 30], [2.5, 0, 60], [-2.0, 0, 95], [0, 0, 125], [0, 0, 160], [0, 0, length]]


def trigger(id_, pos, size, tag=None, components=(), children=(), visual=None):
    comps = [comp("BoxShape", size=size, isTrigger=True)] + list(components)
    if visual:
        comps.append(visual)
    return obj(id_, comps, children, position=pos, tag=tag)


def scenery(length):
    objs = [obj("ground", [mesh("plane", GRASS, size=[12, 1, 36]), comp("BoxShape", size=[120, 0.2, 360], centre=[0, -0.1, 0])],
                tag="Ground", position=[0, -0.02, length / 2])]
    # Road tiles following the gentle S (approximate: the road is wide).
    xs = {0: 0, 30: 0, 60: 2.5, 95: -2.0, 125: 0}
    def road_x(z):
        keys = sorted(xs)
        for a, b in zip(keys, keys[1:]):
            if a <= z <= b:
                t = (z - a) / (b - a)
                return xs[a] + (xs[b] - xs[a]) * (3 * t * t - 2 * t * t * t)
        return 0
    z = -10
    i = 0
    while z < length + 20:
        x = road_x(z + 5)
        objs.append(obj("road%02d" % i, [mesh("box", ROAD, size=[7, 0.1, 10.2])], position=[x, 0.0, z + 5]))
        objs.append(obj("line%02d" % i, [mesh("box", LINE, size=[0.2, 0.02, 4])], position=[x, 0.06, z + 5]))
        z += 10
        i += 1
    for k in range(22):
        zz = -5 + k * 12
        for side, sx in (("L", -1), ("R", 1)):
            x = road_x(zz) + sx * (8.5 + (k * 7) % 3)
            objs.append(obj("tree%s%02d" % (side, k), [mesh("cylinder", "#7a5230", size=[0.35, 1.6, 0.35], centre=[0, 0.8, 0]),
                                                       mesh("sphere", "#3f8f44" if k % 2 else "#4da34f", size=[2.4, 2.4, 2.4], centre=[0, 2.6, 0])],
                            position=[x, 0, zz]))
    houses = ["#f0c27b", "#d9826f", "#8fb3d9", "#e8e3d0"]
    for k in range(11):
        zz = 10 + k * 22
        for side, sx in (("L", -1), ("R", 1)):
            h = 4 + (k * 5 + (3 if sx > 0 else 0)) % 6
            objs.append(obj("house%s%02d" % (side, k), [mesh("box", houses[(k + (sx > 0)) % 4], size=[7, h, 9], centre=[0, h / 2, 0]),
                                                        mesh("box", "#7d4b3a", size=[7.4, 0.6, 9.4], centre=[0, h + 0.3, 0])],
                            position=[road_x(zz) + sx * 16, 0, zz]))
    return objs


def delivery_level1():
    length = 260.0
    pile_children = []
    for i in range(96):
        col, row, layer = i % 6, (i // 6) % 4, i // 24
        pile_children.append(obj("pileBox%02d" % i, prefab="box", position=[1.5 * col, 1.5 * layer + 0.7, 1.5 * row]))
    store_z = 118.0
    objects = [
        # The truck comes first: the finish area looks up the scene's first PathFollower.
        obj("truck", prefab="truck", position=[0, 0, 0]),
        obj("roadPath", [comp("RoadPath", anchors=road_path(length), spacing=0.25)]),
        obj("lookAheadPath", [comp("RoadPath", anchors=[[p[0], p[1], p[2] + 12] for p in road_path(length)], spacing=0.25)]),
        obj("followBox", [comp("PathFollower2", roadPath="lookAheadPath", speed=0, endOfPathInstruction="Stop"),
                          comp("FollowBox", pathFollower="truck"),
                          comp("SphereShape", radius=0.5, isTrigger=True),
                          comp("PhysicsBody", isKinematic=True, useGravity=False)], tag="FollowBox"),
        # Loading area: the truck starts inside it, beside the pile.
        trigger("loadingArea", [0, 1.5, 0], [7, 3, 12], components=[
            comp("LoadingArea", Cargos="pile", cargoPoint="truck/stack", StackBalance="truck/stackBalance")]),
        obj("loadingDock", [mesh("box", "#9aa3ad", size=[4.6, 0.4, 7.5])], position=[6.8, 0.2, 2.2]),
        obj("pile", [], pile_children, position=[4.9, 0.4, 0.2], scale=STACK_SCALE),
        # Money bales on the road.
        *[trigger("bale%d" % i, [0.6 * (i - 1), 0.6, 42 + 9 * i], [2.5, 1.2, 1.2], tag="MoneyBale",
                  visual=mesh("box", "#5cbf4a", size=[1.4, 0.8, 1.0])) for i in range(3)],
        # Speed radar with its sign.
        trigger("radar", [0, 1.5, 80], [9, 3, 1], tag="RadarStart", components=[comp("RadarValue", Limit=60)], children=[
            obj("radarPost", [mesh("cylinder", "#9b9ea6", size=[0.2, 3.2, 0.2], centre=[0, 1.6, 0])], position=[4.8, -1.5, 0]),
            obj("radarSign", [mesh("box", "#f4f4f4", size=[1.8, 1.1, 0.12]), comp("WorldText", text="60mph", color="#d62d20", size=0.6)],
                position=[4.8, 2.2, -0.1]),
        ]),
        # The store: unloading area, store stack, profit point, exit and money fountain.
        trigger("unloadingArea", [0, 1.5, store_z + 4], [7, 3, 30], components=[
            comp("UnLoadingArea", Cargos="truck/stack", cargoPoint="storeStack", profitPoint="profitPoint",
                 starManager="starManager")]),
        obj("storeBuilding", [mesh("box", "#e9e1cf", size=[9, 6, 16], centre=[0, 3, 0]),
                              mesh("box", "#c0392b", size=[9.6, 0.8, 16.6], centre=[0, 6.2, 0]),
                              comp("WorldText", text="STORE", color="#c0392b", size=1.4)],
            position=[-12, 0, store_z + 4]),
        obj("storeStack", [comp("StoreCargos")], position=[-6.2, 0.3, store_z], scale=[0.5, 0.7, 0.35]),
        obj("profitPoint", [comp("ProfitPoint")], position=[-6, 0, store_z + 10]),
        trigger("storeExit", [0, 1.5, store_z + 24], [7, 3, 2], components=[
            comp("StoreExit", cargosPoint="truck/stack", profitPoint="profitPoint", moneyFountain="moneyFountain",
                 truck="truck", particle="storeSparkle")]),
        obj("storeSparkle", [comp("ParticleEmitter", rateOverTime=10, startSpeed=2, color="#fff2a8")], position=[-6, 6, store_z]),
        obj("moneyFountain", [comp("ParticleEmitter", rateOverTime=60, startSpeed=7, gravityModifier=1, startLifetime=1.6,
                                   startSize=0.35, spreadAngle=30, color="#6fd36b")],
            position=[-6, 0.5, store_z + 12], active=False),
        # The finish area: entry, two sell walls, the finish line and the finish wall.
        trigger("finishAreaEnter", [0, 1.5, 175], [9, 3, 2], tag="FinishAreaEnter",
                visual=mesh("box", "#ffd23f", size=[8, 0.05, 1.5], centre=[0, -1.45, 0])),
        trigger("sellWall1", [0, 1.5, 192], [4, 3, 0.6], tag="SellWall", components=[comp("WallValue", Value=5)],
                visual=mesh("box", "#3cb85c", size=[4, 3, 0.3])),
        trigger("sellWall2", [0, 1.5, 208], [4, 3, 0.6], tag="SellWall", components=[comp("WallValue", Value=10)],
                visual=mesh("box", "#3a7bd5", size=[4, 3, 0.3])),
        trigger("finishLine", [0, 1.5, 225], [9, 3, 1], components=[comp("FinishCol")],
                visual=mesh("box", "#ffffff", size=[8, 0.05, 1.2], centre=[0, -1.45, 0])),
        obj("finishArchL", [mesh("box", "#222222", size=[0.5, 6, 0.5], centre=[0, 3, 0])], position=[-4.5, 0, 225]),
        obj("finishArchR", [mesh("box", "#222222", size=[0.5, 6, 0.5], centre=[0, 3, 0])], position=[4.5, 0, 225]),
        obj("finishBanner", [mesh("box", "#ffffff", size=[9.5, 1.2, 0.3]), comp("WorldText", text="FINISH", color="#222222", size=0.9)],
            position=[0, 6, 225]),
        trigger("finishWall", [0, 1.5, 245], [9, 3, 1], tag="brickWallCol", visual=mesh("box", "#b5523b", size=[9, 3, 1])),
        # Flow, cameras and interface.
        *flow.level_managers(),
        *flow.cameras(follow="truck", offset=(0, 12, -16), look=(0, 1.5, 12), end_offset=(10, 8, 12)),
        obj("starManager", [comp("StarCoinManager", target="hud/coinIcon", StarImgAnim="hud/coinIcon",
                                 CoinPrefab="prefab:ui_coin", canvas="hud", m_parent="hud")]),
        flow.hud_instance(),
        *scenery(length),
    ]
    # Wire the truck's path and its speed read-out.
    objects[0]["overrides"] = {
        "": {"components": {"PathFollower": {"roadPath": "roadPath"}, "PlayerController": {"mValue": "hud/speedText"}}},
    }
    write("scenes", "delivery_level1", {"name": "delivery_level1", "objects": objects})


def demo_script():
    """Plays level 1 from the launch screen to the next level."""
    lines = [
        "# The delivery demo: launch, start tap, load, drive, unload, finish, tripled reward.",
        "6.0 tap 540 960        # the start screen loads level 1",
        "7.0 tap 540 760        # the first tap in the level starts the run (the truck stays while it loads)",
        "# The truck loads its 96 boxes (about 9.6 s) and is set going by the loading area.",
        "17.0 down 540 1300     # hold to drive",
        "# Past the money bales and the radar to the store, where the truck is held while it unloads.",
        "30.0 up",
        "32.8 down 540 1300     # a new touch once the stack is empty sets the run going again",
        "# Through the store exit into the finish area; a small swipe through the sell walls.",
        "35.4 move 600 1300",
        "35.5 move 540 1300",
        "36.5 up",
        "39.5 press hud/rewardButton  # take the tripled reward; the next level loads 4 s later",
    ]
    import os
    from common import ASSETS
    os.makedirs(os.path.join(ASSETS, "demos"), exist_ok=True)
    with open(os.path.join(ASSETS, "demos", "delivery_level1.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def build():
    box_prefab()
    ui_coin_prefab()
    truck_prefab()
    delivery_level1()
    demo_script()
    flow.flow_level("delivery_level2", "Level 2")
    flow.flow_level("delivery_level3", "Level 3")
    write("games", "delivery", {"game": "delivery", "title": "Delivery run",
                                "scenes": ["delivery_launch", "delivery_level1", "delivery_level2", "delivery_level3"],
                                "demo": {"input": "delivery_level1.txt", "seconds": 48}})
