"""Writes every game, scene and prefab file under assets/."""
import sys
import os

sys.path.insert(0, os.path.dirname(__file__))
from common import write  # noqa: E402
import flow  # noqa: E402
import delivery  # noqa: E402


def main():
    flow.hud_prefab()
    for game, title, sub in (("delivery", "DELIVERY", "a truck, a road, 96 boxes"),
                             ("idle", "IDLE ROAD", "cars that earn as they loop"),
                             ("walker", "WALKER", "pay to open the map")):
        flow.launch_scene(game, title, sub)
    delivery.build()
    flow.flow_level("delivery_level2", "Level 2")
    flow.flow_level("idle_level1", "Idle road", "IDLE ROAD", "tap to speed the cars up")
    flow.flow_level("walker_level1", "Walker map", "WALKER", "drag to walk")
    flow.flow_level("delivery_level3", "Level 3")
    write("games", "delivery", {"game": "delivery", "title": "Delivery run",
                                "scenes": ["delivery_launch", "delivery_level1", "delivery_level2", "delivery_level3"]})
    write("games", "idle", {"game": "idle", "title": "Idle road", "scenes": ["idle_launch", "idle_level1"]})
    write("games", "walker", {"game": "walker", "title": "Walker", "scenes": ["walker_launch", "walker_level1"]})


if __name__ == "__main__":
    main()
