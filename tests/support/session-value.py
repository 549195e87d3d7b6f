#!/usr/bin/env python3
"""Rewrites one parameter value in the saved session of a standalone settings
file, as a damaged or hand-edited file would hold it: the "filterState" value
is JUCE's own base-64 form ("<size>." then six bits a character, lowest bits
first) of the state blob ("VC2!", the text's length, the XML text, a NUL).

    session-value.py FILE PARAMETER_ID VALUE   (the file is rewritten on stdout)
"""
import re
import sys

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode(text):
    size, chars = text.split(".", 1)
    data = bytearray(int(size))
    for i, c in enumerate(chars):
        bits = TABLE.index(c)
        for b in range(6):
            position = i * 6 + b
            if position // 8 < len(data) and bits & (1 << b):
                data[position // 8] |= 1 << (position % 8)
    return bytes(data)


def encode(data):
    chars = []
    for i in range((len(data) * 8 + 5) // 6):
        bits = 0
        for b in range(6):
            position = i * 6 + b
            if position // 8 < len(data) and data[position // 8] & (1 << (position % 8)):
                bits |= 1 << b
        chars.append(TABLE[bits])
    return "%d.%s" % (len(data), "".join(chars))


def main():
    path, parameter, value = sys.argv[1:4]
    settings = open(path, encoding="utf-8").read()
    match = re.search(r'name="filterState" val="([^"]*)"', settings)
    blob = decode(match.group(1))
    # The encoding is JUCE's only if it gives back what JUCE wrote.
    if encode(blob) != match.group(1):
        sys.exit("the session is not in JUCE's base-64 form")
    length = int.from_bytes(blob[4:8], "little")
    xml = blob[8:8 + length].rstrip(b"\0").decode("utf-8")
    xml, count = re.subn(r'(<PARAM id="%s" value=")[^"]*(")' % re.escape(parameter),
                         lambda m: m.group(1) + value + m.group(2), xml)
    if count != 1:
        sys.exit("no PARAM %s in the session" % parameter)
    text = xml.encode("utf-8") + b"\0"
    blob = blob[:4] + len(text).to_bytes(4, "little") + text
    sys.stdout.write(settings[:match.start(1)] + encode(blob) + settings[match.end(1):])


main()
