#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/: a few small inputs per target
that reach each path the fuzzer should start from. Run it again after a
change of an input layout; the fuzzer grows its own corpus from these."""
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def f32(v):
    return struct.pack("<f", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


# ---- state: [target] [prior flag] [prior float] [length u16] [content] [script]
HONEST = b"\x40" * 8  # every stream call answers as asked
for name, content, script in [
    ("state-1000", f32(1000.0), HONEST),
    ("state-500-result-lies", f32(500.0), b""),  # reads report failure with a full count
    ("state-3-bytes", b"\x00\x00\x7a", HONEST),
    ("state-5-bytes", f32(1500.0) + b"\x01", HONEST),
    ("state-8-bytes", f32(1500.0) + f32(2.0), HONEST),
    ("state-empty", b"", HONEST),
    ("state-nan", f32(float("nan")), HONEST),
    ("state-inf", f32(float("inf")), HONEST),
    ("state-minus-inf", f32(float("-inf")), HONEST),
    ("state-5hz", f32(5.0), HONEST),
    ("state-30000hz", f32(30000.0), HONEST),
    ("seek-end-fails", f32(1000.0), b"\x00"),
    ("tell-fails", f32(1000.0), b"\x40\x01"),
    ("seek-set-fails", f32(1000.0), b"\x40\x40\x02"),
    ("tell-says-8", f32(1000.0), b"\x40\x17\x40\x40"),
    ("tell-says-huge", f32(1000.0), b"\x40\x1c\x40\x40"),
    ("short-read", f32(1000.0), b"\x40\x40\x40\x02\x40"),
    ("shrinks-before-end", f32(1000.0), b"\x27\x40\x40\x40"),
    ("grows-before-end", f32(1000.0), b"\x2c\x40\x40\x40"),
]:
    for target in (0, 1):
        write("state", f"{name}-{'processor' if target == 0 else 'controller'}",
              bytes([target, 1]) + f32(2000.0) + u16(len(content)) + content + script)

# ---- text: [mode] ...; mode 0 value to text, mode 1 text to value
for name, value in [("zero", 0.0), ("quarter", 0.25), ("half", 0.5), ("default", 0.5663233347786729),
                    ("one", 1.0), ("above", 1.5), ("below", -0.5), ("huge", 45.0), ("nan", float("nan")),
                    ("inf", float("inf"))]:
    # mode 0, the cutoff's ID, a raw double
    write("text", f"to-text-{name}", bytes([0, 0, 0]) + struct.pack("<d", value))
# Normalized values whose plain value lies at the edge of what fits in 128
# code units (10^124) and far beyond it.
for name, plain in [("fits-1e123", 1e123), ("edge-below-1e124", 9.999999999999999e123), ("edge-1e124", 1e124),
                    ("far-1e300", 1e300)]:
    write("text", f"to-text-{name}", bytes([0, 0, 0]) + struct.pack("<d", math.log(plain / 20.0) / 6.907755278982137))
write("text", "to-text-other-id", bytes([0, 0xF0]) + u32(7) + bytes([0]) + struct.pack("<d", 0.5))


def text_units(s):
    # kind < 192 picks from the meaningful table; use the raw-unit escape for
    # everything so the text is exactly s.
    out = b""
    for ch in s:
        out += bytes([200]) + u16(ord(ch))
    return out


for name, s in [("1000", "1000"), ("632.45", "632.45"), ("minus-12.5", "-12.5"), ("point5", ".5"),
                ("abc", "abc"), ("empty", ""), ("minus", "-"), ("1e3", "1e3"), ("40000", "40000"),
                ("long-digits", "9" * 320), ("long-decimals", "0." + "1" * 300)]:
    write("text", f"from-text-{name}", bytes([1, 0]) + text_units(s))

# ---- session: operation selector bytes, each followed by its own bytes
# (see session_fuzz.cpp for the layout of each operation).
def setup(rate_index):
    return bytes([0, 0, rate_index])  # a rate from the table of common ones


def absurd_setup(rate_index):
    return bytes([0, 0xF0, rate_index])  # a rate from the table of absurd ones (0: +infinity)


ACT_IN = bytes([3, 0x02])  # activateBus(audio, input, 0, on)
ACT_OUT = bytes([3, 0x03])  # activateBus(audio, output, 0, on)
ON = bytes([1])


def block(length, changes=b"\xff"):
    """process: a length (0, or 1..512 as u16), one mono input bus with noise,
    one mono output bus, not in place, the changes, records present, FTZ and
    DAZ off."""
    data = bytes([15]) + (bytes([240]) if length == 0 else bytes([100]) + u16(length - 1))
    data += bytes([0, 0, 0, 1]) + u32(12345) + bytes([0xFF])
    data += bytes([0, 0, 0])
    data += bytes([0xFF])
    data += changes
    data += bytes([0, 0, 0, 0])
    return data


def changes(points):
    """One queue of the cutoff; points are (offset or None for 0, normalized)."""
    data = bytes([0, 1, 0, len(points)])
    for offset, value in points:
        data += bytes([0]) if offset is None else bytes([150]) + u16(offset + 2)
        data += bytes([0]) + u32(int(value * 4294967295))
    return data + bytes([0])


def restore_song(hz):
    """Deactivate, load a state of hz (an integer, 20..20000), keep the rate, activate."""
    return bytes([10, 1]) + u16(hz - 20) + bytes([0])


START_FRESH = bytes([0])  # the session starts right after initialize
NEVER_INITIALIZED = bytes([0x39])  # prepared at 48 kHz, but initialize never ran
STD = START_FRESH + ACT_IN + ACT_OUT + setup(6) + ON
write("session", "play-256", STD + block(256))
write("session", "play-512-twice", STD + block(512) + block(512))
write("session", "play-automated", STD + block(256, changes([(None, 0.25), (200, 0.75)])))
write("session", "inactive-silence", START_FRESH + ACT_IN + setup(5) + ON + block(64))
write("session", "flush-0", STD + block(0, changes([(None, 0.9)])) + block(64))
write("session", "save-load", STD + block(128) + bytes([6, 0xFF, 5, 1, 1]) + f32(440.0) + bytes([0]) +
      block(128) + bytes([6, 0xFF]))
write("session", "started-at-96k", bytes([0x05, 8]) + block(256) + block(256))
write("session", "reinit", STD + block(128) + bytes([7]) + ACT_IN + ACT_OUT + ON + block(128))
write("session", "rates", START_FRESH + ACT_IN + ACT_OUT + setup(0) + ON + block(300) + setup(12) + ON + block(300))
write("session", "restore-song", STD + block(256) + restore_song(200) + block(512) + restore_song(20000) + block(512))
write("session", "never-initialized", NEVER_INITIALIZED + block(256) + bytes([6, 0xFF]) + bytes([7]) + ACT_IN +
      ACT_OUT + ON + block(128))
write("session", "absurd-rate", STD + block(128) + absurd_setup(0) + ON + block(128) + setup(6) + ON + block(128))
write("session", "huge-claimed-state", STD + bytes([5, 1, 0]) + u16(440) + bytes([0xF0, 2]) + block(128))
# An automation point whose value is NaN (normalized special 8), which the
# processor must skip: one queue of the cutoff with that point at offset 0.
write("session", "nan-automation-point", STD + block(256, bytes([0, 1, 0, 1, 0, 188, 0])) + bytes([6, 0xFF]))
