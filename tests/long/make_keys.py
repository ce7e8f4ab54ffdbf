#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the key scripts of the long runs (long-N.keys) by playing the game.

    python3 tests/long/make_keys.py build/zelkaroo tests/long

A simple player: it runs the headless game on the script so far, reads the
worm and the pill from the play record (--trace), and adds the next
steering: the arrow that turns the heading toward the pill, held for as many
frames as the turn needs, then straight on. So the worm eats pill after
pill, grows, gets confused, and sooner or later hits its tail or a wall
(or Esc ends a game after a minute); then the script types a name when the
score earns one, answers Y and starts the next game. After the
last game it answers N. The game is deterministic, so the finished script
replays the same way; the scripts are committed, and record.sh writes what
the game made of them on x86 (long-N.hash).
"""
import math
import os
import random
import subprocess
import sys
import tempfile

RUNS = [
    # number, options, games, speed key at each prompt (None: keep)
    (1, ["--seed", "1001"], 8, None),
    (2, ["--seed", "2002", "zwirl!"], 6, "5"),
    (3, ["--seed", "3003", "--mem", "400"], 8, "1"),
]
SEGMENT_MS = 400
GAME_LIMIT_MS = 60000  # then Esc ends the game
TURN = 0.07


class Script:
    def __init__(self, header):
        self.lines = list(header)
        self.ms = 0

    def wait(self, ms):
        if ms > 0:
            self.lines.append("wait %d" % ms)
            self.ms += ms

    def tap(self, key):
        self.lines.append("tap %s" % key)
        self.ms += 40

    def type(self, text):
        self.lines.append("type %s" % text)
        self.ms += 80 * len(text)

    def press(self, key):
        self.lines.append("press %s" % key)

    def release(self, key):
        self.lines.append("release %s" % key)


def fresh_data(work):
    """The folder of a long run: the shipped picture and font, an empty table."""
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    folder = os.path.join(work, "data")
    os.mkdir(folder)
    for shipped in ("zelkaroo.002", "zelkaroo.003"):
        with open(os.path.join(data, shipped), "rb") as src:
            open(os.path.join(folder, shipped), "wb").write(src.read())
    open(os.path.join(folder, "zelkaroo.001"), "wb").write(bytes(1500))
    return folder


def last_frame(game, options, script):
    with tempfile.TemporaryDirectory() as work:
        data_dir = fresh_data(work)
        keys = os.path.join(work, "keys")
        trace = os.path.join(work, "trace.csv")
        with open(keys, "w") as f:
            f.write("\n".join(script.lines + ["wait 1"]) + "\n")
        subprocess.run([game, "--headless", "--dir", data_dir, "--script", keys, "--trace", trace,
                        "--timeout", str(script.ms + 1)] + options,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rows = [line.strip().split(",") for line in open(trace)][1:]
    return rows


def steer(script, row, period):
    x, y = float(row[3]), float(row[5])
    heading = float(row[9])
    px, py = int(row[12]) + 2.5, int(row[13]) + 5
    target = math.atan2(px - x, py - y)
    d = math.remainder(target - heading, 2 * math.pi)
    frames = min(int(abs(d) / TURN + 0.5), int(SEGMENT_MS / period))
    # A pill inside the turning circle (radius 1/0.07, about 14 pixels) is
    # never reached by turning: go straight on and come back to it.
    if math.hypot(px - x, py - y) < 2.2 / TURN and abs(d) > math.pi / 3:
        frames = 0
    key = "Left" if d > 0 else "Right"
    turn_ms = int(frames * period)
    if frames > 0:
        script.press(key)
        script.wait(max(turn_ms, 1))
        script.release(key)
    script.wait(SEGMENT_MS - turn_ms)


def make_run(game, options, games, speed, rng):
    script = Script(["# options: " + " ".join(options),
                     "# A long run made by make_keys.py: %d games steered toward the pills." % games])
    script.wait(2500)
    script.tap("Space")
    script.wait(1500)
    for number in range(1, games + 1):
        if speed:
            script.tap(speed)
            script.wait(300)
        script.tap("Up")
        started = script.ms
        period = 14.0
        while True:
            rows = [r for r in last_frame(game, options, script) if int(r[0]) == number]
            frames = [r for r in rows if int(r[1]) > 0]
            if frames and frames[-1][15] == "1":
                break
            if len(frames) > 20:
                period = (script.ms - started) / len(frames)
            if script.ms - started > GAME_LIMIT_MS:
                script.tap("Esc")  # long enough: Esc ends the game
                script.wait(SEGMENT_MS)
                break
            if frames:
                steer(script, frames[-1], period)
            else:
                script.wait(SEGMENT_MS)
        script.wait(4000)
        # A score above 0 earns a place in a table of fewer than ten games;
        # without one, Enter would answer the new-game prompt.
        if frames and int(frames[-1][10]) > 20:
            name = "".join(rng.choice("ABCDEFGHIJKLMOPQRSTUVWXZ") for _ in range(rng.randint(1, 12)))
            script.type(name)
            script.tap("Enter")
            script.wait(2000)
        if number < games:
            script.tap("Y")
            script.wait(1500)
    script.tap("N")
    script.wait(3000)
    return script.lines


def main():
    game, folder = sys.argv[1], sys.argv[2]
    for number, options, games, speed in RUNS:
        lines = make_run(game, options, games, speed, random.Random(number))
        with open(os.path.join(folder, "long-%d.keys" % number), "w") as f:
            f.write("\n".join(lines) + "\n")
        print("long-%d: %d lines" % (number, len(lines)))


main()
