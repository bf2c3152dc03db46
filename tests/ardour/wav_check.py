#!/usr/bin/env python3
"""Checks a rendered WAV: readable, finite and audible inside the given windows.

Usage: wav_check.py FILE [--audible T0:T1]... [--quiet T0:T1]... [--min-rms DBFS]
       [--max-quiet-rms DBFS] [--compare OTHER.wav --max-diff-db DB]

Reads 16/24/32-bit PCM and 32/64-bit float WAV (RIFF or WAVE_FORMAT_EXTENSIBLE)
with the standard library only. Times in seconds, levels in dBFS (all channels).
Exit 0 when every check passes, 1 otherwise.
"""
import argparse
import math
import struct
import sys

PCM = 1
IEEE_FLOAT = 3
EXTENSIBLE = 0xFFFE


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF/WAVE file")
    pos = 12
    fmt = None
    frames = None
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate, _, align, bits = struct.unpack_from("<HHIIHH", body, 0)
            if tag == EXTENSIBLE and len(body) >= 26:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, align, bits)
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise ValueError("missing fmt or data chunk")
    tag, channels, rate, align, bits = fmt
    if channels < 1 or align != channels * (bits // 8):
        raise ValueError("unsupported layout: %d channels, align %d, %d bits" % (channels, align, bits))
    n = len(frames) // (bits // 8)
    if tag == IEEE_FLOAT and bits == 32:
        samples = struct.unpack("<%df" % n, frames[:n * 4])
    elif tag == IEEE_FLOAT and bits == 64:
        samples = struct.unpack("<%dd" % n, frames[:n * 8])
    elif tag == PCM and bits == 16:
        samples = [s / 32768.0 for s in struct.unpack("<%dh" % n, frames[:n * 2])]
    elif tag == PCM and bits == 32:
        samples = [s / 2147483648.0 for s in struct.unpack("<%di" % n, frames[:n * 4])]
    elif tag == PCM and bits == 24:
        raw = frames[:n * 3]
        samples = []
        for i in range(0, len(raw), 3):
            v = raw[i] | (raw[i + 1] << 8) | (raw[i + 2] << 16)
            if v & 0x800000:
                v -= 1 << 24
            samples.append(v / 8388608.0)
    else:
        raise ValueError("unsupported format tag %d with %d bits" % (tag, bits))
    return rate, channels, samples


def window(samples, rate, channels, t0, t1):
    a = max(0, int(t0 * rate)) * channels
    b = min(len(samples) // channels, int(t1 * rate)) * channels
    return samples[a:b]


def rms_db(block):
    """RMS in dBFS of the finite samples (non-finite ones are counted and failed apart)."""
    finite = [s for s in block if math.isfinite(s)]
    if not finite:
        return -math.inf
    acc = math.fsum(s * s for s in finite) / len(finite)
    return 10.0 * math.log10(acc) if acc > 0.0 else -math.inf


def span(text):
    t0, t1 = text.split(":")
    t0, t1 = float(t0), float(t1)
    if not t1 > t0 >= 0.0:
        raise argparse.ArgumentTypeError("window must be T0:T1 with 0 <= T0 < T1")
    return (t0, t1)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("wav")
    ap.add_argument("--audible", type=span, action="append", default=[])
    ap.add_argument("--quiet", type=span, action="append", default=[])
    ap.add_argument("--min-rms", type=float, default=-50.0)
    ap.add_argument("--max-quiet-rms", type=float, default=-70.0)
    ap.add_argument("--compare")
    ap.add_argument("--max-diff-db", type=float, default=3.0)
    opts = ap.parse_args()

    failures = []
    try:
        rate, channels, samples = read_wav(opts.wav)
    except (OSError, ValueError, struct.error) as e:
        print("FAIL %s: %s" % (opts.wav, e))
        return 1
    seconds = len(samples) / float(channels * rate)
    bad = sum(1 for s in samples if not math.isfinite(s))
    peak = max((abs(s) for s in samples if math.isfinite(s)), default=0.0)
    print("%s: %d Hz, %d ch, %.3f s, peak %.4f, overall RMS %.1f dBFS, non-finite %d"
          % (opts.wav, rate, channels, seconds, peak, rms_db(samples), bad))
    if bad:
        failures.append("%d non-finite samples" % bad)
    if seconds <= 0:
        failures.append("no audio frames")

    other = None
    if opts.compare:
        try:
            other = read_wav(opts.compare)
        except (OSError, ValueError, struct.error) as e:
            failures.append("cannot read %s: %s" % (opts.compare, e))

    for t0, t1 in opts.audible:
        if t1 > seconds + 1e-6:
            failures.append("window %.2f-%.2f s lies past the end (%.3f s)" % (t0, t1, seconds))
            continue
        level = rms_db(window(samples, rate, channels, t0, t1))
        print("  audible window %.2f-%.2f s: RMS %.1f dBFS (need > %.1f)" % (t0, t1, level, opts.min_rms))
        if not level > opts.min_rms:
            failures.append("window %.2f-%.2f s too quiet (%.1f dBFS)" % (t0, t1, level))
        if other is not None:
            o_rate, o_ch, o_samples = other
            o_level = rms_db(window(o_samples, o_rate, o_ch, t0, t1))
            print("    compared with %s: RMS %.1f dBFS" % (opts.compare, o_level))
            if not (math.isfinite(o_level) and abs(o_level - level) <= opts.max_diff_db):
                failures.append("window %.2f-%.2f s differs from %s by more than %.1f dB"
                                % (t0, t1, opts.compare, opts.max_diff_db))
    for t0, t1 in opts.quiet:
        level = rms_db(window(samples, rate, channels, t0, t1))
        print("  quiet window %.2f-%.2f s: RMS %.1f dBFS (need < %.1f)" % (t0, t1, level, opts.max_quiet_rms))
        if not level < opts.max_quiet_rms:
            failures.append("window %.2f-%.2f s not quiet (%.1f dBFS)" % (t0, t1, level))

    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
