#!/usr/bin/python3
"""Writes the Drummer's groove library as C++ source (GrooveTexts.cpp beside this file).

Every style but math rock gets a phrase text of four-bar records and a fill text of
one-bar fills in the groove notation:

    record   CCIIhBBB:bar|bar|bar|bar        (complexity, intensity, lead h or c, tempo)
    bar      hits of five characters:  voice letter, step (hex), velocity (2 hex),
             offset letter (chr(105 + sixteenths of a step), "i" is on the step)

Straight styles write sixteenths (steps 0-15); jazz, brushes and lo-fi write four beats of
eighth-note triplets (steps 0-11). Jazz and brushes share one fill text, punk and heavy
another.

The grooves are composed here from small musical rules (kick, snare, hand and pedal
patterns per style, bar-four variations, ghost notes, velocities and timing feel) with a
fixed-seed generator of our own, so the output is the same on every run and every Python
version. Complexity and intensity are measured from the hits and spread over 0-99 within
each style; the opening records of rock and jazz and the first jazz/brushes fill bar are
written out by hand.

    make_grooves.py            write GrooveTexts.cpp beside this script
    make_grooves.py --check F  exit 1 when F differs from what would be written
    make_grooves.py --stats    print per-style figures
"""

import os
import sys

MASK = (1 << 64) - 1

# ---------------------------------------------------------------------------------------
# Deterministic randomness (splitmix64), independent of Python's own generator.


class Rng:
    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def random(self):
        return (self.next() >> 11) / float(1 << 53)

    def randint(self, a, b):
        return a + int(self.random() * (b - a + 1))

    def chance(self, p):
        return self.random() < p

    def choice(self, seq):
        return seq[int(self.random() * len(seq))]

    def jitter(self, n):
        return self.randint(-n, n)

    def sample(self, seq, k):
        pool = list(seq)
        out = []
        for _ in range(min(k, len(pool))):
            out.append(pool.pop(int(self.random() * len(pool))))
        return out


def style_rng(name, salt=0):
    seed = 0x51A7C0DE
    for ch in name:
        seed = (seed * 131 + ord(ch)) & MASK
    return Rng(seed ^ (salt * 0x1000193))


# ---------------------------------------------------------------------------------------
# Hits, bars and the notation.

# Hits at the same step are written in this voice order.
ORDER = "PhokrbsScCpntmlf"
VOICES = set(ORDER)


def clamp(x, lo, hi):
    return max(lo, min(hi, x))


class Phrase:
    """Four bars of hits (letter, step, velocity, offset in sixteenths of a step)."""

    def __init__(self, lead, tempo, steps=16):
        self.lead = lead
        self.tempo = tempo
        self.steps = steps
        self.bars = [[] for _ in range(4)]
        self.header = None  # fixed (complexity, intensity) of a hand-written record

    def add(self, bar, letter, step, velocity, offset=0):
        assert letter in VOICES and 0 <= step < self.steps, (letter, step)
        self.bars[bar].append((letter, step, clamp(int(velocity), 5, 127), clamp(offset, -8, 8)))

    def has(self, bar, letters, step):
        return any(h[0] in letters and h[1] == step for h in self.bars[bar])

    def remove(self, bar, letters, step):
        self.bars[bar] = [h for h in self.bars[bar] if not (h[0] in letters and h[1] == step)]


def encode_bar(hits):
    ordered = sorted(hits, key=lambda h: (h[1], ORDER.index(h[0])))
    return "".join("%s%x%02x%s" % (l, s, v, chr(105 + o)) for l, s, v, o in ordered)


def encode_record(phrase):
    c, i = phrase.header
    return "%02d%02d%s%03d:%s" % (c, i, phrase.lead, phrase.tempo,
                                 "|".join(encode_bar(b) for b in phrase.bars))


# ---------------------------------------------------------------------------------------
# Velocities and timing.

# (base, growth with intensity) per part and mark.
VELOCITY = {
    ("kick", "X"): (104, 22), ("kick", "x"): (90, 26), ("kick", "g"): (50, 14),
    ("snare", "X"): (100, 26), ("snare", "x"): (80, 22), ("snare", "g"): (22, 16),
    ("snare", "d"): (16, 10),
    ("hand", "X"): (84, 34), ("hand", "x"): (66, 30), ("hand", "y"): (46, 26),
    ("hand", "o"): (84, 32), ("hand", "b"): (92, 30), ("hand", "c"): (100, 26),
    ("pedal", "x"): (46, 26),
    ("tom", "X"): (98, 26), ("tom", "x"): (82, 28),
    ("crash", "x"): (102, 25),
}


def velocity(rng, part, mark, level, spread=5):
    base, growth = VELOCITY[(part, mark)]
    v = base + growth * level + rng.jitter(spread)
    if part == "snare" and mark in "gd":
        return clamp(v, 6, 46)  # ghosts stay below the ghost line of 50
    if part == "snare":
        return max(v, 62)
    return v


class Feel:
    """Timing tendencies of a style, in sixteenths of a step."""

    def __init__(self, spread=1, snare=0, kick=0, hand=0, swing=0, push=0):
        self.spread, self.snare, self.kick, self.hand = spread, snare, kick, hand
        self.swing, self.push = swing, push

    def offset(self, rng, part, step, steps=16):
        o = rng.jitter(self.spread) if self.spread else 0
        if part == "snare":
            o += self.snare
        elif part == "kick":
            o += self.kick
        elif part in ("hand", "pedal"):
            o += self.hand
        if steps == 16 and self.swing and step % 2 == 1:
            o += self.swing + rng.jitter(1)
        if self.push and part in ("kick", "snare"):
            o -= self.push
        return clamp(o, -8, 8)


TIGHT = Feel(spread=1)


# ---------------------------------------------------------------------------------------
# Straight grooves (16 steps).

def render_straight(rng, plan):
    """Builds a phrase from per-bar pattern strings.

    plan: lead, tempo, level (intensity 0-1), feel, hand letter, and per bar (lists of
    four strings): kick ("X", "x", "g"), snare ("X" backbeat, "x", "g" ghost, "d" drag,
    "S" side stick), hand ("X", "x", "y" soft, "o" open hat, "b" bell, "c" crash),
    pedal ("x"), toms (letters at steps, "X"/"x" by case of the mark list), and
    crash (bar indexes whose step 0 crashes).
    """
    p = Phrase(plan["lead"], plan["tempo"])
    level, feel, hand = plan["level"], plan.get("feel", TIGHT), plan["hand"]
    for b in range(4):
        for s, m in enumerate(plan["kick"][b]):
            if m != "-":
                p.add(b, "k", s, velocity(rng, "kick", m, level), feel.offset(rng, "kick", s))
        for s, m in enumerate(plan["snare"][b]):
            if m == "S":
                p.add(b, "S", s, velocity(rng, "snare", "X", level) - 8,
                      feel.offset(rng, "snare", s))
            elif m == "f":  # flam: a soft grace just before the stroke
                p.add(b, "s", s, velocity(rng, "snare", "g", level), -3)
                p.add(b, "s", s, velocity(rng, "snare", "X", level), feel.offset(rng, "snare", s))
            elif m != "-":
                p.add(b, "s", s, velocity(rng, "snare", m, level), feel.offset(rng, "snare", s))
        for s, m in enumerate(plan["handp"][b]):
            if m == "-":
                continue
            if b in plan.get("crash", ()) and s == 0:
                p.add(b, "c", 0, velocity(rng, "crash", "x", level), feel.offset(rng, "hand", 0))
                continue
            letter = {"o": "o", "b": "b", "c": "c"}.get(m, hand)
            if m == "o" and hand != "h":
                letter = hand
            mark = "x" if (m in "ob" and letter == hand) else m
            p.add(b, letter, s, velocity(rng, "hand", mark, level), feel.offset(rng, "hand", s))
        for s, m in enumerate(plan.get("pedal", ["-" * 16] * 4)[b]):
            if m != "-":
                p.add(b, "P", s, velocity(rng, "pedal", "x", level), feel.offset(rng, "pedal", s))
        for letter, s, m in plan.get("toms", [[]] * 4)[b]:
            p.add(b, letter, s, velocity(rng, "tom", m, level), feel.offset(rng, "kick", s))
    close_open_hats(rng, p, level)
    return p


def close_open_hats(rng, p, level):
    """An open hat is closed by the foot on the next eighth when the hands leave it open."""
    for b in range(4):
        for letter, s, _, _ in list(p.bars[b]):
            if letter != "o":
                continue
            t, nb = s + 2, b
            if t >= p.steps:
                t, nb = t - p.steps, (b + 1) % 4
            if not p.has(nb, "hoPrb", t):
                p.add(nb, "P", t, velocity(rng, "pedal", "x", level), 0)


def repeat(pattern):
    return [pattern] * 4


def put(pattern, step, mark):
    return pattern[:step] + mark + pattern[step + 1:]


def with_ghosts(rng, snare, spots, count):
    out = snare
    for s in rng.sample(spots, count):
        if out[s] == "-":
            out = put(out, s, "g")
    return out


def hand_line(kind):
    """One bar of the hands by name."""
    return {
        "quarters": "X---x---X---x---",
        "quartersLoud": "X---X---X---X---",
        "8ths": "X-x-X-x-X-x-X-x-",
        "8thsDown": "X-x-x-x-X-x-x-x-",
        "8thsDriving": "X-X-X-X-X-X-X-X-",
        "16ths": "XyxyXyxyXyxyXyxy",
        "16thsFunky": "X-xyx-xyX-xyx-xy",
        "16thsSkip": "Xyx-Xyx-Xyx-Xyx-",
        "upbeats": "--x---x---x---x-",
        "offOpen": "--o---o---o---o-",
        "offOpen16": "yxoyyxoyyxoyyxoy",
        "ride8": "X-x-X-x-X-x-X-x-",
        "rideBell": "b-x-b-x-b-x-b-x-",
        "rideQuarters": "X---x---X---x---",
        "ride16": "X-xxX-xxX-xxX-xx",
        "rideUp": "x-X-x-X-x-X-x-X-",
    }[kind]


def open_at(line, steps):
    for s in steps:
        if line[s] != "-":
            line = put(line, s, "o")
    return line


def straight_style(rng, count, leads, tempos, kicks, snares, hands_h, hands_c, ghost_spots,
                   levels, feel, bar4, extras=None):
    """Composes `count` phrases: leads is the number of hi-hat-led phrases (the rest ride),
    tempos (lo, hi), kicks/snares lists of bar patterns, hands_h/hands_c lists of hand
    kinds, ghost_spots the steps where ghost notes may fall, levels (lo, hi) intensities,
    bar4 a function (rng, plan, i) that varies the fourth bar, extras (rng, plan, i) the
    style's own touches."""
    plans = []
    lo, hi = tempos
    for i in range(count):
        lead = "h" if (i * leads) // count != ((i + 1) * leads) // count else "c"
        hand_kind = rng.choice(hands_h if lead == "h" else hands_c)
        kick = kicks[(i * 7 + rng.randint(0, 2)) % len(kicks)]
        snare = snares[rng.randint(0, len(snares) - 1)]
        ghosts = (i * 5 + rng.randint(0, 3)) % (len(ghost_spots) + 1)
        level = levels[0] + (levels[1] - levels[0]) * ((i * 11 + rng.randint(0, 4)) % 17) / 16.0
        line = hand_line(hand_kind)
        letter = "h" if lead == "h" else "r"
        plan = {
            "lead": lead,
            "tempo": rng.randint(lo, hi),
            "level": level,
            "feel": feel,
            "hand": letter,
            "kick": repeat(kick),
            "snare": [with_ghosts(rng, snare, ghost_spots, max(0, ghosts - rng.randint(0, 1)))
                      for _ in range(4)],
            "handp": repeat(line),
            "pedal": repeat("-" * 16),
            "kind": hand_kind,
            "crash": (0,) if level > 0.7 and rng.chance(0.5) else (),
        }
        if lead == "c":
            plan["pedal"] = repeat("----x-------x---")
        if "uarters" in hand_kind:
            plan["pedal"] = repeat("--x---x---x---x-")
        if hand_kind.startswith("16") and plan["tempo"] > (lo + hi) // 2:
            plan["tempo"] = rng.randint(lo, (lo + hi) // 2)
        if extras:
            extras(rng, plan, i)
        bar4(rng, plan, i)
        plans.append(plan)
    phrases = [render_straight(rng, s) for s in plans]
    fit_tempos(phrases, lo, hi)
    return phrases


def fit_tempos(phrases, lo, hi):
    """The slowest phrase plays at the style's lowest tempo, the fastest at its highest."""
    slowest = min(range(len(phrases)), key=lambda i: (phrases[i].tempo, i))
    fastest = max(range(len(phrases)), key=lambda i: (phrases[i].tempo, -i))
    phrases[slowest].tempo = lo
    phrases[fastest].tempo = hi


def rock_bar4(rng, plan, i):
    k, s, h = plan["kick"][3], plan["snare"][3], plan["handp"][3]
    choice = i % 5
    if choice == 0:
        k = put(k, 14, "x")
    elif choice == 1:
        s = put(put(s, 14, "x"), 15, "x")
    elif choice == 2 and plan["lead"] == "h":
        h = open_at(h, [14])
    elif choice == 3:
        k = put(put(k, 10, "x"), 11, "x")
        s = put(s, 15, "g")
    else:
        s = put(put(put(s, 13, "g"), 14, "x"), 15, "x")
    plan["kick"][3], plan["snare"][3], plan["handp"][3] = k, s, h


# ---------------------------------------------------------------------------------------
# The straight styles.

ROCK_KICKS = [
    "x-------x-------", "x-------x-x-----", "x------xx-------", "x-----x-x-------",
    "x-x-----x-------", "x-------x-----x-", "x--x----x-x-----", "x-----x---x-----",
    "x-x---x-x-x-----", "x------x--x-----", "x-------xx---x--", "x--x--x---x-----",
]
BACKBEAT = "----X-------X---"


def rock_extras(rng, plan, i):
    if plan["lead"] == "h" and i % 4 == 1:
        plan["handp"] = [open_at(b, [6]) if n % 2 else b for n, b in enumerate(plan["handp"])]
    if i % 6 == 5:
        plan["kick"][1] = put(plan["kick"][1], 3, "g")


def rock(rng):
    phrases = straight_style(
        rng, 35, 22, (50, 145), ROCK_KICKS,
        [BACKBEAT, BACKBEAT, "----X-------X--x", "----X-----x-X---"],
        ["8ths", "8ths", "8thsDown", "quarters", "16ths", "16thsSkip", "8thsDriving"],
        ["ride8", "rideBell", "rideQuarters", "ride8", "quartersLoud"],
        [3, 7, 9, 11, 15, 13], (0.2, 1.0), Feel(spread=1), rock_bar4, rock_extras)
    return [rock_opening()] + phrases


def rock_opening():
    """The first rock record, written out: a loud eighth-note groove at 65 with a kick
    pushed into beat 3 and the hat opening at the end of the phrase."""
    p = Phrase("h", 65)
    p.header = (19, 81)
    first = [("P", 0, 54, 0), ("h", 0, 96, 0), ("k", 0, 112, 0), ("h", 2, 87, 0),
             ("h", 4, 93, 0), ("s", 4, 107, 0), ("h", 6, 89, 0), ("k", 7, 54, -2),
             ("h", 8, 95, 0), ("k", 8, 108, 0), ("h", 10, 84, 1), ("k", 10, 97, 0),
             ("h", 12, 92, 0), ("s", 12, 111, 1), ("h", 14, 85, 0)]
    p.bars[0] = first
    rng = Rng(19811065)
    for b in (1, 2, 3):
        for letter, s, v, o in first:
            if letter == "P":
                continue
            p.add(b, letter, s, v + rng.jitter(4), clamp(o + rng.jitter(1), -8, 8) if o else
                  rng.choice([0, 0, 0, 1, -1]))
    p.add(1, "s", 15, 31, 1)
    p.add(2, "k", 14, 72, -1)
    p.remove(3, "h", 14)
    p.add(3, "o", 14, 101, 0)
    p.add(3, "s", 15, 88, 0)
    return p


INDIE_KICKS = [
    "x-------x-------", "x-----x-x-----x-", "x---x---x---x---", "x------x--x-----",
    "x--x----x-------", "x-------x-x---x-", "x-x-----x--x----", "x-----x-----x---",
]


def indie_extras(rng, plan, i):
    kind = i % 6
    if kind == 0 and plan["lead"] == "h":
        # Dance-punk: four on the floor, open hats on the offbeats.
        plan["kick"] = repeat("x---x---x---x---")
        plan["handp"] = repeat(hand_line("offOpen16") if plan["level"] > 0.6
                               else "x-o-x-o-x-o-x-o-")
    elif kind == 3:
        # Tribal: floor tom under the groove.
        plan["toms"] = [[("f", s, "X" if s % 8 == 0 else "x") for s in (0, 6, 8, 14)]
                        for _ in range(4)]
    elif kind == 4 and plan["lead"] == "h":
        plan["handp"] = repeat("X-x-x-xxX-x-x-xx")


def indie(rng):
    return straight_style(
        rng, 36, 29, (60, 145), INDIE_KICKS,
        [BACKBEAT, BACKBEAT, "----X--x----X---", "----X-------X-x-"],
        ["8ths", "8thsDown", "16ths", "quarters", "8thsDriving", "16thsSkip"],
        ["ride8", "rideUp", "rideQuarters"],
        [2, 7, 10, 14, 15], (0.15, 0.95), Feel(spread=1, snare=1), rock_bar4, indie_extras)


POP_KICKS = [
    "x-------x-------", "x-------x-x-----", "x--x----x-------", "x-----x-x-------",
    "x--x----x-x-----", "x-------x--x--x-", "x---x---x---x---", "x-x-------x-----",
]


def pop_extras(rng, plan, i):
    kind = i % 7
    if kind == 2:
        # Ballad: side stick on the backbeat, soft quarters.
        plan["snare"] = [b.replace("X", "S") for b in plan["snare"]]
        plan["level"] = min(plan["level"], 0.35)
        plan["tempo"] = rng.randint(50, 76)
        plan["crash"] = ()
    elif kind == 5:
        plan["kick"] = repeat("x---x---x---x---")
        if plan["lead"] == "h":
            plan["handp"] = repeat(hand_line("16ths"))
    elif kind == 6:
        # Half-time chorus: the backbeat on 3.
        plan["snare"] = [put(put(put(b, 4, "-"), 12, "-"), 8, "X") for b in plan["snare"]]
        plan["kick"] = repeat("x-----x---x---x-")


def pop(rng):
    return straight_style(
        rng, 36, 31, (50, 148), POP_KICKS,
        [BACKBEAT, BACKBEAT, "----X-------X--x"],
        ["8ths", "8ths", "16ths", "quarters", "8thsDown", "16thsSkip"],
        ["ride8", "rideBell"],
        [7, 11, 14, 15], (0.15, 1.0), Feel(spread=1), rock_bar4, pop_extras)


def dance_bar4(rng, plan, i):
    s = plan["snare"][3]
    if i % 3 == 0:
        s = s[:12] + "xxxx"
    elif i % 3 == 1:
        s = s[:8] + "x-x-xxxx"
    else:
        plan["kick"][3] = "x---x---x-------"
    plan["snare"][3] = s


def dance_extras(rng, plan, i):
    plan["kick"] = repeat("x---x---x---x---")
    plan["handp"] = repeat([hand_line("offOpen16"), "--o---o---o---o-", "x-o-x-o-x-o-x-o-",
                            "xyoyxyoyxyoyxyoy", "x-oxx-oxx-oxx-ox"][i % 5])
    if i % 4 == 3:
        plan["kick"] = repeat("x---x---x---x--x")


def dance(rng):
    return straight_style(
        rng, 12, 12, (120, 137), ["x---x---x---x---"],
        [BACKBEAT, "----X-------X--g", "----X--g----X---"],
        ["16ths"], ["ride8"], [3, 11, 15], (0.45, 1.0), Feel(spread=0),
        dance_bar4, dance_extras)


FUNK_KICKS = [
    "x-x---x--x------", "x--x--x---x-----", "x-----x-x--x----", "x-x----x--x--x--",
    "x---------x--x--", "x--x---x--x-----", "x-x-----x-x---x-", "x------x-x---x--",
    "x--x-x----x-----", "x-----xx---x----",
]


def funk_bar4(rng, plan, i):
    s, h = plan["snare"][3], plan["handp"][3]
    if i % 4 == 0:
        s = put(put(s, 14, "x"), 15, "g")
    elif i % 4 == 1 and plan["lead"] == "h":
        h = open_at(h, [14])
    elif i % 4 == 2:
        s = put(s, 7, "x")
    else:
        plan["kick"][3] = put(plan["kick"][3], 14, "x")
    plan["snare"][3], plan["handp"][3] = s, h


def funk_extras(rng, plan, i):
    if plan["lead"] == "h" and i % 3 == 0:
        plan["handp"] = [open_at(b, [6]) if n % 2 == 1 else open_at(b, [10])
                         for n, b in enumerate(plan["handp"])]
    if i % 5 == 2:
        plan["snare"] = [put(b, 7, "x") if n == 1 else b for n, b in enumerate(plan["snare"])]


def funk(rng):
    return straight_style(
        rng, 36, 27, (81, 112), FUNK_KICKS,
        [BACKBEAT, BACKBEAT, "----X--g-g--X---", "-g--X--g----X-g-"],
        ["16thsFunky", "16ths", "16thsSkip", "8ths", "16thsFunky"],
        ["ride16", "rideBell", "ride8"],
        [1, 3, 6, 7, 9, 10, 11, 14, 15], (0.2, 1.0), Feel(spread=1, snare=0),
        funk_bar4, funk_extras)


RNB_KICKS = [
    "x------x-x------", "x-----x---x-----", "x--x------x--x--", "x------xx-------",
    "x-x-------x-----", "x-----x-x--x----", "x--x-x----x-----", "x-------x-----x-",
]


def rnb_extras(rng, plan, i):
    if i % 5 == 1:
        plan["snare"] = [b.replace("X", "S") for b in plan["snare"]]
        plan["level"] = min(plan["level"], 0.5)
    if i % 6 == 4:
        # Half-time neo-soul: the backbeat on 3, at a quick tempo.
        plan["snare"] = [put(put(put(b, 4, "-"), 12, "-"), 8, "X") for b in plan["snare"]]
        plan["tempo"] = rng.randint(128, 148)
        plan["handp"] = repeat(hand_line("8ths") if plan["lead"] == "h" else plan["handp"][0])


def rnb(rng):
    return straight_style(
        rng, 36, 33, (80, 148), RNB_KICKS,
        [BACKBEAT, "----X-------X--g", "-g--X------gX---"],
        ["16ths", "16thsSkip", "8ths", "16thsFunky"],
        ["ride8", "rideBell"],
        [2, 3, 7, 10, 11, 15], (0.1, 0.9), Feel(spread=1, snare=2, swing=2),
        funk_bar4, rnb_extras)


HIPHOP_KICKS = [
    "x------x-x------", "x-x-------x-----", "x------x--x-----", "x-----x-x---x---",
    "x--x------x-----", "x-x----x-x------", "x---------xx----", "x------x-x--x---",
]


def hiphop_bar4(rng, plan, i):
    if i % 3 == 0:
        plan["kick"][3] = put(plan["kick"][3], 14, "g")
    elif i % 3 == 1:
        plan["snare"][3] = put(plan["snare"][3], 15, "g")
    else:
        plan["kick"][3] = plan["kick"][3][:10] + "x-x---"


def hiphop(rng):
    return straight_style(
        rng, 28, 23, (67, 90), HIPHOP_KICKS,
        [BACKBEAT, BACKBEAT, "----X-------X--g", "-------gX-------"],
        ["8ths", "16thsSkip", "16ths", "8thsDown"],
        ["ride8", "rideBell"],
        [7, 9, 10, 15], (0.2, 0.95), Feel(spread=1, snare=3, hand=1, swing=3),
        hiphop_bar4, None)


PUNK_KICKS = [
    "x-------x-------", "x---x---x---x---", "x-------x-x-----", "x-x---x-x-x---x-",
    "x---x---x-x-x---", "x-x-x-x-x-x-x-x-", "x-----x-x-------", "x-------xx------",
]


def punk_extras(rng, plan, i):
    kind = i % 5
    if kind == 1:
        # Skank: kick on the quarters, snare on every offbeat eighth.
        plan["kick"] = repeat("x---x---x---x---")
        plan["snare"] = repeat("--X---X---X---X-")
    elif kind == 3:
        plan["kick"] = repeat("x-x-x-x-x-x-x-x-")
    if plan["lead"] == "c" and i % 3 == 0:
        plan["hand"] = "c"
        plan["handp"] = repeat("X---X---X---X---")
        plan["pedal"] = repeat("--x---x---x---x-")


def punk_bar4(rng, plan, i):
    if i % 2 == 0:
        plan["snare"][3] = plan["snare"][3][:12] + "XXXX"
    else:
        plan["snare"][3] = put(put(plan["snare"][3], 14, "X"), 15, "X")
        plan["kick"][3] = put(plan["kick"][3], 14, "x")


def punk(rng):
    return straight_style(
        rng, 36, 16, (50, 128), PUNK_KICKS,
        [BACKBEAT, BACKBEAT, "----X-------X-X-"],
        ["8thsDriving", "8ths", "quartersLoud", "16ths"],
        ["ride8", "8thsDriving", "rideQuarters", "rideBell"],
        [], (0.55, 1.0), Feel(spread=1, push=1), punk_bar4, punk_extras)


HEAVY_KICKS = [
    "x-------x-------", "x--x----x-x-----", "x-xx----x-xx----", "xxxxxxxxxxxxxxxx",
    "x-x-x-x-x-x-x-x-", "x-xxx-xxx-xxx-xx", "x--x--x---x-----", "xx------xx------",
]


def heavy_extras(rng, plan, i):
    kind = i % 4
    if kind == 1:
        # Half time: the backbeat on 3, quarter notes on the ride or crash.
        plan["snare"] = repeat("--------X-------")
        plan["handp"] = repeat("X---X---X---X---" if plan["lead"] == "c" else "X-x-X-x-X-x-X-x-")
    if plan["lead"] == "c" and i % 3 == 2:
        plan["hand"] = "c"
        plan["handp"] = repeat("X-x-X-x-X-x-X-x-")
    if plan["lead"] == "c":
        plan["pedal"] = repeat("x---x---x---x---" if kind == 1 else "--x---x---x---x-")


def heavy_bar4(rng, plan, i):
    if i % 3 == 0:
        plan["toms"] = (plan.get("toms") or [[], [], [], []])[:3] + [
            [("t", 12, "X"), ("t", 13, "x"), ("f", 14, "X"), ("f", 15, "x")]]
        plan["handp"][3] = plan["handp"][3][:12] + "----"
    elif i % 3 == 1:
        plan["snare"][3] = plan["snare"][3][:12] + "X-XX"
    else:
        plan["kick"][3] = plan["kick"][3][:12] + "xxxx"


def heavy(rng):
    phrases = straight_style(
        rng, 36, 16, (50, 128), HEAVY_KICKS,
        [BACKBEAT, BACKBEAT],
        ["8thsDriving", "8ths", "quartersLoud", "16ths"],
        ["ride8", "rideBell", "rideQuarters"],
        [], (0.6, 1.0), Feel(spread=1), heavy_bar4, heavy_extras)
    # A china on beat 4 of the bars of some cymbal-led grooves.
    for n, p in enumerate(phrases):
        if p.lead == "c" and n % 5 == 0:
            for b in range(4):
                p.remove(b, "rc", 12)
                p.add(b, "n", 12, 108 + (b * 5) % 12, 0)
    return phrases


# ---------------------------------------------------------------------------------------
# Triplet grooves (12 steps: four beats of three, the third of each beat the swung eighth).

def triplet_phrase(rng, lead, tempo, level, kick, snare_plan, hand, hand_letter, pedal,
                   feel_late=0, brush=False):
    p = Phrase(lead, tempo, steps=12)
    for b in range(4):
        for s, m in enumerate(kick[b]):
            if m == "-":
                continue
            v = {"f": 34 + 18 * level, "x": 80 + 26 * level, "X": 96 + 28 * level}[m]
            p.add(b, "k", s, v + rng.jitter(5), rng.jitter(2) + (feel_late if m != "f" else 0))
        for s, m in enumerate(snare_plan[b]):
            if m == "-":
                continue
            if m == "S":
                p.add(b, "S", s, 72 + 30 * level + rng.jitter(5), feel_late + rng.jitter(1))
                continue
            v = {"d": 8 + 8 * level, "g": 18 + 20 * level, "x": 70 + 24 * level,
                 "X": 92 + 30 * level}[m]
            spread = 2 if brush else 1
            p.add(b, "s", s, min(v + rng.jitter(4), 46) if m in "dg" else v + rng.jitter(5),
                  feel_late + rng.jitter(spread) + (1 if m in "dg" and s % 3 == 2 else 0))
        for s, m in enumerate(hand[b]):
            if m == "-":
                continue
            letter = "b" if m == "b" else hand_letter
            v = {"X": 84 + 30 * level, "x": 70 + 30 * level, "s": 56 + 28 * level,
                 "b": 88 + 28 * level}[m]
            late = 1 if s % 3 == 2 else 0
            p.add(b, letter, s, v + rng.jitter(5), rng.jitter(1) - (1 if s % 3 == 0 else 0) + late)
        for s, m in enumerate(pedal[b]):
            if m != "-":
                p.add(b, "P", s, 62 + 26 * level + rng.jitter(5), rng.jitter(1))
    return p


SPANG = "X--x-sX--x-s"          # ride: 1, 2 let, 3, 4 let (accents on 2 and 4 by "x")
SPANG_FULL = "X-sx-sX-sx-s"     # with the let of 1 and 3 too
QUARTER_RIDE = "X--x--X--x--"
TRIPLET_RIDE = "X-sxssX-sxss"


def jazz_ride(kind):
    return {"spang": SPANG, "full": SPANG_FULL, "quarters": QUARTER_RIDE,
            "triplets": TRIPLET_RIDE, "bell": "b--x-sb--x-s"}[kind]


def comp(rng, density, accents, spots=(2, 5, 8, 11, 4, 7, 10, 1)):
    """A bar of snare comping: soft ghost strokes and a few accents on triplet partials."""
    bar = ["-"] * 12
    for s in rng.sample(spots, density):
        bar[s] = "g"
    for s in rng.sample([2, 5, 8, 11], accents):
        bar[s] = "x"
    return "".join(bar)


def jazz(rng):
    phrases = [jazz_opening()]
    count, hats = 23, 9
    for i in range(count):
        lead = "h" if (i * hats) // count != ((i + 1) * hats) // count else "c"
        level = ((i * 7 + rng.randint(0, 3)) % 15) / 14.0
        tempo = [rng.randint(93, 130), rng.randint(130, 200), rng.randint(200, 290)][i % 3]
        kind = rng.choice(["spang", "spang", "full", "bell", "triplets"] if tempo < 200
                          else ["spang", "quarters", "quarters"])
        density = (i * 3 + rng.randint(0, 2)) % 6
        hand = [jazz_ride(kind)] * 4
        feather = "f--f--f--f--"
        kick = [feather] * 4
        if density >= 3:
            kick = [put(feather, rng.choice([5, 11]), "X") if b in (1, 3) else feather
                    for b in range(4)]
        snare = [comp(rng, density, 1 if density > 3 else 0) for _ in range(4)]
        snare[3] = put(snare[3], 11, "x") if density > 1 else snare[3]
        pedal = ["---x-----x--"] * 4
        letter = "h" if lead == "h" else "r"
        if lead == "h":
            kind = "spang"
            hand = [SPANG if tempo < 220 else QUARTER_RIDE] * 4
        p = triplet_phrase(rng, lead, tempo, level, kick, snare, hand, letter, pedal)
        phrases.append(p)
    fit_tempos(phrases[1:], 93, 290)
    return phrases


def jazz_opening():
    """The first jazz record: a medium swing at 102 on the ride with feathered kick, the
    hat on 2 and 4 and a little comping."""
    p = Phrase("c", 102, steps=12)
    p.header = (39, 47)
    rng = Rng(3947102)
    for b in range(4):
        p.add(b, "k", 0, 61 if b == 0 else 58 + rng.jitter(4), -4 if b == 0 else rng.jitter(2))
        p.add(b, "r", 0, 87 if b == 0 else 84 + rng.jitter(4), -1 if b == 0 else rng.jitter(1))
        if b == 0:
            p.add(0, "s", 2, 9, 2)
        for s, v in ((3, 96), (5, 70), (6, 86), (9, 97), (11, 72)):
            p.add(b, "r", s, v + rng.jitter(4), 1 if s % 3 == 2 else rng.jitter(1))
        for s in (3, 6, 9):
            p.add(b, "k", s, 46 + rng.jitter(5), rng.jitter(2))
        for s in (3, 9):
            p.add(b, "P", s, 78 + rng.jitter(5), rng.jitter(1))
        for s in ((5, 11), (8,), (2, 11), (5, 8, 11))[b]:
            p.add(b, "s", s, (28 if s != 11 else 74) + rng.jitter(4), 1)
    p.add(3, "k", 11, 98, 1)
    return p


def brushes(rng):
    phrases = []
    for i in range(10):
        lead = "h" if i in (1, 4, 6, 9) else "c"
        level = ((i * 3) % 10) / 9.0 * 0.7
        tempo = [rng.randint(93, 120), rng.randint(120, 180), rng.randint(180, 290)][i % 3]
        # The brush stirs on the snare: soft strokes on every partial, accents on 2 and 4.
        stir = "".join("x" if s in (3, 9) else ("g" if s % 3 != 1 or i % 2 else "d")
                       for s in range(12))
        # The sweep thins out here and there; the fourth bar lifts into the next phrase.
        snare = []
        for b in range(4):
            bar = stir
            for s in rng.sample([1, 4, 7, 10], (i + b) % 3):
                bar = put(bar, s, "-")
            snare.append(bar)
        snare[3] = put(snare[3], 11 if i % 2 else 8, "x")
        kick = ["f-----f-----" if tempo > 180 else "f--f--f--f--"] * 4
        if i % 3 == 1:
            kick[3] = put(kick[3], 11, "x")
        hand = [SPANG if tempo < 240 else QUARTER_RIDE] * 4
        pedal = ["---x-----x--"] * 4
        letter = "h" if lead == "h" else "r"
        phrases.append(triplet_phrase(rng, lead, tempo, level, kick, snare, hand, letter, pedal,
                                      brush=True))
    fit_tempos(phrases, 93, 290)
    return phrases


LOFI_KICKS = [
    "x-------x---", "x-x-----x---", "x----x--x---", "x-----x-x-x-",
    "x-x----xx---", "x--------x-x", "x-----x--x--", "x-x------xx-",
]


def lofi(rng):
    phrases = []
    for i in range(16):
        lead = "c" if i == 11 else "h"
        level = ((i * 5 + rng.randint(0, 2)) % 16) / 15.0 * 0.85
        tempo = rng.randint(67, 90)
        base = LOFI_KICKS[(i * 3) % len(LOFI_KICKS)]
        kick = [base] * 4
        kick[3] = put(kick[3], 11, "x") if i % 2 else kick[3]
        snare = []
        for b in range(4):
            bar = "---X-----X--" if i % 5 != 3 else "---S-----S--"
            for s in rng.sample([2, 5, 8, 11, 7], (i + b) % 3):
                if bar[s] == "-":
                    bar = put(bar, s, "g")
            snare.append(bar)
        hand_kind = ["X-xx-xX-xx-x", "X-sx-sX-sx-s", "X-xX-xX-xX-x", "XsxXsxXsxXsx"][i % 4]
        hand = [hand_kind] * 4
        if i % 3 == 0:
            hand[3] = hand_kind[:9] + "---"
        pedal = ["-" * 12] * 4
        if lead == "c":
            pedal = ["---x-----x--"] * 4
        p = triplet_phrase(rng, lead, tempo, level, kick, snare,
                           [h.replace("s", "x") for h in hand], "h" if lead == "h" else "r",
                           pedal, feel_late=3)
        phrases.append(p)
    fit_tempos(phrases, 67, 90)
    return phrases


# ---------------------------------------------------------------------------------------
# Fills. A fill bar keeps the groove until its fill starts, then plays the fill to the bar's
# end; the drummer's feet stay under it. The Drummer takes from a fill bar only the part
# from its own start step on, so the busiest part of every fill is its end.

TOMS = "tmlf"   # high, mid, low, floor

# Per style: the fill starts and kinds to rotate through, the hand before the fill, the
# lowest level, the feel, and whether the kick doubles under the fill.
FILL_PROFILES = {
    "rock": dict(starts=[12, 8, 12, 4, 0, 8, 14, 12, 10, 8],
                 kinds=["descend", "snare16", "pairs", "sextuplet", "roll32", "snare8",
                        "linear", "descend", "floor8"], level=0.35),
    "indie": dict(starts=[12, 8, 0, 12, 4, 8, 14, 8],
                  kinds=["floor8", "snare8", "descend", "pairs", "snare16", "floor8",
                         "linear"], level=0.3),
    "pop": dict(starts=[12, 8, 12, 0, 14, 8, 4],
                kinds=["snare16", "descend", "snare8", "pairs", "build", "descend"], level=0.3),
    "dance": dict(starts=[12, 8, 0, 12, 4, 8], kinds=["build", "snare16", "build", "snare8",
                                                      "roll32"], level=0.5, four=True),
    "funk": dict(starts=[12, 8, 12, 4, 10, 8, 14],
                 kinds=["ghostlinear", "linear", "snare16", "descend", "ghostlinear",
                        "sextuplet", "stutter"], level=0.3, ghosts=True),
    "rnb": dict(starts=[8, 12, 4, 12, 0, 8],
                kinds=["gospel", "sextuplet", "roll32", "ghostlinear", "gospel", "descend",
                       "stutter"], level=0.25, swing=2, ghosts=True),
    "hipHop": dict(starts=[12, 8, 14, 12, 10, 8],
                   kinds=["stutter", "snare8", "stutter", "ghostlinear", "descend",
                          "snare16"], level=0.3, swing=3),
    "punkHeavy": dict(starts=[12, 8, 12, 0, 4, 8, 14],
                      kinds=["snare16", "descend", "unison", "pairs", "roll32", "descend",
                             "floor8", "sextuplet"], level=0.6, doubles=True),
}


def fill_voices(kind, length, rng):
    if kind in ("snare16", "snare8", "build", "roll32", "stutter"):
        return ["s"] * length
    if kind == "descend":
        return ["s" if n < length // 4 else TOMS[min(3, (n * 4) // length)] for n in range(length)]
    if kind == "pairs":
        return [("s" + TOMS)[min(4, (n // 2) % 5)] for n in range(length)]
    if kind == "linear":
        return [["s", "t", "k", "s", "f", "k"][n % 6] for n in range(length)]
    if kind == "floor8":
        return ["f" if n % 4 == 0 else "s" for n in range(length)]
    if kind == "unison":
        return ["s"] * length
    if kind in ("ghostlinear", "gospel"):
        return [["s", "s", "k", "s"][n % 4] for n in range(length)]
    if kind == "sextuplet":
        return ["s"] * length
    return ["s"] * length


def straight_fill(rng, i, profile):
    hits = []
    start = profile["starts"][i % len(profile["starts"])]
    kind = profile["kinds"][(i * 3 + i // 7) % len(profile["kinds"])]
    level = profile["level"] + (1 - profile["level"]) * ((i * 7) % 10) / 9.0
    swing = profile.get("swing", 0)
    minimal = i % 13 == 12
    if minimal:
        start, kind = 12, "snare16"

    def off(step, spread=1):
        return clamp(rng.jitter(spread) + (swing if step % 2 else 0), -8, 8)

    if not minimal:
        # The groove before the fill.
        for s in range(0, start, 2):
            hits.append(("h", s, 70 + int(30 * level) + rng.jitter(6) - (12 if s % 4 else 0),
                         off(s)))
        for s in (0, 4, 8, 12) if profile.get("four") else (0, 8, 10 if i % 3 == 0 else 99):
            if s < start:
                hits.append(("k", s, 95 + int(25 * level) + rng.jitter(5), off(s)))
        for s in (4, 12):
            if s < start:
                hits.append(("s", s, 100 + int(22 * level) + rng.jitter(5), off(s)))
        if profile.get("ghosts"):
            for s in (7, 9, 15):
                if s < start:
                    hits.append(("s", s, 26 + rng.jitter(8), off(s)))
    length = 16 - start
    voices = fill_voices(kind, length, rng)
    stride = 2 if kind in ("snare8", "floor8", "unison") else 1
    if kind == "build":
        stride = 2 if start < 8 else 1
    for n in range(0, length, stride):
        s = start + n
        if kind == "build" and start < 8 and s >= 8:
            stride = 1
        if kind == "stutter" and n % 3 == 1:
            continue
        v = voices[n]
        rise = n / max(1, length - 1)
        vel = 70 + int(30 * level) + int(24 * rise) + rng.jitter(5)
        if kind in ("ghostlinear", "gospel") and v == "s" and n % 4 == 1:
            vel = 30 + rng.jitter(8)   # ghosted strokes between the accents
        if v == "k":
            vel = 90 + rng.jitter(6)
        hits.append((v, s, vel, off(s)))
        if kind == "unison":
            hits.append(("k", s, 104 + rng.jitter(6), 0))
        if kind == "floor8" and s % 4 == 0:
            hits.append(("k", s, 100 + rng.jitter(5), 0))
    if kind == "build" and start < 8:
        # The build doubles up from beat 3.
        for s in range(9, 16, 2):
            hits.append(("s", s, 80 + int(25 * level) + (s - 9) * 3 + rng.jitter(4), 0))
    if kind in ("sextuplet", "gospel"):
        # Six strokes to each beat of the fill: two per sixteenth, one between.
        first = (max(start, 8) + 3) // 4 * 4
        hits = [h for h in hits if not (h[1] >= first and h[0] in "stmlf")]
        for beat in range(first, 16, 4):
            for n, (step, o) in enumerate(((0, 0), (0, 5), (1, 3), (2, 0), (2, 5), (3, 3))):
                voice = ["s", "s", "t", "t", "f", "f"][n] if kind == "sextuplet" or beat == 12 \
                    else ["s", "s", "k", "s", "s", "k"][n]
                vel = 80 + int(25 * level) + n * 4 + (beat - 8) + rng.jitter(4)
                if voice == "k":
                    vel = 92 + rng.jitter(5)
                hits.append((voice, beat + step, vel, clamp(o + rng.jitter(1), -8, 8)))
    if kind == "roll32":
        # A 32nd-note roll: a second, softer stroke half a sixteenth after each one.
        for s in range(max(start, 8), 16):
            hits.append(("s", s, 40 + 7 * (s - 8) + rng.jitter(4), 8))
    if kind in ("descend", "pairs") and i % 2 == 0:
        # Flams on the beats.
        for s in range(start - start % 4, 16, 4):
            if s >= start:
                hits.append(("s", s, 30 + rng.jitter(6), -3))
    # The feet under the fill.
    if not minimal:
        for s in range(start - start % 4, 16, 4):
            if s >= start and not any(h[0] == "k" and h[1] == s for h in hits):
                hits.append(("k", s, 92 + int(25 * level) + rng.jitter(5), 0))
        for s in range(start - start % 4, 16, 4):
            if s >= start and kind != "unison":
                hits.append(("P", s, 50 + rng.jitter(8), 0))
        if profile.get("doubles") and start <= 8:
            for s in range(max(start, 8), 16, 2):
                hits.append(("k", s + 1, 100 + rng.jitter(6), 0))
    return hits


def triplet_fill(rng, i, soft=False):
    hits = []
    start = [9, 6, 9, 3, 0, 6, 9, 6][i % 8]
    level = 0.25 + 0.75 * ((i * 7) % 10) / 9.0
    if soft:
        level *= 0.7
    minimal = i % 11 == 10
    if minimal:
        start = 6
    if not minimal:
        hand = "h" if soft else "r"
        for s in ((0, 2, 3, 5, 6, 8, 9, 11) if soft else (0, 3, 5, 6, 9, 11)):
            if s < start:
                hits.append((hand, s, 72 + int(30 * level) + rng.jitter(5),
                             rng.jitter(1) + (2 if soft else 0)))
        for s in (3, 9):
            hits.append(("P", s, 64 + int(20 * level) + rng.jitter(6), rng.jitter(1)))
        for s in range(0, start, 3):
            hits.append(("k", s, (80 if soft and s % 6 == 0 else 36) + int(16 * level)
                         + rng.jitter(5), rng.jitter(2)))
        if soft and start > 3:
            hits.append(("s", 3, 92 + rng.jitter(5), 3))
        for s in (2, 5, 8):
            if s < start and (i + s) % 2 == 0:
                hits.append(("s", s, 24 + rng.jitter(8), 1))
    kind = (i * 3 + 2) % 6
    length = 12 - start
    for n in range(length):
        s = start + n
        if kind == 0:
            v = "s"
        elif kind == 1:
            v = ["s", "s", "t", "t", "f", "f"][(n * 6) // length]
        elif kind == 2:
            v = "s" if n % 3 != 2 else "k"
        elif kind == 3:
            v = "stf"[n % 3]
        elif kind == 4:
            v = "s" if n % 2 == 0 else "f"
        else:
            v = ["s", "t", "m", "f"][(n * 4) // length]
        if kind in (2, 4) and n % 3 == 1 and length > 3:
            continue
        vel = 66 + int(34 * level) + int(18 * n / max(1, length - 1)) + rng.jitter(5)
        if v == "k":
            vel = 90 + rng.jitter(6)
        hits.append((v, s, vel, rng.jitter(2) + (1 if s % 3 == 2 else 0)))
        if (i + n) % 4 == 0 and v == "s":
            # A drag: a soft grace note before the stroke.
            hits.append(("s", s, 28 + rng.jitter(6), -4))
    if kind in (0, 3) and start <= 6:
        hits.append(("k", 11, 100 + rng.jitter(5), 1))
    return hits


def jazz_fill_opening():
    """The first jazz and brushes fill: a snare figure over the hat foot, into toms."""
    return [("s", 0, 96, 1), ("P", 1, 62, 7), ("s", 2, 44, 2), ("s", 3, 88, 0),
            ("k", 3, 52, 0), ("s", 5, 60, 2), ("s", 6, 92, 0), ("t", 8, 84, 2),
            ("P", 9, 70, 0), ("t", 9, 96, 0), ("f", 10, 90, 0), ("f", 11, 104, 1),
            ("k", 11, 94, 1)]


def fills(rng, kind):
    bars = []
    for i in range(40):
        if kind == "jazz":
            bars.append(jazz_fill_opening() if i == 0 else triplet_fill(rng, i))
        elif kind == "lofi":
            bars.append(triplet_fill(rng, i, soft=True))
        else:
            bars.append(straight_fill(rng, i, FILL_PROFILES[kind]))
    return [[(l, s, clamp(v, 5, 127), clamp(o, -8, 8)) for l, s, v, o in bar] for bar in bars]


# ---------------------------------------------------------------------------------------
# Scores.

def raw_complexity(p):
    total = 0.0
    for bar in p.bars:
        kicks = [h for h in bar if h[0] == "k"]
        snares = [h for h in bar if h[0] in "sS"]
        hand = [h for h in bar if h[0] in "horbc"]
        beat = 4 if p.steps == 16 else 3
        off = sum(1 for h in kicks + snares if h[1] % beat != 0)
        ghosts = sum(1 for h in snares if h[2] < 50)
        total += (len(kicks) + 1.2 * len(snares) + 1.3 * off + 0.6 * ghosts + 0.25 * len(hand)
                  + 0.8 * sum(1 for h in bar if h[0] in "otmlfn"))
    return total / 4


def raw_intensity(p):
    hits = [h for bar in p.bars for h in bar if not (h[0] in "sS" and h[2] < 50)]
    mean = sum(h[2] for h in hits) / max(1, len(hits))
    loud = sum(1 for h in hits if h[0] in "ocCn") * 1.5 / 4
    return mean + loud + 0.15 * len(hits) / 4


def score(phrases):
    """Spreads the raw measures of the phrases that have no fixed header over 0-99."""
    free = [p for p in phrases if p.header is None]
    cs = [raw_complexity(p) for p in free]
    ins = [raw_intensity(p) for p in free]

    def scale(x, xs):
        lo, hi = min(xs), max(xs)
        return 0 if hi == lo else int(round(99 * (x - lo) / (hi - lo)))

    for p, c, i in zip(free, cs, ins):
        p.header = (scale(c, cs), scale(i, ins))


# ---------------------------------------------------------------------------------------
# The library.

STYLES = ["rock", "indie", "pop", "dance", "funk", "rnb", "hipHop", "jazz", "brushes", "lofi",
          "punk", "heavy"]
FILL_TEXTS = {"rock": "rock", "indie": "indie", "pop": "pop", "dance": "dance", "funk": "funk",
              "rnb": "rnb", "hipHop": "hipHop", "jazz": "jazz", "brushes": "jazz",
              "lofi": "lofi", "punk": "punkHeavy", "heavy": "punkHeavy"}
MAKERS = {"rock": rock, "indie": indie, "pop": pop, "dance": dance, "funk": funk, "rnb": rnb,
          "hipHop": hiphop, "jazz": jazz, "brushes": brushes, "lofi": lofi, "punk": punk,
          "heavy": heavy}


def check(bars, fewest, most, what, steps=16):
    for bar in bars:
        assert fewest <= len(bar) <= most, (what, len(bar))
        for letter, step, velocity, offset in bar:
            assert 5 <= velocity <= 127 and -8 <= offset <= 8, (what, letter, step)
            assert letter in VOICES and 0 <= step < steps, (what, letter, step)


def library():
    phrase_texts = {}
    for style in STYLES:
        phrases = MAKERS[style](style_rng(style))
        for p in phrases:
            check(p.bars, 10, 36, style, p.steps)
        score(phrases)
        phrase_texts[style] = "#".join(encode_record(p) for p in phrases)
    fill_texts = {}
    for name in dict.fromkeys(FILL_TEXTS.values()):
        bars = fills(style_rng(name, 1), name)
        check(bars, 4, 43, name + " fills", 12 if name in ("jazz", "lofi") else 16)
        fill_texts[name] = "|".join(encode_bar(b) for b in bars)
    return phrase_texts, fill_texts


def cpp_string(name, text, width=96):
    lines = ["const std::string_view %s =" % name]
    for i in range(0, len(text), width):
        lines.append('    "%s"' % text[i:i + width])
    lines[-1] += ";"
    return "\n".join(lines)


def source():
    phrase_texts, fill_texts = library()
    out = [
        "// Generated by make_grooves.py in this folder; do not edit. Run it again after",
        "// changing the script.",
        "",
        "#include \"core/drums/GrooveLibrary.h\"",
        "",
        "// clang-format off",
        "namespace cadrillo::GrooveLibrary {",
        "",
        "namespace {",
        "",
    ]
    for style in STYLES:
        out.append(cpp_string(style + "Phrases", phrase_texts[style]))
        out.append("")
    for name, text in fill_texts.items():
        out.append(cpp_string(name + "Fills", text))
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("std::pair<std::string_view, std::string_view> texts(DrummerStyle style) {")
    out.append("    switch (style) {")
    for style in STYLES:
        out.append("        case DrummerStyle::%s: return {%sPhrases, %sFills};"
                   % (style, style, FILL_TEXTS[style]))
    out.append("        case DrummerStyle::mathRock: return {};")
    out.append("    }")
    out.append("    return {};")
    out.append("}")
    out.append("")
    out.append("}  // namespace cadrillo::GrooveLibrary")
    out.append("// clang-format on")
    return "\n".join(out) + "\n"


def stats():
    phrase_texts, fill_texts = library()
    total = 0
    for style in STYLES:
        text = phrase_texts[style]
        records = text.split("#")
        heads = [r.split(":")[0] for r in records]
        counts = [len(bar) // 5 for r in records for bar in r.split(":")[1].split("|")]
        leads = "".join(h[4] for h in heads)
        tempos = [int(h[5:8]) for h in heads]
        total += len(text)
        print("%-8s %2d records h/c %2d/%2d tempo %3d-%3d hits/bar %2d-%2d mean %.1f  %6d chars"
              % (style, len(records), leads.count("h"), leads.count("c"), min(tempos),
                 max(tempos), min(counts), max(counts), sum(counts) / len(counts), len(text)))
    for name, text in fill_texts.items():
        bars = text.split("|")
        counts = [len(b) // 5 for b in bars]
        total += len(text)
        print("fills %-10s %2d bars hits %2d-%2d  %6d chars" % (name, len(bars), min(counts),
                                                                max(counts), len(text)))
    print("total characters", total)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "GrooveTexts.cpp")
    if len(argv) > 1 and argv[1] == "--stats":
        stats()
        return 0
    text = source()
    if len(argv) > 2 and argv[1] == "--check":
        with open(argv[2], encoding="utf-8") as f:
            if f.read() != text:
                print("%s is not what make_grooves.py writes; run it again" % argv[2])
                return 1
        return 0
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
