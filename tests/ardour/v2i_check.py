#!/usr/bin/env python3
"""Reads the VST2 cache file (.v2i) Ardour 7's scanner wrote and checks its records.

Usage: v2i_check.py CACHE_FILE BINARY [KEY=VALUE]...

Prints each VST2Info record; fails when the file is missing or unreadable, names another
binary, holds no record, or a record lacks an expected KEY=VALUE (attributes of VST2Info:
name, id, creator, category, n_inputs, n_outputs, n_midi_inputs, is_instrument, ...; "uid"
takes the four-character form of id, e.g. uid=QRV2).
"""
import sys
import xml.etree.ElementTree as ET


def four_cc(value):
    try:
        n = int(value) & 0xFFFFFFFF
    except ValueError:
        return "?"
    raw = n.to_bytes(4, "big")
    return raw.decode("latin-1") if all(32 <= b < 127 for b in raw) else "?"


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    cache, binary = sys.argv[1], sys.argv[2]
    expected = []
    for item in sys.argv[3:]:
        key, sep, value = item.partition("=")
        if not sep:
            print("FAIL bad expectation %r (want KEY=VALUE)" % item)
            return 2
        expected.append((key, value))

    try:
        root = ET.parse(cache).getroot()
    except (OSError, ET.ParseError) as e:
        print("FAIL %s: no readable cache file (%s)" % (binary, e))
        return 1
    failures = []
    if root.tag != "VST2Cache":
        failures.append("root element is %s, not VST2Cache" % root.tag)
    if root.get("binary") != binary:
        failures.append("cache names binary %r" % root.get("binary"))
    records = root.findall("VST2Info")
    if not records:
        failures.append("no VST2Info record: the scanner did not accept the plug-in")
    for rec in records:
        attrs = dict(rec.attrib)
        attrs["uid"] = four_cc(attrs.get("id", ""))
        print("  VST2Info " + " ".join('%s="%s"' % (k, attrs[k]) for k in sorted(attrs)))
        for key, value in expected:
            if attrs.get(key) != value:
                failures.append("%s is %r, expected %r" % (key, attrs.get(key), value))
    for f in failures:
        print("FAIL %s: %s" % (binary, f))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
