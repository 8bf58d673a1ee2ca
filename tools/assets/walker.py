"""The walker game: its maps and its build list."""
from common import write
import flow


def build():
    flow.flow_level("walker_level1", "Walker map", "WALKER", "drag to walk")
    write("games", "walker", {"game": "walker", "title": "Walker", "scenes": ["walker_launch", "walker_level1"]})
