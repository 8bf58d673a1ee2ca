"""A frame-by-frame model of the truck's throttle, used to write each level's
input script: it knows where the truck is at every moment of a planned run,
so the planner can lift the finger where a stop must end and press again once
a hazard is clear.

The model follows the truck's rules at 60 frames per second: while the run is
Playing the path speed is the throttle accumulator / 200; holding adds 150
and lifting takes 350 per step, steps come once the shared accumulator
reaches 0.2 s and it then wraps modulo 1 s. The loading area sets Playing
when its pile is empty; the store holds the truck from 0.5 s after entry
until 0.5 s after its last box; the finish area sets speed 30.
"""

DT = 1.0 / 60
FRONT = 2.9  # the truck's front ahead of its path position
LOAD_SECONDS = 9.65  # 96 boxes at 0.1 s, the last hop included
UNLOAD_SECONDS = 9.7


class Drive:
    def __init__(self, load_time, store_entry, finish_enter):
        self.load_time = load_time
        self.store_entry = store_entry  # path distance of the front at the unloading area's near face
        self.finish_enter = finish_enter

    def run(self, events, until):
        """events: sorted (time, verb) with verb down/up/tap. Returns the frames as dicts."""
        t = self.load_time
        dist, speed, bf, elapsed = 0.0, 0.0, 0.0, 0.0
        state = "prepare"
        touch = False
        entry_time = None
        frames = []
        ev = [e for e in events if e[0] >= self.load_time - 1e-9]
        i = 0
        release_next = False
        while t < until:
            began = False
            if release_next:
                touch = False
                release_next = False
            while i < len(ev) and ev[i][0] <= t + 1e-9:
                verb = ev[i][1]
                if verb == "down":
                    began = not touch
                    touch = True
                elif verb == "up":
                    touch = False
                elif verb == "tap":
                    began = True
                    touch = True
                    release_next = True
                i += 1
            # Triggers.
            front = dist + FRONT
            if state in ("prepare", "playing") and t >= self.load_time + LOAD_SECONDS and dist < 4:
                state = "playing"
            if entry_time is None and front >= self.store_entry:
                entry_time = t
            if entry_time is not None and entry_time + 0.5 <= t <= entry_time + UNLOAD_SECONDS + 0.5 \
                    and state != "prefinish":
                state = "prepare"
                speed = 0.0
            if state != "prefinish" and front >= self.finish_enter:
                state = "prefinish"
                speed = 30.0
            # Updates: the follower moves first, then the throttle, then the start of play.
            dist += speed * DT
            if state == "playing":
                bf = min(max(bf, 0.0), 5000.0)
                speed = bf / 200.0
                elapsed += DT
                if elapsed >= 0.2:
                    elapsed = elapsed % 1.0
                    bf += 150.0 if touch else -350.0
            if began and state == "prepare" and not (entry_time is not None and
                                                    entry_time + 0.5 <= t <= entry_time + UNLOAD_SECONDS + 0.5):
                state = "playing"
            frames.append({"t": t, "d": dist, "v": speed, "state": state, "entry": entry_time})
            t += DT
        return frames


def time_at(frames, distance, key="d"):
    """First frame time at which the truck's path position reaches `distance`."""
    for f in frames:
        if f[key] >= distance:
            return f["t"]
    return None


def rest_after(frames, t):
    """Where the truck comes to rest after time t (its path position)."""
    moving = False
    for f in frames:
        if f["t"] < t:
            continue
        if f["v"] > 0:
            moving = True
        elif moving or f["t"] > t + 0.05:
            return f["d"], f["t"]
    return frames[-1]["d"], frames[-1]["t"]
