"""Writes every game, scene and prefab file under assets/.

Each game's module writes its own scenes, prefabs, demos and build list in
its build(); this file only runs them in order.
"""
import sys
import os

sys.path.insert(0, os.path.dirname(__file__))
import flow  # noqa: E402
import delivery  # noqa: E402
import idle  # noqa: E402
import walker  # noqa: E402
import stations  # noqa: E402


def main():
    flow.hud_prefab()
    for game, title, sub in (("delivery", "DELIVERY", "a truck, a road, 96 boxes"),
                             ("idle", "IDLE ROAD", "cars that earn as they loop"),
                             ("walker", "WALKER", "pay to open the map")):
        flow.launch_scene(game, title, sub)
    stations.build()
    delivery.build()
    idle.build()
    walker.build()


if __name__ == "__main__":
    main()
