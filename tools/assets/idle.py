"""The idle road: its maps and its build list."""
from common import write
import flow


def build():
    flow.flow_level("idle_level1", "Idle road", "IDLE ROAD", "tap to speed the cars up")
    write("games", "idle", {"game": "idle", "title": "Idle road", "scenes": ["idle_launch", "idle_level1"]})
