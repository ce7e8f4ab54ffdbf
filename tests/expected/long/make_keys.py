#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the key scripts of the long runs (long-N.keys) by playing the game.

    python3 tests/expected/long/make_keys.py <path-to-zelkaroo> <folder> [long-N ...]

A simple player. It runs the headless game on the script so far, reads the
worm and the pill from the play record (--trace), and adds the next stretch
of steering: the arrow that turns the heading toward the pill, held for as
many frames as the turn needs, then straight on; or another turn when that
way would lead into the body or a wall within the next second (the walls
are read from the picture at the first start prompt). Every game follows
a plan: eat a number of pills, then end on a wall, coil up until the head
meets the body, or give up with Esc (or Alt+X, which leaves the program
unscored). The worm grows with every pill and the red ones make it shake,
so it may crash before its plan is done; what happened is written into
the script's header. After a game the player types a name when the score
earns a place in the table of that speed (it keeps the table as the game
does), may change the speed at the new-game prompt, and answers Y, or N
after the last game.

The game is deterministic, so a finished script plays the same game again
as long as the game's timing stays as it is; scripts/regenerate-golden.sh
--rerecord-demos runs this and records each script as a demo (NAME.zdm),
which replays by poll point, not by time, and so outlives such changes.
"""
import math
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "data")
TURN = 0.07  # radians a frame while an arrow is held
SEGMENT_FRAMES = 24  # frames of play between two looks at the trace
GAME_LIMIT_FRAMES = 6000  # then Esc ends the game
PATIENCE_FRAMES = 500  # without a pill; then the player takes risks
# Machine time the player leaves the game between its screens (a fade is
# 64 steps of 5 ms, 320 ms): the prompts spin on every poll point, so a
# replay pays for every millisecond spent at one.
AFTER_GAME_MS = 2000  # the death flash (640 ms), the name entry's flash and fades (960 ms)
AFTER_SCREEN_MS = 800  # a screen faded out and the next one in (640 ms)
AFTER_KEY_MS = 100  # a speed key, P
# Columns of the trace.
GAME, FRAME, X, Y, CONF, HEADING, LENGTH, TARGET, PILL_X, PILL_Y, CRASHED = (
    0, 1, 3, 5, 7, 9, 10, 11, 12, 13, 15)
NAME_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


@dataclass
class Game:
    pills: int  # pills to eat before the ending
    end: str  # "wall", "coil" (into its own body), "esc", "cancel" (Esc at the start prompt), "altx"
    speed: str = ""  # digit key pressed before the game ("0" is speed 1, "9" speed 10)


@dataclass
class Run:
    options: list
    games: list
    names: dict = field(default_factory=dict)  # game number: typed name ("<" Backspace, "" none)
    prompt_keys: dict = field(default_factory=dict)  # game number: key at the new-game prompt


def frame_ms(speed):
    """Machine time of a frame of play: writing the picture, then the game's delay."""
    return 10 + 2 * speed


def plan(text):
    """Games from words like "3w" (3 pills, then a wall) or "5c@9" (with the 9 key first:
    speed 10); the endings are w(all), c(oil), e(sc), (ca)n(cel) and (alt)x."""
    games = []
    for word in text.split():
        word, _, speed = word.partition("@")
        end = {"w": "wall", "c": "coil", "e": "esc", "x": "altx", "n": "cancel"}[word[-1]]
        games.append(Game(int(word[:-1] or 0), end, speed))
    return games


RUNS = {
    # The table of speed 3 fills up: fifteen games, every ending, the last
    # ones against a full table.
    "long-1": Run(["--seed", "1001", "--no-title"],
                  plan("2w 3c 1w 4e 2w 6c 1w 3w 5c 2e 0w 4w 3c 1w 1w")),
    # Wave mode without the font file, at speeds 1, 5, 10 and 3: long games
    # in which the worm grows long and shakes.
    "long-2": Run(["--seed", "2002", "--no-title", "--no-font", "zwirl!"],
                  plan("8c@0 12w 6e@4 10c 0n@9 7w 9c@2 14w")),
    # No high-score file at the start and 300 KiB: speeds changed at every
    # prompt, names with Backspace, an empty name and one too long, P at a
    # prompt (no disc: no music), and Alt+X in the middle of the last game.
    "long-3": Run(["--seed", "3003", "--no-title", "--no-table", "--mem", "300"],
                  plan("3w@0 4c 2e@6 0n 5w@1 3c@9 4w@3 2e 3x"),
                  names={1: "ZELK<<ARO0", 2: "", 3: "A-B/C,D.E 12345", 5: "<<<Q"},
                  prompt_keys={2: "P"}),
}


class Script:
    """The lines of a key script."""

    def __init__(self):
        self.lines = []

    def wait(self, ms):
        if int(ms) > 0:
            self.lines.append("wait %d" % ms)

    def tap(self, key):
        self.lines.append("tap %s" % key)

    def type(self, text):
        """Types text (A-Z, 0-9, space, - / , .); "<" is Backspace."""
        for part in text.replace("<", "\n<\n").split("\n"):
            if part == "<":
                self.tap("Backspace")
            elif part:
                self.lines.append("type %s" % part)
            self.wait(40)

    def hold(self, keys, ms):
        self.lines.append("press " + keys)
        self.wait(max(ms, 1))
        self.lines.append("release " + keys)


def game_options(options, work):
    """The folder of a run, as scripts/regenerate-golden.sh makes it, and the game's options."""
    folder = os.path.join(work, "data")
    os.mkdir(folder)
    shipped = {"zelkaroo.002": "--no-title", "zelkaroo.003": "--no-font"}
    for name, leave_out in shipped.items():
        if leave_out not in options:
            with open(os.path.join(DATA, name), "rb") as src:
                open(os.path.join(folder, name), "wb").write(src.read())
    if "--no-table" not in options:
        open(os.path.join(folder, "zelkaroo.001"), "wb").write(bytes(1500))
    words = [w for w in options if w not in ("--no-title", "--no-font", "--no-table")]
    return folder, words


def play(game, options, script, dump=False, to_the_end=False):
    """Runs the script so far; the trace rows and the high-score file at its
    end (or, with dump, the picture then). A script's waits count from the
    poll point where the command before them took effect, so only the game
    knows when a script ends: Alt+X there stops the run (after one more
    frame, at most, when in play). To the end, the script must end the
    program itself."""
    with tempfile.TemporaryDirectory() as work:
        folder, words = game_options(options, work)
        keys = os.path.join(work, "keys")
        trace = os.path.join(work, "trace.csv")
        picture = os.path.join(work, "dump")
        end = [] if to_the_end else (["dump " + picture] if dump else []) + ["press Alt X"]
        with open(keys, "w") as f:
            f.write("\n".join(script.lines + end) + "\n")
        done = subprocess.run([game, "--headless", "--dir", folder, "--script", keys, "--trace",
                               trace] + words,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        rows = [line.strip().split(",") for line in open(trace)][1:]
        table_file = picture if dump else os.path.join(folder, "zelkaroo.001")
        table = open(table_file, "rb").read() if os.path.exists(table_file) else b""
    if to_the_end and done.returncode != 0:
        sys.exit("make_keys: the run did not end by itself: exit code %d" % done.returncode)
    return rows, table


def walls(game, options, script):
    """The pixels of the playfield that count as wall, from the picture at the
    first start prompt (the backdrop, the prompt's text and the worm's start
    point, none of them in the wall colours 32..63)."""
    _, picture = play(game, options, script, dump=True)
    return {(x, y) for y in range(200) for x in range(320) if 32 <= picture[320 * y + x] <= 63}


def heading_to(row, tx, ty):
    x, y, heading = float(row[X]), float(row[Y]), float(row[HEADING])
    return math.remainder(math.atan2(tx - x, ty - y) - heading, 2 * math.pi)


def deadly_pixels(frames):
    """The pixels where the head dies: the body past its first 11 points."""
    length = int(frames[-1][LENGTH])
    pixels = set()
    # Trail[k] is where the head was k + 1 frames before the last.
    for row in frames[-length - 1:-12]:
        px, py = round(float(row[X])), round(float(row[Y]))
        pixels.update({(px, py), (px - 1, py), (px + 1, py), (px, py - 1), (px, py + 1)})
    return pixels


def survives(row, deadly, turns):
    """Whether the head lives through the frames of `turns` (+1 Left, -1 Right, 0),
    confusion left aside; also where it ends and its heading."""
    x, y, heading = float(row[X]), float(row[Y]), float(row[HEADING])
    path = []
    for turn in turns:
        x, y = x + math.sin(heading), y + math.cos(heading)
        heading += turn * TURN
        head = (round(x), round(y))
        if head in deadly or head in path[:-11]:
            return False, x, y, heading
        path.append(head)
    return True, x, y, heading


def turn_frames(row, tx, ty):
    """Frames to turn toward (tx, ty), signed: + Left, - Right."""
    d = heading_to(row, tx, ty)
    frames = min(int(abs(d) / TURN + 0.5), SEGMENT_FRAMES)
    # A point inside the turning circle (radius 1/0.07, about 14 pixels) is
    # never reached by turning: go straight on and come back to it.
    x, y = float(row[X]), float(row[Y])
    if math.hypot(tx - x, ty - y) < 2.2 / TURN and abs(d) > math.pi / 3:
        frames = 0
    return frames if d > 0 else -frames


def safe_turn(frames, wall, tx, ty, wanted):
    """The turn of this segment nearest to `wanted` that leaves the worm a way
    on (straight, or a full turn either way) for the segment after it."""
    row = frames[-1]
    deadly = deadly_pixels(frames) | wall

    def plan_turns(k):
        return [1 if k > 0 else -1] * abs(k) + [0] * (SEGMENT_FRAMES - abs(k))

    def error(k):
        alive, x, y, heading = survives(row, deadly, plan_turns(k))
        after = math.atan2(tx - x, ty - y) - heading
        return abs(math.remainder(after, 2 * math.pi)) + (0 if alive else 100)

    choices = [wanted] + sorted(range(-SEGMENT_FRAMES, SEGMENT_FRAMES + 1, 4), key=error)
    for k in choices:
        for then in (0, 1, -1):
            if survives(row, deadly, plan_turns(k) + [then] * 30)[0]:
                return k
    return wanted


def steer_toward(script, frames, wall, period, tx, ty, careful=True):
    """Turns toward (tx, ty) for what the turn needs, then straight on: one
    segment. Careful, it turns elsewhere when that way leads into the body
    or a wall."""
    k = turn_frames(frames[-1], tx, ty)
    if careful:
        k = safe_turn(frames, wall, tx, ty, k)
    if k:
        script.hold("Left" if k > 0 else "Right", abs(k) * period)
    script.wait((SEGMENT_FRAMES - abs(k)) * period)


def chase(script, frames, wall, period):
    """A segment toward the pill. A pill close to a wall may have no safe way
    in; after a while without one the player goes for it all the same."""
    since = next((i for i in range(len(frames) - 1, 0, -1)
                  if int(frames[i][TARGET]) > int(frames[i - 1][TARGET])), 0)
    careful = len(frames) - since < PATIENCE_FRAMES
    steer_toward(script, frames, wall if careful else set(), period, *pill_centre(frames[-1]))


def pill_centre(row):
    return int(row[PILL_X]) + 2.5, int(row[PILL_Y]) + 5


def central(row):
    return 60 <= float(row[X]) <= 259 and 60 <= float(row[Y]) <= 139


def ending(frames, wall):
    """How the game ended: wall, body or a key."""
    last = frames[-1]
    if last[CRASHED] != "1":
        return "key"
    # The head tested in the last frame is where the frame before left it.
    head = frames[-2] if len(frames) > 1 else last
    hx, hy = round(float(head[X])), round(float(head[Y]))
    return "wall" if (hx, hy) in wall else "body"


class Table:
    """The ten best scores of each speed, as the game keeps them."""

    def __init__(self):
        self.scores = {speed: [0] * 10 for speed in range(10)}

    def place(self, speed, score):
        for rank, stored in enumerate(self.scores[speed]):
            if stored < score:
                return rank
        return None

    def insert(self, speed, score, rank):
        self.scores[speed].insert(rank, score)
        del self.scores[speed][10:]

    def matches(self, data):
        return all(
            int.from_bytes(data[150 * r + 15 * s + 13:150 * r + 15 * s + 15], "little") ==
            self.scores[s][r] for s in range(10) for r in range(10))


def play_game(game, options, script, wall, number, plan_game, period):
    """Plays game `number` from its start prompt to its end; its frames."""
    script.tap("Up")
    up = len(script.lines)
    while True:
        rows, _ = play(game, options, script)
        frames = [r for r in rows if int(r[GAME]) == number and int(r[FRAME]) > 0]
        if frames and frames[-1][CRASHED] == "1":
            return frames
        if not frames:
            if len(script.lines) > up + 10:
                sys.exit("make_keys: game %d never started" % number)
            script.wait(SEGMENT_FRAMES * period)
            continue
        row = frames[-1]
        eaten = pills_eaten(frames)
        if len(frames) > GAME_LIMIT_FRAMES:
            plan_game = Game(0, "esc")
        if eaten < plan_game.pills:
            chase(script, frames, wall, period)
        elif plan_game.end in ("esc", "altx"):
            script.wait(SEGMENT_FRAMES * period)
            if plan_game.end == "esc":
                script.tap("Esc")
            else:
                script.hold("Alt X", 200)  # leaves at once
            script.wait(500)
            rows, _ = play(game, options, script)
            return [r for r in rows if int(r[GAME]) == number and int(r[FRAME]) > 0]
        elif plan_game.end == "wall":
            # Straight at the wall nearest the head, around the body.
            x, y = float(row[X]), float(row[Y])
            walls = [(x - 19, (-100, y)), (298 - x, (400, y)), (y - 19, (x, -100)),
                     (178 - y, (x, 300))]
            steer_toward(script, frames, set(), period, *min(walls)[1])
        elif int(row[LENGTH]) < 110:
            # Too short to meet its own body on a circle: another pill.
            chase(script, frames, wall, period)
        elif not central(row):
            steer_toward(script, frames, wall, period, 160, 100)
        else:
            script.hold("Left", 2 * SEGMENT_FRAMES * period)


def pills_eaten(frames):
    return sum(1 for a, b in zip(frames, frames[1:]) if int(b[TARGET]) > int(a[TARGET]))


def random_name(rng):
    return "".join(rng.choice(NAME_LETTERS) for _ in range(rng.randint(1, 11)))


def start(script, options):
    """From the start of the program to the first start prompt."""
    # The start-up report pauses a second for each missing file.
    missing = sum(1 for w in ("--no-title", "--no-font", "--no-table") if w in options)
    script.wait(1000 * missing)
    if "--no-title" not in options:
        script.wait(1000)
        script.tap("Space")
    script.wait(AFTER_SCREEN_MS)


def score_check(script, table, speed, score, typed):
    """The name entry when the score earns a place; what the report says of it."""
    rank = table.place(speed, score)
    if rank is None:
        return "no place"
    if typed:
        script.type(typed)
    script.tap("Enter")
    script.wait(AFTER_SCREEN_MS)
    table.insert(speed, score, rank)
    return "place %d, name %s" % (rank + 1, typed or "(empty)")


def game_report(number, speed, frames, wall):
    return "game %d: speed %d, %d frames, %d pills, confusion up to %.3f, %s, score %d" % (
        number, speed + 1, len(frames), pills_eaten(frames),
        max(float(r[CONF]) for r in frames), ending(frames, wall), final_score(frames))


def final_score(frames):
    return max(0, int(frames[-1][LENGTH]) - 20)


def make_run(game, name, run):
    """The lines of the key script of one run, its report first."""
    rng = random.Random(name)
    script = Script()
    start(script, run.options)
    wall = walls(game, run.options, script)
    speed = 2
    table = Table()
    report = []
    for number, plan_game in enumerate(run.games, 1):
        if plan_game.speed and (number == 1 or plan_game.end == "cancel"):
            script.tap(plan_game.speed)  # at the start prompt
            script.wait(AFTER_KEY_MS)
            speed = int(plan_game.speed)
        if plan_game.end == "cancel":
            script.tap("Esc")
            script.wait(AFTER_SCREEN_MS)
            report.append("game %d: speed %d, Esc at the start prompt" % (number, speed + 1))
        else:
            frames = play_game(game, run.options, script, wall, number, plan_game,
                               frame_ms(speed))
            if plan_game.end == "altx" and frames[-1][CRASHED] != "1":
                report.append("game %d: speed %d, %d frames, Alt+X in play" %
                              (number, speed + 1, len(frames)))
                break
            script.wait(AFTER_GAME_MS)
            typed = run.names.get(number, random_name(rng))
            report.append(game_report(number, speed, frames, wall) + ", " +
                          score_check(script, table, speed, final_score(frames), typed))
        if number == len(run.games):
            script.tap("N")
            break
        nxt = run.games[number]
        if nxt.speed and nxt.end != "cancel":
            # A new speed at the new-game prompt shows its table at once.
            script.tap(nxt.speed)
            script.wait(AFTER_KEY_MS)
            speed = int(nxt.speed)
        if number in run.prompt_keys:
            script.tap(run.prompt_keys[number])
            script.wait(AFTER_KEY_MS)
        script.tap("Y")
        script.wait(AFTER_SCREEN_MS)
    script.wait(AFTER_SCREEN_MS)
    rows, data = play(game, run.options, script, to_the_end=True)
    if not table.matches(data):
        sys.exit("make_keys: %s: the high-score file is not the table the player kept" % name)
    frames = sum(1 for r in rows if int(r[FRAME]) > 0)
    header = ["# options: " + " ".join(run.options),
              "# A long run made by tests/expected/long/make_keys.py: %d frames of play." % frames]
    return header + ["# " + line for line in report] + script.lines


def make_and_write(job):
    game, folder, name = job
    lines = make_run(game, name, RUNS[name])
    with open(os.path.join(folder, name + ".keys"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return "\n  ".join([name + ": " + lines[1][2:]] +
                       [line[2:] for line in lines[2:] if line.startswith("# game")])


def main():
    game, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    names = sys.argv[3:] or sorted(RUNS)
    with multiprocessing.Pool(len(names)) as pool:
        for text in pool.imap(make_and_write, [(game, folder, name) for name in names]):
            print(text)


if __name__ == "__main__":
    main()
