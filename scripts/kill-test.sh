#!/usr/bin/env bash
# Kills the headless delivery demo with SIGKILL at random moments and checks
# the save after every kill: the file passes SQLite's integrity check, opens
# without being moved aside, holds exactly the store of some frame boundary
# of an uninterrupted run, and has lost nothing before the last frame the
# run reported as done (its progress lines come after the frame's commit).
#   scripts/kill-test.sh            1000 kills
#   scripts/kill-test.sh N          N kills
#   scripts/kill-test.sh N SEED     with another random seed
# Uses build/release/haul (run scripts/test.sh --quick first).
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}" seed="${2:-1}"
exec python3 - "$kills" "$seed" <<'PY'
import json, os, random, shutil, signal, sqlite3, struct, subprocess, sys, tempfile, time

kills, seed = int(sys.argv[1]), int(sys.argv[2])
work = tempfile.mkdtemp(prefix="haul-kill-")
# A copy, so that a rebuild during the test does not pull the program away.
haul = shutil.copy(os.path.abspath("build/release/haul"), os.path.join(work, "haul"))
assets = os.path.abspath("assets")
demo = os.path.join(assets, "demos", "delivery_level1.txt")
store = os.path.join(work, "delivery.db")

def sim(report=None):
    args = [haul, "sim", "--assets", assets, "--game", "delivery", "--store", store, "--seconds", "48",
            "--input", demo, "--quiet", "--progress"]
    if report:
        args += ["--report", report]
    return args

def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]

# The uninterrupted run: the store after every frame, from its store events
# (a frame's events carry the time at its end).
def clear():
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(store + suffix):
            os.remove(store + suffix)

clear()
started = time.monotonic()
subprocess.run(sim(os.path.join(work, "ref.json")), check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - started
ref = json.load(open(os.path.join(work, "ref.json")))
dt = ref["time"] / ref["frames"]
states, state, events = [{}], {}, [e for e in ref["events"] if e["kind"] == "store"]
k = 0
for frame in range(1, ref["frames"] + 1):
    while k < len(events) and events[k]["t"] <= frame * dt + 1e-9:
        e = events[k]
        state[e["key"]] = ("int", e["int"]) if "int" in e else ("float", f32(e["float"]))
        k += 1
    states.append(dict(state))
final = {key: v for key, v in ref["store"].items()}
assert len(states[-1]) == len(final), "the store events do not rebuild the final store"

def stored():
    db = sqlite3.connect(store)
    try:
        assert db.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "integrity check failed"
        # Killed between making the file and making its table: a valid,
        # empty database, which the store opens as an empty store.
        tables = db.execute("SELECT name FROM sqlite_schema WHERE type = 'table'").fetchall()
        rows = db.execute("SELECT key, kind, value FROM kv").fetchall() if ("kv",) in tables else []
    finally:
        db.close()
    return {key: ("int", v) if kind == 0 else ("float", f32(v)) for key, kind, v in rows}

rng = random.Random(seed)
counts = {"before the file": 0, "checked": 0, "finished": 0}
frames_seen, bad = [], 0
for n in range(kills):
    clear()
    proc = subprocess.Popen(sim(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    time.sleep(rng.uniform(0, wall))
    proc.send_signal(signal.SIGKILL)
    out, _ = proc.communicate()
    done = [int(line.split("s ")[0][2:]) for line in out.splitlines() if line.startswith("t=")]
    if proc.returncode != -signal.SIGKILL:
        # The machine was faster than the first run: the whole run is checked.
        if proc.returncode != 0 or stored() != states[-1]:
            print(f"kill {n}: the run ended by itself ({proc.returncode}) with another store", file=sys.stderr)
            bad += 1
        counts["finished"] += 1
        continue
    if not os.path.exists(store) or os.path.getsize(store) == 0 and not os.path.exists(store + "-wal"):
        counts["before the file"] += 1
        continue
    try:
        got = stored()
    except Exception as e:  # noqa: BLE001
        print(f"kill {n}: {e}", file=sys.stderr)
        bad += 1
        continue
    if any(name.startswith("delivery.db.unreadable") for name in os.listdir(work)):
        print(f"kill {n}: the save was moved aside", file=sys.stderr)
        bad += 1
        continue
    matches = [f for f, s in enumerate(states) if s == got]
    if not matches:
        print(f"kill {n}: the save holds no frame boundary's store: {got}", file=sys.stderr)
        bad += 1
        continue
    frame = matches[-1]
    last_done = max(done, default=-1)
    if last_done >= 0 and frame * dt + 1e-9 < last_done:
        print(f"kill {n}: the save is at frame {frame} but the run had finished {last_done} s", file=sys.stderr)
        bad += 1
        continue
    counts["checked"] += 1
    frames_seen.append(frame)

shutil.rmtree(work)
distinct = len(set(frames_seen))
print(f"kill-test: {kills} kills: {counts['checked']} saves checked at {distinct} different frame boundaries "
      f"(frames {min(frames_seen, default=0)}..{max(frames_seen, default=0)} of {ref['frames']}), "
      f"{counts['before the file']} before the save existed, {counts['finished']} finished before the kill, {bad} bad")
sys.exit(1 if bad else 0)
PY
