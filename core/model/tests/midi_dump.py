#!/usr/bin/python3
"""Prints what mido reads from a MIDI file as JSON, so tests can check our writer against an
independent reader. Usage: /usr/bin/python3 midi_dump.py FILE"""
import json
import sys

import mido


def dump(path):
    mid = mido.MidiFile(path)
    out = {'type': mid.type, 'ticksPerBeat': mid.ticks_per_beat, 'tempos': [], 'meters': [],
           'tracks': []}
    for track in mid.tracks:
        tick = 0
        name = None
        notes, open_notes, programs, controllers = [], {}, [], []
        for msg in track:
            tick += msg.time
            if msg.is_meta:
                if msg.type == 'track_name' and name is None:
                    # mido decodes meta texts as Latin-1; names are written as UTF-8.
                    name = msg.name.encode('latin-1').decode('utf-8', 'replace')
                elif msg.type == 'set_tempo':
                    out['tempos'].append([tick, msg.tempo])
                elif msg.type == 'time_signature':
                    out['meters'].append([tick, msg.numerator, msg.denominator])
                continue
            if msg.type == 'note_on' and msg.velocity > 0:
                open_notes.setdefault((msg.channel, msg.note), []).append((tick, msg.velocity))
            elif msg.type in ('note_on', 'note_off'):
                started = open_notes.get((msg.channel, msg.note))
                if started:
                    start, velocity = started.pop(0)
                    notes.append([msg.channel, msg.note, start, tick, velocity])
            elif msg.type == 'program_change':
                programs.append([msg.channel, msg.program])
            elif msg.type == 'control_change':
                controllers.append(['cc', msg.channel, msg.control, tick, msg.value])
            elif msg.type == 'pitchwheel':
                controllers.append(['pitchBend', msg.channel, 0, tick, msg.pitch + 8192])
            elif msg.type == 'aftertouch':
                controllers.append(['channelPressure', msg.channel, 0, tick, msg.value])
        out['tracks'].append({'name': name, 'notes': notes, 'programs': programs,
                              'controllers': controllers})
    return out


if __name__ == '__main__':
    print(json.dumps(dump(sys.argv[1])))
