"""Turns a General MIDI SoundFont 2 bank into the sampled instruments of the sound loader.

For every instrument preset it writes <preset>.json (the description: samples and zones)
and <preset>.pcm (the samples the zones use, 16-bit signed little-endian mono, one after
the other). Melodic presets come from bank 0 by their program, drum kits from bank 128;
a kit the bank lacks falls back to its standard kit (program 0). Standard library only.

Usage: gm-sounds.py <bank.sf2> <output folder>
"""

import json
import math
import os
import struct
import sys

# The preset's stored name, whether it is a kit, and its program.
PRESETS = [
    ("grandPiano", False, 0), ("electricPiano", False, 4), ("organ", False, 16),
    ("cleanGuitar", False, 27), ("bass", False, 33), ("cleanBass", False, 33),
    ("strings", False, 48), ("synthPad", False, 89), ("synthLead", False, 81),
    ("standardKit", True, 0), ("roomKit", True, 8), ("powerKit", True, 16),
    ("electronicKit", True, 24), ("kit808", True, 25), ("danceKit", True, 26),
    ("jazzKit", True, 32), ("brushKit", True, 40), ("trumpet", False, 56),
    ("trombone", False, 57), ("tuba", False, 58), ("frenchHorn", False, 60),
    ("brassSection", False, 61), ("piccolo", False, 72), ("flute", False, 73),
    ("oboe", False, 68), ("clarinet", False, 71), ("bassoon", False, 70),
    ("altoSax", False, 65), ("tenorSax", False, 66), ("baritoneSax", False, 67),
    ("glockenspiel", False, 9), ("xylophone", False, 13), ("marimba", False, 12),
    ("vibraphone", False, 11), ("tubularBells", False, 14), ("timpani", False, 47),
    ("celesta", False, 8), ("violin", False, 40), ("viola", False, 41), ("cello", False, 42),
    ("pizzicato", False, 45), ("harp", False, 46), ("choir", False, 52),
]

# The SoundFont format's generator numbers.
START_OFFSET, END_OFFSET, LOOP_START_OFFSET, LOOP_END_OFFSET = 0, 1, 2, 3
START_COARSE, END_COARSE, LOOP_START_COARSE, LOOP_END_COARSE = 4, 12, 45, 50
PAN = 17
ATTACK, HOLD, DECAY, SUSTAIN, RELEASE = 34, 35, 36, 37, 38
INSTRUMENT, KEY_RANGE, VEL_RANGE, ATTENUATION = 41, 43, 44, 48
COARSE_TUNE, FINE_TUNE, SAMPLE_ID, SAMPLE_MODES = 51, 52, 53, 54
EXCLUSIVE, ROOT_KEY = 57, 58
RANGES = (KEY_RANGE, VEL_RANGE)
SIGNED = {START_OFFSET, END_OFFSET, LOOP_START_OFFSET, LOOP_END_OFFSET, START_COARSE,
          END_COARSE, LOOP_START_COARSE, LOOP_END_COARSE, PAN, ATTACK, HOLD, DECAY, RELEASE,
          COARSE_TUNE, FINE_TUNE}
DEFAULTS = {ATTACK: -12000, HOLD: -12000, DECAY: -12000, RELEASE: -12000, SUSTAIN: 0,
            ATTENUATION: 0, PAN: 0, COARSE_TUNE: 0, FINE_TUNE: 0, SAMPLE_MODES: 0,
            ROOT_KEY: -1, EXCLUSIVE: 0}
# How fluidsynth weighs the attenuation generator (its EMU compatibility factor).
ATTENUATION_FACTOR = 0.4
# The bank's samples peak at full scale. FluidSynth plays it at this gain by default (its
# synth.gain), which leaves room for stacked notes and several parts; so do we, or one
# loud note would already reach full scale.
BANK_GAIN = 0.2


def chunks(data, start, end):
    while start + 8 <= end:
        tag, size = struct.unpack_from("<4sI", data, start)
        yield tag, start + 8, size
        start += 8 + size + (size & 1)


def read_bank(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"sfbk":
        raise SystemExit(f"{path} is not a SoundFont 2 bank")
    lists = {}
    for tag, at, size in chunks(data, 12, len(data)):
        if tag == b"LIST":
            lists[data[at:at + 4]] = (at + 4, at + size)
    sdta, pdta = lists[b"sdta"], lists[b"pdta"]
    smpl = next((at, size) for tag, at, size in chunks(data, *sdta) if tag == b"smpl")
    tables = {tag: data[at:at + size] for tag, at, size in chunks(data, *pdta)}
    return data, smpl, tables


def records(raw, fmt):
    size = struct.calcsize(fmt)
    return [struct.unpack_from(fmt, raw, i) for i in range(0, len(raw) - size + 1, size)]


def generators(gens, first, last):
    values = {}
    for number, amount in gens[first:last]:
        if number in RANGES:
            values[number] = (amount & 0xFF, amount >> 8)
        elif number in SIGNED:
            values[number] = amount - 0x10000 if amount >= 0x8000 else amount
        else:
            values[number] = amount
    return values


def zones_of(headers, bags, gens, index):
    """The zones of a preset or instrument: (global generators, [zone generators])."""
    bag = 3 if len(headers[0]) == 7 else 1  # a preset header's bag index, an instrument's
    first_bag, last_bag = headers[index][bag], headers[index + 1][bag]
    zones = []
    for b in range(first_bag, last_bag):
        zones.append(generators(gens, bags[b][0], bags[b + 1][0]))
    link = INSTRUMENT if len(headers[0]) == 7 else SAMPLE_ID
    global_zone = {}
    if zones and link not in zones[0]:
        global_zone = zones.pop(0)
    return global_zone, [z for z in zones if link in z]


def seconds(timecents):
    return 0.0 if timecents <= -12000 else 2.0 ** (timecents / 1200.0)


def intersect(a, b):
    return (max(a[0], b[0]), min(a[1], b[1]))


def main():
    bank_path, out = sys.argv[1], sys.argv[2]
    data, (smpl_at, smpl_size), t = read_bank(bank_path)
    phdr = records(t[b"phdr"], "<20sHHHIII")
    pbag = records(t[b"pbag"], "<HH")
    pgen = records(t[b"pgen"], "<HH")
    inst = records(t[b"inst"], "<20sH")
    ibag = records(t[b"ibag"], "<HH")
    igen = records(t[b"igen"], "<HH")
    shdr = records(t[b"shdr"], "<20sIIIIIBbHH")
    presets = {(h[2], h[1]): i for i, h in enumerate(phdr[:-1])}
    os.makedirs(out, exist_ok=True)

    for name, kit, program in PRESETS:
        bank = 128 if kit else 0
        index = presets.get((bank, program), presets.get((bank, 0)))
        preset_global, preset_zones = zones_of(phdr, pbag, pgen, index)
        samples, spans, zones, pcm = {}, [], [], bytearray()
        for pz in preset_zones:
            p = dict(preset_global)
            p.update(pz)
            inst_global, inst_zones = zones_of(inst, ibag, igen, p[INSTRUMENT])
            for iz in inst_zones:
                g = dict(DEFAULTS)
                g.update(inst_global)
                g.update(iz)
                keys = intersect(g.get(KEY_RANGE, (0, 127)), p.get(KEY_RANGE, (0, 127)))
                vels = intersect(g.get(VEL_RANGE, (0, 127)), p.get(VEL_RANGE, (0, 127)))
                if keys[0] > keys[1] or vels[0] > vels[1]:
                    continue
                # Preset generators add to the instrument's.
                for number in (ATTACK, HOLD, DECAY, RELEASE, SUSTAIN, ATTENUATION, PAN,
                               COARSE_TUNE, FINE_TUNE):
                    if number in p:
                        g[number] += p[number]
                s = shdr[g[SAMPLE_ID]]
                _, start, end, loop_start, loop_end, rate, pitch, correction, _, kind = s
                if kind & 0x8000 or end <= start:
                    continue  # a ROM sample, or none
                if g[SAMPLE_ID] not in samples:
                    samples[g[SAMPLE_ID]] = len(spans)
                    first = len(pcm) // 2
                    pcm += data[smpl_at + 2 * start:smpl_at + 2 * end]
                    spans.append({"start": first, "end": first + end - start, "rate": rate})
                span = spans[samples[g[SAMPLE_ID]]]
                shift = span["start"] - start
                offset = g.get(START_OFFSET, 0) + 32768 * g.get(START_COARSE, 0)
                loop_s = loop_start + g.get(LOOP_START_OFFSET, 0) + 32768 * g.get(LOOP_START_COARSE, 0)
                loop_e = loop_end + g.get(LOOP_END_OFFSET, 0) + 32768 * g.get(LOOP_END_COARSE, 0)
                root = g[ROOT_KEY] if 0 <= g[ROOT_KEY] <= 127 else pitch
                looped = g[SAMPLE_MODES] & 1 == 1
                zone = {
                    "keyLo": keys[0], "keyHi": keys[1], "velLo": vels[0], "velHi": vels[1],
                    "sample": samples[g[SAMPLE_ID]], "root": root,
                    "tune": 100 * g[COARSE_TUNE] + g[FINE_TUNE] + correction,
                    "start": span["start"] + offset,
                    "loopStart": loop_s + shift, "loopEnd": loop_e + shift,
                    "loop": looped and loop_s < loop_e,
                    "attack": round(seconds(g[ATTACK]), 6), "hold": round(seconds(g[HOLD]), 6),
                    # The bank's stages span 100 dB; ours 60.
                    "decay": round(0.6 * seconds(g[DECAY]), 6),
                    "sustain": round(10.0 ** (-max(0, min(1440, g[SUSTAIN])) / 200.0), 6),
                    "release": round(0.6 * seconds(g[RELEASE]), 6),
                    "attenuation": round(ATTENUATION_FACTOR * g[ATTENUATION] / 10.0, 3),
                    "pan": max(-1.0, min(1.0, g[PAN] / 500.0)),
                }
                if g[EXCLUSIVE]:
                    zone["exclusive"] = g[EXCLUSIVE]
                zones.append(zone)
        description = {"samples": spans, "zones": zones, "gain": BANK_GAIN, "trimDB": 0}
        for suffix, content in ((".json", json.dumps(description, separators=(",", ":")).encode()),
                                (".pcm", bytes(pcm))):
            target = os.path.join(out, name + suffix)
            with open(target + ".tmp", "wb") as f:
                f.write(content)
            os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
