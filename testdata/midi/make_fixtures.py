#!/usr/bin/python3
"""Writes the small MIDI fixtures of this folder with mido (Debian's python3-mido).

Run from anywhere: /usr/bin/python3 testdata/midi/make_fixtures.py
"""
import os
import random

import mido

HERE = os.path.dirname(os.path.abspath(__file__))


def save(mid, name):
    mid.save(os.path.join(HERE, name))


def format0_two_channels():
    # One track playing on channels 1 and 10; mido writes it with running status.
    mid = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    mid.tracks.append(t)
    t.append(mido.MetaMessage('track_name', name='Keys', time=0))
    t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
    t.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
    t.append(mido.Message('program_change', channel=0, program=4, time=0))
    t.append(mido.Message('note_on', channel=9, note=36, velocity=100, time=0))
    t.append(mido.Message('note_on', channel=0, note=60, velocity=90, time=0))
    t.append(mido.Message('note_on', channel=0, note=64, velocity=80, time=0))
    t.append(mido.Message('note_off', channel=9, note=36, velocity=0, time=240))
    t.append(mido.Message('note_off', channel=0, note=60, velocity=0, time=240))
    t.append(mido.Message('note_off', channel=0, note=64, velocity=0, time=0))
    t.append(mido.MetaMessage('end_of_track', time=0))
    save(mid, 'format0_two_channels.mid')


def format1_band():
    # A tempo track with a tempo change and 6/8, a bass track with controllers, a drum track.
    mid = mido.MidiFile(type=1, ticks_per_beat=960)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(90), time=0))
    tempo.append(mido.MetaMessage('time_signature', numerator=6, denominator=8, time=0))
    tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120), time=3840))
    mid.tracks.append(tempo)

    bass = mido.MidiTrack()
    bass.append(mido.MetaMessage('track_name', name='Bass', time=0))
    bass.append(mido.Message('program_change', channel=1, program=33, time=0))
    bass.append(mido.Message('control_change', channel=1, control=7, value=100, time=0))
    bass.append(mido.Message('note_on', channel=1, note=40, velocity=96, time=0))
    bass.append(mido.Message('pitchwheel', channel=1, pitch=4096, time=480))  # 12288 raw
    bass.append(mido.Message('note_on', channel=1, note=40, velocity=0, time=480))
    bass.append(mido.Message('aftertouch', channel=1, value=55, time=0))
    bass.append(mido.Message('note_on', channel=1, note=43, velocity=70, time=960))
    bass.append(mido.Message('note_off', channel=1, note=43, velocity=64, time=1920))
    mid.tracks.append(bass)

    drums = mido.MidiTrack()
    drums.append(mido.Message('program_change', channel=9, program=0, time=0))
    for i in range(4):
        drums.append(mido.Message('note_on', channel=9, note=42, velocity=60 + i, time=0 if i == 0 else 720))
        drums.append(mido.Message('note_off', channel=9, note=42, velocity=0, time=240))
    mid.tracks.append(drums)
    save(mid, 'format1_band.mid')


def sysex_and_meta():
    # A system-exclusive event, an unknown meta event and a note that never ends.
    mid = mido.MidiFile(type=1, ticks_per_beat=96)
    t = mido.MidiTrack()
    t.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0))
    t.append(mido.MetaMessage('text', text='hello', time=0))
    t.append(mido.MetaMessage('time_signature', numerator=5, denominator=4, time=0))
    t.append(mido.Message('note_on', channel=2, note=72, velocity=50, time=48))
    t.append(mido.MetaMessage('end_of_track', time=192))
    mid.tracks.append(t)
    save(mid, 'sysex_open_note.mid')


def live_played():
    # Four bars of 4/4 played by hand: eighth notes off the grid by up to 30 ticks, strummed
    # chords on beats 1 and 3 (two of their notes struck together), velocities and lengths as
    # played, and a last chord held past the end of bar 4.
    rng = random.Random(16)
    tpq = 960
    notes = []  # (start tick, length in ticks, pitch, velocity)
    melody = [72, 74, 76, 79, 77, 76, 74, 72]
    for bar in range(4):
        for eighth in range(8):
            start = (bar * 4 * tpq) + eighth * tpq // 2 + rng.randint(-30, 30)
            length = rng.randint(tpq // 5, tpq // 2 + 60)
            notes.append((max(start, 0), length, melody[(eighth + bar) % 8], rng.randint(55, 110)))
        for beat in (0, 2):
            start = bar * 4 * tpq + beat * tpq + rng.randint(-20, 20)
            chord = [48, 55, 60, 64] if bar % 2 == 0 else [45, 52, 57, 60]
            for k, pitch in enumerate(chord):
                strum = 0 if k < 2 else rng.randint(5, 25) * (k - 1)
                length = 4 * tpq + tpq if (bar, beat) == (3, 2) else rng.randint(tpq, 2 * tpq - 120)
                notes.append((max(start + strum, 0), length, pitch, rng.randint(40, 100)))

    events = []
    for start, length, pitch, velocity in notes:
        events.append((start + length, 0, pitch, 0))
        events.append((start, 1, pitch, velocity))
    events.sort()

    mid = mido.MidiFile(type=1, ticks_per_beat=tpq)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(100), time=0))
    tempo.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
    mid.tracks.append(tempo)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('track_name', name='Live Keys', time=0))
    now = 0
    for tick, on, pitch, velocity in events:
        kind = 'note_on' if on else 'note_off'
        t.append(mido.Message(kind, channel=0, note=pitch, velocity=velocity, time=tick - now))
        now = tick
    mid.tracks.append(t)
    save(mid, 'live_played.mid')


if __name__ == '__main__':
    format0_two_channels()
    format1_band()
    sysex_and_meta()
    live_played()
