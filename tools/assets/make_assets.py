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
    for game in ("delivery", "idle", "walker"):
        flow.launch_scene(game)
    stations.build()
    delivery.build()
    idle.build()
    walker.build()


if __name__ == "__main__":
    main()
