#!/usr/bin/env python3
"""Compares the Linux VST state Ardour saved in successive snapshots of one session.

Usage: state_check.py [--chunks all|reload|off] FIRST.ardour LATER.ardour...

For the session's LXVST processor (exactly one expected) it reads the program chunk
(<lxvst><chunk>, base64) and the value of every parameter (<Controllable parameter=...>).
A plug-in restored from FIRST and saved again must save the same parameter values, and the same
chunk bytes: in every snapshot ("all", the default), in every snapshot after FIRST ("reload":
the first restore may normalise the chunk, later ones must not change it), or not at all ("off").
Exit 0 when they match, 1 otherwise.
"""
import base64
import binascii
import sys
import xml.etree.ElementTree as ET


def plugin_state(path):
    root = ET.parse(path).getroot()
    procs = [p for p in root.iter("Processor") if p.get("type") == "lxvst"]
    if len(procs) != 1:
        raise ValueError("%d LXVST processors, expected 1" % len(procs))
    proc = procs[0]
    chunks = {}
    for c in proc.iter("chunk"):
        try:
            chunks[c.get("program", "")] = base64.b64decode(c.text or "", validate=True)
        except (binascii.Error, ValueError) as e:
            raise ValueError("chunk of program %s is not base64: %s" % (c.get("program"), e))
    params = {}
    for c in proc.findall("Controllable"):
        if c.get("parameter") is not None:
            params[int(c.get("parameter"))] = (c.get("name"), float(c.get("value")))
    return proc.get("name"), chunks, params


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    args = sys.argv[1:]
    chunks_mode = "all"
    if len(args) >= 2 and args[0] == "--chunks":
        chunks_mode = args[1]
        args = args[2:]
    if chunks_mode not in ("all", "reload", "off") or len(args) < 2:
        print(__doc__)
        return 2
    try:
        states = [(path,) + plugin_state(path) for path in args]
    except (OSError, ET.ParseError, ValueError) as e:
        print("FAIL cannot read the plug-in state: %s" % e)
        return 1

    failures = []
    base_path, name, base_chunks, base_params = states[0]
    chunk_base = states[1] if chunks_mode == "reload" else states[0]
    sizes = ", ".join("program %s: %d bytes" % (k, len(v)) for k, v in sorted(base_chunks.items()))
    print("%s: '%s' saved %d parameter values and %s" % (base_path, name, len(base_params),
                                                          "chunks (%s)" % sizes if base_chunks else "no chunk"))
    for path, _, chunks, params in states[1:]:
        count = len(failures)
        if params.keys() != base_params.keys():
            failures.append("%s saves parameters %d..%d, %s saved %d..%d" % (
                path, min(params, default=-1), max(params, default=-1),
                base_path, min(base_params, default=-1), max(base_params, default=-1)))
        changed = [i for i in sorted(base_params) if i in params and params[i][1] != base_params[i][1]]
        for i in changed[:10]:
            failures.append("%s: parameter %d '%s' saved as %r, first saved as %r"
                            % (path, i, params[i][0], params[i][1], base_params[i][1]))
        if len(changed) > 10:
            failures.append("%s: %d more parameters changed" % (path, len(changed) - 10))
        if chunks.keys() != base_chunks.keys():
            failures.append("%s saves chunks for programs %s, %s for %s"
                            % (path, sorted(chunks), base_path, sorted(base_chunks)))
        elif chunks_mode != "off" and path != chunk_base[0]:
            for program, data in sorted(chunks.items()):
                ref = chunk_base[2][program]
                if data != ref:
                    failures.append("%s: chunk of program %s differs from %s (%d vs %d bytes, first difference "
                                    "at byte %d)" % (path, program, chunk_base[0], len(data), len(ref),
                                                     first_difference(data, ref)))
        if len(failures) == count:
            print("%s: same state" % path)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
