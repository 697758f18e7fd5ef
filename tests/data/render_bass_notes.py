#!/usr/bin/env python3
"""Renders the electric-bass note fixtures of the pitch tests.

Each fixture is one held note of a General MIDI electric bass program,
rendered by fluidsynth with the FluidR3 GM soundfont (Debian packages
fluidsynth and fluid-soundfont-gm), without reverb or chorus, mixed down
to mono 16-bit 44.1 kHz and cut to a fixed length. The tests only read the
committed WAV files; run this script again to remake them:

    python3 tests/data/render_bass_notes.py
"""

import os
import struct
import subprocess
import sys
import tempfile
import wave

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
SAMPLE_RATE = 44100
SECONDS = 1.5
GAIN = "0.6"
VELOCITY = 100

# General MIDI programs, counted from 0.
PROGRAMS = {"finger": 33, "pick": 34, "fretless": 35}

# (MIDI note, program name): E1 41.2 Hz up to G3 196 Hz.
NOTES = [
    (28, "finger"),   # E1
    (31, "pick"),     # G1
    (33, "finger"),   # A1
    (38, "pick"),     # D2
    (40, "fretless"), # E2
    (45, "finger"),   # A2
    (50, "pick"),     # D3
    (55, "finger"),   # G3
]

NOTE_NAMES = ["c", "cs", "d", "ds", "e", "f", "fs", "g", "gs", "a", "as", "b"]


def note_name(note):
    return NOTE_NAMES[note % 12] + str(note // 12 - 1)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(program, note):
    """One track: program change, the note held for the whole length, note off."""
    ticks_per_quarter = 480          # at 120 bpm: 960 ticks per second
    hold = int(SECONDS * 960) + 96   # past the cut, so the release never shows
    events = (
        variable_length(0) + bytes([0xC0, program])
        + variable_length(0) + bytes([0x90, note, VELOCITY])
        + variable_length(hold) + bytes([0x80, note, 0])
        + variable_length(0) + bytes([0xFF, 0x2F, 0x00])
    )
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks_per_quarter)
    return header + b"MTrk" + struct.pack(">I", len(events)) + events


def render(program, note, path):
    with tempfile.TemporaryDirectory() as folder:
        midi_path = os.path.join(folder, "note.mid")
        stereo_path = os.path.join(folder, "note.wav")

        with open(midi_path, "wb") as handle:
            handle.write(midi_file(program, note))

        subprocess.run(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", GAIN,
                        "-r", str(SAMPLE_RATE), "-O", "s16", "-T", "wav",
                        "-F", stereo_path, SOUNDFONT, midi_path],
                       check=True, stdout=subprocess.DEVNULL)

        with wave.open(stereo_path, "rb") as source:
            channels = source.getnchannels()
            frames = source.readframes(source.getnframes())

    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    length = int(SECONDS * SAMPLE_RATE)
    mono = [int(sum(samples[i * channels:(i + 1) * channels]) / channels)
            for i in range(min(length, len(samples) // channels))]
    mono += [0] * (length - len(mono))

    with wave.open(path, "wb") as target:
        target.setnchannels(1)
        target.setsampwidth(2)
        target.setframerate(SAMPLE_RATE)
        target.writeframes(struct.pack("<%dh" % len(mono), *mono))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bass")
    os.makedirs(folder, exist_ok=True)

    for note, program_name in NOTES:
        path = os.path.join(folder, "%s_%s.wav" % (note_name(note), program_name))
        render(PROGRAMS[program_name], note, path)
        print(path)

    return 0


if __name__ == "__main__":
    sys.exit(main())
