#!/usr/bin/env python3
"""Renders the electric-bass note fixtures of the pitch tests.

Each fixture is one held note of a General MIDI bass program,
rendered by fluidsynth with the FluidR3 GM soundfont (Debian packages
fluidsynth and fluid-soundfont-gm), without reverb or chorus, mixed down
to mono 16-bit 44.1 kHz and cut to a fixed length. The tests only read the
committed WAV files; run this script again to remake them:

    python3 tests/data/render_bass_notes.py

With a folder argument it renders instead every note from B0 to G3 on each
of the seven bass programs (acoustic to synth) into that folder, for the
pitch accuracy measurement (not committed):

    python3 tests/data/render_bass_notes.py --all /tmp/bass_notes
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
PROGRAMS = {"acoustic": 32, "finger": 33, "pick": 34, "fretless": 35,
            "slap": 36, "slap2": 37, "synth": 38}

# (MIDI note, program name): E1 41.2 Hz up to G3 196 Hz, and the acoustic and
# slap notes whose attack or body correlates strongly at two or three periods.
NOTES = [
    (28, "finger"),   # E1
    (31, "pick"),     # G1
    (33, "finger"),   # A1
    (38, "pick"),     # D2
    (40, "fretless"), # E2
    (45, "finger"),   # A2
    (50, "pick"),     # D3
    (55, "finger"),   # G3
    (42, "acoustic"), # F#2
    (47, "acoustic"), # B2
    (54, "acoustic"), # F#3
    (41, "slap"),     # F2
    (43, "slap"),     # G2
    (38, "slap"),     # D2
    (43, "slap2"),    # G2
    (41, "slap2"),    # F2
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


def midi_sequence(program, notes, spacing):
    """One track: program change, then each note held for SECONDS, one note
    every 'spacing' seconds, so that each starts after the last has died."""
    events = variable_length(0) + bytes([0xC0, program])
    hold = int(SECONDS * 960)
    rest = int(spacing * 960) - hold

    for note in notes:
        events += (variable_length(rest if note != notes[0] else 0) + bytes([0x90, note, VELOCITY])
                   + variable_length(hold) + bytes([0x80, note, 0]))

    events += variable_length(0) + bytes([0xFF, 0x2F, 0x00])
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
    return header + b"MTrk" + struct.pack(">I", len(events)) + events


def run_fluidsynth(midi, folder):
    """Renders MIDI file bytes and returns (channels, 16-bit samples)."""
    midi_path = os.path.join(folder, "notes.mid")
    stereo_path = os.path.join(folder, "notes.wav")

    with open(midi_path, "wb") as handle:
        handle.write(midi)

    subprocess.run(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", GAIN,
                    "-r", str(SAMPLE_RATE), "-O", "s16", "-T", "wav",
                    "-F", stereo_path, SOUNDFONT, midi_path],
                   check=True, stdout=subprocess.DEVNULL)

    with wave.open(stereo_path, "rb") as source:
        channels = source.getnchannels()
        frames = source.readframes(source.getnframes())

    return channels, struct.unpack("<%dh" % (len(frames) // 2), frames)


def write_mono(channels, samples, start, path):
    """Mixes SECONDS of the stereo render from frame 'start' down to a mono file."""
    length = int(SECONDS * SAMPLE_RATE)
    available = max(0, min(length, len(samples) // channels - start))
    mono = [int(sum(samples[(start + i) * channels:(start + i + 1) * channels]) / channels)
            for i in range(available)]
    mono += [0] * (length - len(mono))

    with wave.open(path, "wb") as target:
        target.setnchannels(1)
        target.setsampwidth(2)
        target.setframerate(SAMPLE_RATE)
        target.writeframes(struct.pack("<%dh" % len(mono), *mono))


def render_all(folder):
    """Every note from B0 to G3 on each program: one render per program, with
    the release of each note (one second) left out of its file."""
    spacing = SECONDS + 2.0
    notes = list(range(23, 56))

    for name, program in PROGRAMS.items():
        with tempfile.TemporaryDirectory() as work:
            channels, samples = run_fluidsynth(midi_sequence(program, notes, spacing), work)

        for index, note in enumerate(notes):
            path = os.path.join(folder, "%s_%s.wav" % (note_name(note), name))
            write_mono(channels, samples, int(round(index * spacing * SAMPLE_RATE)), path)
            print(path)


def render(program, note, path):
    with tempfile.TemporaryDirectory() as folder:
        channels, samples = run_fluidsynth(midi_file(program, note), folder)

    write_mono(channels, samples, 0, path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--all":
        os.makedirs(sys.argv[2], exist_ok=True)
        render_all(sys.argv[2])
        return 0

    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bass")
    os.makedirs(folder, exist_ok=True)

    for note, program_name in NOTES:
        path = os.path.join(folder, "%s_%s.wav" % (note_name(note), program_name))
        render(PROGRAMS[program_name], note, path)
        print(path)

    return 0


if __name__ == "__main__":
    sys.exit(main())
