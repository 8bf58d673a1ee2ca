"""Every prop and hazard of the delivery run as a prefab.

Each prefab faces +z (the road's direction where it is placed) with +x to
the road's side; the level generator places and turns them along the road
and wires their references to the scene's truck and managers through
overrides."""
from common import comp, obj, image, mesh, write

ROAD = "#4a4d57"
TRUCK_RED = "#d8392b"
TRUCK_BLUE = "#2f63c9"
BOX = "#c9934f"
TYRE = "#1f1f22"

# The truck stack's grid is 2 x 3 x 16 slots 1.5 / 1.5 / 3 apart in its own
# units. Scaling the stack node flattens that into a load that fills the bed
# (two columns, three rows, sixteen low layers) instead of a tower.
STACK_SCALE = [0.7, 0.15, 0.45]
# The store's grid is 1 / 0.75 / 1.5 apart: the same boxes at the same look.
STORE_SCALE = [1.05, 0.3, 0.9]
BOX_SIZE = [1.45, 1.45, 2.9]  # fills one slot of the truck grid
# A box keeps its size in the world when it moves from the pile to the truck and on to the store,
# so the pile has the truck stack's scale: every box is a flat carton that fills one slot.
PILE_SCALE = STACK_SCALE


def trigger(id_, pos, size, tag=None, components=(), children=(), visual=None, **kw):
    comps = [comp("BoxShape", size=size, isTrigger=True)] + list(components)
    if visual:
        comps.append(visual)
    return obj(id_, comps, children, position=pos, tag=tag, **kw)


def box_prefab():
    """A cargo box: its collision shape is a trigger with no body until a crash spills it."""
    write("prefabs", "box", {"objects": [
        obj("box", [mesh("box", BOX, size=BOX_SIZE), comp("BoxShape", size=BOX_SIZE, isTrigger=True),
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
    sx, sy, sz = STACK_SCALE
    # The grid's centre (2.25, 0, -3) sits over the middle of the bed (z = -0.6).
    stack = obj("stack", [comp("CargoPoint"), comp("PhysicsBody", isKinematic=True, useGravity=False)],
                position=[-2.25 * sx, 1.13 + 0.5 * BOX_SIZE[1] * sy, -0.6 + 3 * sz], scale=STACK_SCALE, children=[
                    # The extra child: the unloading area needs two children to take a box,
                    # so this tray lets the last box leave.
                    obj("stackBase", [mesh("box", "#8a8f99", size=[3.3, 0.6, 9.0], centre=[2.25, -1.1, -3])]),
                ])
    body = obj("body", [comp("VehicleRotation")], children=[
        obj("cab", [mesh("box", TRUCK_RED, size=[2.2, 1.9, 1.7])], position=[0, 1.45, 2.2]),
        obj("window", [mesh("box", "#22303f", size=[1.9, 0.7, 0.05])], position=[0, 1.85, 3.06]),
        obj("bed", [mesh("box", TRUCK_BLUE, size=[2.4, 0.35, 4.4])], position=[0, 0.95, -0.6]),
        obj("chassis", [mesh("box", "#2b2d33", size=[2.0, 0.3, 5.6])], position=[0, 0.6, 0.1]),
        obj("lampL", [mesh("box", "#000000", size=[0.35, 0.2, 0.08])], tag="breakeLamp", position=[-0.9, 0.95, -2.85]),
        obj("lampR", [mesh("box", "#000000", size=[0.35, 0.2, 0.08])], tag="breakeLamp", position=[0.9, 0.95, -2.85]),
        # Exhaust: long slow puffs while driving, short quick ones when standing.
        obj("exhaust", [comp("ParticleEmitter", rateOverTime=14, startSpeed=3, startLifetime=0.4, startSize=0.25,
                             spreadAngle=20, color="#9a9a9a"),
                        comp("FootStepSmoke", pathFollower="truck")], position=[1.0, 0.5, -2.9]),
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


def loading_area_prefab():
    """The depot: the truck starts inside the trigger beside a pile of 96 boxes."""
    pile = []
    for i in range(96):
        col, row, layer = i % 4, (i // 4) % 3, i // 12
        pile.append(obj("pileBox%02d" % i, prefab="box",
                        position=[1.5 * col, 1.5 * layer + 0.72, 3.0 * row]))
    write("prefabs", "loading_area", {"objects": [
        trigger("loadingArea", [0, 0, 0], [7, 3, 12], components=[comp("LoadingArea", Cargos="pile")],
                children=[
                    obj("loadingDock", [mesh("box", "#9aa3ad", size=[4.6, 0.4, 7.5])], position=[6.6, -1.3, 1.4]),
                    obj("pile", [], pile, position=[5.1, -1.1, -1.6], scale=PILE_SCALE),
                    obj("depotRoof", [mesh("box", "#6b7785", size=[5.5, 0.3, 8.5])], position=[6.6, 3.3, 1.4]),
                    obj("depotSign", [mesh("box", "#2f63c9", size=[4, 1.0, 0.15]),
                                      comp("WorldText", text="DEPOT", color="#ffffff", size=0.8)],
                        position=[6.6, 4.1, -2.8]),
                ]),
    ]})


def money_bale_prefab():
    write("prefabs", "money_bale", {"objects": [
        trigger("bale", [0, 0.6, 0], [2.5, 1.2, 1.2], tag="MoneyBale",
                visual=mesh("box", "#5cbf4a", size=[1.4, 0.8, 1.0])),
    ]})


def radar_prefab():
    """A speed radar: a gantry over the road carries the sign the truck's reading is written on."""
    write("prefabs", "radar", {"objects": [
        trigger("radar", [0, 1.5, 0], [9, 3, 1], tag="RadarStart", components=[comp("RadarValue", Limit=60)],
                children=[
                    # The reading: the first world text on or below the radar.
                    obj("radarSign", [mesh("box", "#101418", size=[3.2, 1.4, 0.15]),
                                      comp("WorldText", text="--mph", color="#ffd23f", size=1.0)],
                        position=[1.4, 3.7, -0.2]),
                    obj("radarPostL", [mesh("cylinder", "#9b9ea6", size=[0.25, 6.5, 0.25], centre=[0, 3.25, 0])],
                        position=[-3.8, -1.5, 0]),
                    obj("radarPostR", [mesh("cylinder", "#9b9ea6", size=[0.25, 6.5, 0.25], centre=[0, 3.25, 0])],
                        position=[3.8, -1.5, 0]),
                    obj("radarBeam", [mesh("box", "#9b9ea6", size=[7.8, 0.3, 0.3])], position=[0, 4.9, 0]),
                    obj("radarLimit", [mesh("box", "#ffffff", size=[2.0, 2.0, 0.15]),
                                       mesh("cylinder", "#d62d20", size=[1.9, 0.05, 1.9], centre=[0, 0, -0.09])],
                        position=[-2.2, 3.7, -0.2], rotation=[90, 0, 0], children=[]),
                    obj("radarLimitText", [comp("WorldText", text="60", color="#111111", size=1.1)],
                        position=[-2.2, 3.7, -0.4]),
                ]),
    ]})


def store_prefab():
    """The store: its unloading area holds the building, the store stack, the profit point and the
    money fountain; the exit is a prefab of its own, placed 30 m on. (Every trigger is the root of
    its prefab: a trigger nested inside an instance is not yet placed where its node is.)"""
    write("prefabs", "store", {"objects": [
        trigger("unloadingArea", [0, 1.5, 14], [7, 3, 28], components=[
            comp("UnLoadingArea", cargoPoint="storeStack", profitPoint="profitPoint")], children=[
            obj("storeBuilding", [mesh("box", "#e9e1cf", size=[9, 6, 16], centre=[0, 3, 0]),
                                  mesh("box", "#c0392b", size=[9.6, 0.8, 16.6], centre=[0, 6.2, 0])],
                position=[-12, -1.5, -2]),
            # A board over the road side of the store, big enough to read from the driving camera.
            obj("storeBoard", [mesh("box", "#c0392b", size=[0.3, 2.2, 9.0])], position=[-7.3, 6.3, -2], children=[
                obj("storeLabel", [comp("WorldText", text="STORE", color="#ffffff", size=2.2)], position=[0.3, 0, 0]),
            ]),
            obj("storeStack", [comp("StoreCargos")], position=[-6.0, -1.05, -6], scale=STORE_SCALE),
            obj("profitPoint", [comp("ProfitPoint")], position=[-6, -1.5, 4]),
            obj("storeSparkle", [comp("ParticleEmitter", rateOverTime=10, startSpeed=2, color="#fff2a8"),
                                 comp("PSControl", durationDW=2)], position=[-6, 4.5, -6]),
            obj("moneyFountain", [comp("ParticleEmitter", rateOverTime=60, startSpeed=7, gravityModifier=1,
                                       startLifetime=1.6, startSize=0.35, spreadAngle=30, color="#6fd36b")],
                position=[-5, -1.0, 6], active=False),
        ]),
    ]})
    write("prefabs", "store_exit", {"objects": [
        trigger("storeExit", [0, 1.5, 0], [7, 3, 2], components=[comp("StoreExit")])]})


def sell_wall_prefab():
    write("prefabs", "sell_wall", {"objects": [
        trigger("sellWall", [0, 1.5, 0], [4, 3, 0.6], tag="SellWall", components=[comp("WallValue", Value=5)],
                visual=mesh("box", "#3cb85c", size=[4, 3, 0.3]), children=[
                    obj("sellWallText", [comp("WorldText", text="SELL", color="#ffffff", size=0.8)],
                        position=[0, 0.6, -0.3])]),
    ]})


def finish_area_prefab():
    """Entry of the finish area, the finish line under its arch and the finish wall behind it."""
    write("prefabs", "finish_area", {"objects": [
        trigger("finishAreaEnter", [0, 1.5, 0], [9, 3, 2], tag="FinishAreaEnter",
                visual=mesh("box", "#ffd23f", size=[8, 0.05, 1.5], centre=[0, -1.45, 0]))]})
    write("prefabs", "finish_line", {"objects": [
        trigger("finishLine", [0, 1.5, 0], [9, 3, 1], components=[comp("FinishCol")],
                visual=mesh("box", "#ffffff", size=[8, 0.05, 1.2], centre=[0, -1.45, 0]), children=[
            # The arch stands wide and tall, so the end-of-run camera beside the truck stays clear of it.
            obj("finishArchL", [mesh("box", "#222222", size=[0.6, 8, 0.6], centre=[0, 4, 0])], position=[-6.5, -1.5, 1]),
            obj("finishArchR", [mesh("box", "#222222", size=[0.6, 8, 0.6], centre=[0, 4, 0])], position=[6.5, -1.5, 1]),
            obj("finishBanner", [mesh("box", "#ffffff", size=[13.6, 1.4, 0.3])], position=[0, 6.7, 1], children=[
                obj("finishText", [comp("WorldText", text="FINISH", color="#222222", size=1.1)], position=[0, 0, -0.3])]),
        ])]})
    write("prefabs", "finish_wall", {"objects": [
        trigger("finishWall", [0, 1.5, 0], [9, 3, 1], tag="brickWallCol", visual=mesh("box", "#b5523b", size=[9, 3, 1]))]})


def pedestrian(id_, z, colour):
    """A pedestrian: trigger, kinematic body and walk animation; the rig below goes limp when struck."""
    return obj(id_, [comp("Human"), comp("PhysicsBody", isKinematic=True, useGravity=False),
                     comp("BoxShape", size=[0.6, 1.8, 0.6], centre=[0, 0.9, 0], isTrigger=True),
                     comp("Animator")], tag="Human", position=[4.5, 0, z], children=[
        obj(id_ + "Rig", [comp("Animator"), comp("Ragdoll"), comp("PhysicsBody", isKinematic=True, mass=60),
                          comp("CapsuleShape", radius=0.3, height=1.7, centre=[0, 0.9, 0]),
                          mesh("capsule", colour, size=[0.55, 1.3, 0.55], centre=[0, 0.75, 0]),
                          mesh("sphere", "#f1c27d", size=[0.42, 0.42, 0.42], centre=[0, 1.62, 0])]),
    ])


def crosswalk_prefab(kind):
    """A crosswalk with four pedestrians who cross along -x; the far side's trigger takes them away."""
    name = "crosswalk" if kind == "CrossWalk" else "crosswalk2"
    colours = ["#e85d75", "#4f86f7", "#f2a541", "#8e6bd8"]
    stripes = [obj("stripe%d" % i, [mesh("box", "#f4f4f4", size=[0.7, 0.03, 3.2])], position=[-3 + i * 1.2, 0.06, 0])
               for i in range(6)]
    people = [pedestrian("walker%d" % i, -1.2 + 0.8 * i, colours[i]) for i in range(4)]
    prints = [obj("print%d" % i, [mesh("box", "#5b4636", size=[0.25, 0.2, 0.4]), comp("FootPrint", Lifetime=12)],
                  position=[5.2 + 0.4 * (i % 2), 0.02, -1.6 + 0.5 * i]) for i in range(6)]
    write("prefabs", name, {"objects": [
        obj("walk", [comp(kind, Humans=["walker0", "walker1", "walker2", "walker3"], moveX=-1)],
            stripes + people + prints + [
                obj("walkSignL", [mesh("cylinder", "#9b9ea6", size=[0.15, 3, 0.15], centre=[0, 1.5, 0]),
                                  mesh("box", "#2f7de1", size=[0.9, 0.9, 0.1], centre=[0, 3.2, 0])],
                    position=[-4.2, 0, -2.2]),
                obj("walkSignR", [mesh("cylinder", "#9b9ea6", size=[0.15, 3, 0.15], centre=[0, 1.5, 0]),
                                  mesh("box", "#2f7de1", size=[0.9, 0.9, 0.1], centre=[0, 3.2, 0])],
                    position=[4.2, 0, -2.2]),
            ]),
    ]})


def plain_trigger_prefab(name, component, size=(9, 3, 1), tag=None, visual=None):
    write("prefabs", name, {"objects": [
        trigger(name, [0, 1.5, 0], list(size), tag=tag, components=[comp(component)], visual=visual)]})


def railway_prefab():
    """Tracks across the road, two crossing signs and the train (an obstacle that slides along x)."""
    rails = [obj("rail%d" % i, [mesh("box", "#5e5e62", size=[120, 0.12, 0.15])], position=[0, 0.08, -0.7 + 1.4 * i])
             for i in range(2)]
    sleepers = [obj("sleeper%d" % i, [mesh("box", "#6d4c33", size=[0.5, 0.06, 2.4])], position=[-9 + 1.5 * i, 0.03, 0])
                for i in range(13)]
    cars = [obj("wagon%d" % i, [mesh("box", "#2c6e49" if i else "#b23a48", size=[7.4, 2.8, 2.8], centre=[0, 1.8, 0])],
                position=[12 - 8 * i, 0, 0]) for i in range(4)]

    def sign(id_, x):
        return obj(id_, [comp("Animator")], position=[x, 0, -2.6], children=[
            obj(id_ + "Post", [mesh("cylinder", "#dddddd", size=[0.18, 3.4, 0.18], centre=[0, 1.7, 0])]),
            obj(id_ + "Cross", [mesh("box", "#ffffff", size=[1.6, 0.3, 0.08], centre=[0, 3.0, 0]),
                                mesh("box", "#d62d20", size=[0.3, 1.6, 0.08], centre=[0, 3.0, 0])]),
            obj(id_ + "Lamp", [mesh("sphere", "#ff3b30", size=[0.45, 0.45, 0.45], centre=[0, 2.3, -0.1])]),
        ])
    write("prefabs", "railway", {"objects": [
        obj("railway", [], rails + sleepers + [
            sign("signL", -4.3), sign("signR", 4.3),
            obj("train", [comp("Train", direction=300), comp("EnvCar", direction=0), comp("Obstacle"),
                          comp("PhysicsBody", isKinematic=True, useGravity=False, mass=20000),
                          comp("BoxShape", size=[32, 3, 3], centre=[0, 1.8, 0], isTrigger=True)],
                cars, position=[-75, 0, 0]),
        ]),
    ]})


# A vehicle's trigger floats this far above the road (its Obstacle's
# groundClearance): Bullet pairs boxes whose bounds, grown by the collision
# margin and the contact threshold (0.06 each, 0.02 more for a moving body),
# meet, so a trigger down on the ground would be tested against it at every
# step. The truck's box reaches from 0.1 to 2.3, so nothing the truck touches
# changes; struck and made solid, the box reaches down to the road again. A
# power of two keeps both changes of the box exact in floats.
CLEARANCE = 0.25


def clear_trigger(size):
    """A vehicle's trigger box standing on the floor, lifted by CLEARANCE at the bottom."""
    sx, sy, sz = size
    return comp("BoxShape", size=[sx, round(sy - CLEARANCE, 6), sz], centre=[0, round(sy / 2 + CLEARANCE / 2, 6), 0],
                isTrigger=True)


def car_body(colour, trailer=False):
    parts = [mesh("box", colour, size=[4.0, 1.0, 1.9], centre=[0, 0.75, 0]),
             mesh("box", "#263238", size=[2.0, 0.7, 1.7], centre=[-0.2, 1.55, 0])]
    return parts


# The traffic spawners' four cars, one prefab each: a template kept in the
# asset library takes no part in a level's frames (a template parked in the
# scene would be a body in its physics world and a model in its drawing).
TRAFFIC_COLOURS = ["#e53935", "#1e88e5", "#fdd835", "#43a047"]


def ambient_car(colour):
    return obj("car", [comp("EnvCar", direction=0), comp("Obstacle", groundClearance=CLEARANCE),
                       comp("PhysicsBody", isKinematic=True, useGravity=False, mass=900),
                       clear_trigger([4.0, 1.6, 2.0]),
                       mesh("box", colour, size=[4.0, 1.0, 1.9], centre=[0, 0.75, 0]),
                       mesh("box", "#263238", size=[2.0, 0.7, 1.7], centre=[-0.2, 1.55, 0])], tag="Car", children=[
        obj("carArm", [comp("EnvCarCollider")]),
    ])


def ambient_car_prefab():
    """An ambient car (an obstacle), also the templates the traffic spawners clone. It drives along
    its direction code; the arming trigger below is switched on by the spawners."""
    write("prefabs", "ambient_car", {"objects": [ambient_car("#e0b030")]})
    for i, colour in enumerate(TRAFFIC_COLOURS):
        write("prefabs", "traffic_car%d" % i, {"objects": [ambient_car(colour)]})
    # A long truck whose trailer slowly changes colour.
    write("prefabs", "trailer_car", {"objects": [
        obj("rig", [comp("EnvCar", direction=0), comp("Obstacle", groundClearance=CLEARANCE),
                    comp("PhysicsBody", isKinematic=True, useGravity=False, mass=9000),
                    clear_trigger([9.0, 3.2, 2.4]),
                    mesh("box", "#37474f", size=[2.2, 2.4, 2.3], centre=[3.4, 1.3, 0])], tag="Car", children=[
            obj("trailer", [mesh("box", "#f4f4f4", size=[6.4, 2.8, 2.4], centre=[0, 1.8, 0]),
                            comp("ColorLerpTrailer", _colors=[[0.95, 0.3, 0.25, 1], [0.98, 0.8, 0.2, 1],
                                                              [0.3, 0.7, 0.95, 1]],
                                 _lerpTime=0.6, _lerpTimeStatic=0.3, isHeat=True)], position=[-1.2, 0, 0]),
            obj("rigArm", [comp("EnvCarCollider")]),
        ]),
    ]})


def road_machine_prefab():
    """An excavator beside the road: it rolls into the road once the truck passes its arming trigger."""
    write("prefabs", "road_machine", {"objects": [
        obj("machine", [comp("EnvExcavator", direction=5, speed=5), comp("EnvCar", direction=0),
                        comp("Obstacle", groundClearance=CLEARANCE),
                        comp("PhysicsBody", isKinematic=True, useGravity=False, mass=12000),
                        clear_trigger([4.0, 3.0, 3.0]),
                        comp("Animator"),
                        mesh("box", "#f2b705", size=[3.2, 1.6, 2.6], centre=[0, 1.4, 0]),
                        mesh("box", "#2b2d33", size=[3.8, 0.7, 3.0], centre=[0, 0.35, 0]),
                        mesh("box", "#f2b705", size=[0.5, 0.5, 3.8], centre=[-1.9, 2.6, 0])]),
    ]})


def horn_prefab():
    write("prefabs", "horn", {"objects": [
        trigger("horn", [0, 1.5, 0], [9, 3, 1], components=[comp("CarHorn")], children=[
            obj("hornSign", [mesh("box", "#ffd23f", size=[1.0, 1.0, 0.1], centre=[0, 1.3, 0]),
                             mesh("cylinder", "#9b9ea6", size=[0.12, 2.6, 0.12], centre=[0, -0.2, 0])],
                position=[4.6, 0, 0]),
        ]),
    ]})


def spawner_prefabs():
    write("prefabs", "traffic_spawner", {"objects": [
        obj("spawner", [comp("CarInstantiate", direction=5, angle=0)], children=[
            obj("spawnerPad", [mesh("box", ROAD, size=[10, 0.08, 7])], position=[0, 0.01, 0])])]})
    write("prefabs", "traffic_spawner3", {"objects": [
        obj("spawner3", [comp("CarInstantiate3Way", WayPoints=["lane0", "lane1", "lane2"], direction=4, angle=180)],
            [obj("lane%d" % i, [], position=[-3.5 * i, 0, 0]) for i in range(3)])]})
    write("prefabs", "car_exit", {"objects": [
        trigger("carExit", [0, 1.5, 0], [4, 3, 12], components=[comp("CarInstExit")])]})


def build():
    box_prefab()
    ui_coin_prefab()
    truck_prefab()
    loading_area_prefab()
    money_bale_prefab()
    radar_prefab()
    store_prefab()
    sell_wall_prefab()
    finish_area_prefab()
    crosswalk_prefab("CrossWalk")
    crosswalk_prefab("CrossWalk2")
    plain_trigger_prefab("crosswalk_arm", "CrossWalkCol")
    plain_trigger_prefab("crosswalk_exit", "CrossWalkExit")
    plain_trigger_prefab("crosswalk_end", "CrossWalkEnd", size=(1, 2, 5))
    plain_trigger_prefab("train_point", "TrainPoint")
    plain_trigger_prefab("train_alert", "TrainAlert", size=(14, 4, 2))
    plain_trigger_prefab("machine_arm", "EnvCarCollider")
    railway_prefab()
    ambient_car_prefab()
    road_machine_prefab()
    horn_prefab()
    spawner_prefabs()
