#!/usr/bin/env python3
"""Measures the idle road's balance: plays each map's demo headless (the
demo is a greedy player: every few seconds it tries merge, add car, income
and road / next map in that order, so it merges whenever a triple exists and
buys whatever is affordable) for a player whose store holds only "Level",
and writes docs/idle_balance.md with the game time to reach each road and
the next map, and the money earned per minute in each stage.

Run from the repository root after building: python3 tools/idle_balance.py"""
import json
import os
import subprocess
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
HAUL = os.path.join(ROOT, "build", "release", "haul")


def run(level, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        store = os.path.join(tmp, "store.db")
        report = os.path.join(tmp, "report.json")
        subprocess.run([HAUL, "store", "--store", store, "set", "Level", "int", str(level)], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([HAUL, "sim", "--game", "idle", "--assets", os.path.join(ROOT, "assets"), "--store", store,
                        "--seconds", str(seconds), "--input",
                        os.path.join(ROOT, "assets", "demos", "idle_map%d.txt" % level), "--quiet", "--report", report],
                       check=True, stdout=subprocess.DEVNULL)
        with open(report) as f:
            return json.load(f)


def milestones(r, level):
    """(name, time) in order, from the store writes of the run."""
    out, seen, money, next_map_set, entered = [], set(), None, None, None
    for e in r["events"]:
        if e["kind"] == "scene" and e["index"] == level and entered is None:
            entered = e["t"]
            out.append(("map %d loaded" % level, e["t"]))
        if e["kind"] != "store" or entered is None:
            continue
        k, v = e["key"], e.get("int")
        if level < 3:
            if k == "CurrentPath" and v in (1, 2) and ("road", v) not in seen:
                seen.add(("road", v))
                out.append(("road %d bought" % v, e["t"]))
            if k == "Level" and v == level + 1:
                out.append(("next map bought", e["t"]))
                break
        else:
            if k.startswith("Car0") and k != "Car01" and v and v >= 1 and k not in seen:
                seen.add(k)
                out.append(("first tier-%s car" % k[-1], e["t"]))
            if k == "nextMap" and v == 500000 and next_map_set is None:
                next_map_set = e["t"]
                out.append(("all 15 gates on, next map offered", e["t"]))
            if k == "Money":
                money = v
                if next_map_set is not None and v >= 500000:
                    out.append(("500000 in hand: next map shows coming soon", e["t"]))
                    break
    return out


def earned_per_minute(r, a, b):
    money, earned = None, 0
    for e in r["events"]:
        if e["kind"] == "store" and e["key"] == "Money":
            if money is not None and e["int"] > money and a <= e["t"] < b:
                earned += e["int"] - money
            money = e["int"]
    return earned / (b - a) * 60 if b > a else 0


def main():
    lines = ["# Idle road balance", "",
             "Measured by `python3 tools/idle_balance.py`: each map's demo (a greedy player that every 3.6 s tries",
             "merge, add car, income and road or next map, tapping the road in between) played headless for a",
             "player whose store holds only \"Level\" (so the first launch grants 1200). Times are game time from",
             "the launch screen; money per minute is what the money gates and income points paid in the",
             "stage that ends at the row's milestone.", ""]
    for level, seconds in ((1, 2400), (2, 3000), (3, 1500)):
        r = run(level, seconds)
        ms = milestones(r, level)
        lines += ["## Map %d" % level, "", "| Milestone | Game time | Money per minute in the stage before |",
                  "|---|---|---|"]
        prev = ms[0][1] if ms else 0
        for name, t in ms:
            rate = earned_per_minute(r, prev, t) if t > prev else 0
            lines.append("| %s | %d min %02d s | %s |" % (name, int(t // 60), int(t % 60), "%.0f" % rate if t > prev else "-"))
            prev = t
        done = ms and ms[-1][0].startswith(("next map", "500000"))
        lines += ["", "Finished in under two hours: %s." % ("yes" if done else "NO (not within %d s)" % seconds), ""]
    path = os.path.join(ROOT, "docs", "idle_balance.md")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
