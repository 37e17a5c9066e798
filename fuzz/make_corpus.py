#!/usr/bin/env python3
"""Writes the seed corpus of both fuzz targets into fuzz/corpus/, and the
record fuzzer's dictionary of field texts into fuzz/RecordFuzzer.dict.

The input layouts are described at the top of RecordFuzzer.cpp and
RecordTextFuzzer.cpp. Run it again after changing either layout.
"""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
FIELDS = ["name", "value", "address", "format", "numWords", "shadowed", "wordIndex", "highBit", "lowBit"]
OFF, ERROR, DEBUG = 0, 1, 2
OK = 1  # an odd result byte is success


def field(text):
    """A text field: UTF-16 units and a NUL, or 256 units and none."""
    units = text.encode("utf-16-le")
    assert len(units) <= 512
    return units.ljust(512, b"\0")


def record(keyValSize=0, **texts):
    data = b"".join(field(texts.get(name, "")) for name in FIELDS[:2])
    data += struct.pack("<i", keyValSize)
    data += b"".join(field(texts.get(name, "")) for name in FIELDS[2:])
    assert len(data) == 4612
    return data


def failure(result):
    """The result byte of a failing call: an even byte, halved."""
    return (result * 2) & 0xFF


def words(values):
    return struct.pack("<H", len(values)) + b"".join(struct.pack("<H", v) for v in values)


def script(level=OFF, keyListIndex=-1, count=1, failedOpens=0, keys=(), reads=(), writes=()):
    data = struct.pack("<BiBB", level, keyListIndex, count, failedOpens)
    data += struct.pack("<B", len(keys))
    for key, values in keys:
        data += struct.pack("<H", key) + words(values)
    data += struct.pack("<B", len(reads))
    for result, values, returned, error in reads:
        data += struct.pack("<B", result) + words(values)
        data += struct.pack("<BH", 1, returned) if returned is not None else b"\0"
        data += struct.pack("<I", error)
    data += struct.pack("<B", len(writes))
    for result, error in writes:
        data += struct.pack("<BI", result, error)
    return data


RECORD_SEEDS = {
    "word-write": record(name="Boot", value="0x3cd", address="973", format="word", numWords="1")
    + script(level=DEBUG, keys=[(973, [1])], writes=[(OK, 0)]),
    "word-read": record(16, value="old", address="600", format="word", numWords="1")
    + script(level=ERROR, keys=[(600, [973])]),
    "bitfield-write": record(value="5", address="500", format="bitField", numWords="2", wordIndex="2", lowBit="4",
                             highBit="7")
    + script(level=DEBUG, count=2, keys=[(500, [0x11, 0xFF])]),
    "bitfield-read": record(8, address="500", format="bitField", numWords="2", wordIndex="1", lowBit="0",
                            highBit="15")
    + script(level=ERROR, keys=[(500, [0xBCD, 0x11])]),
    # A negative numWords reads 128 words; 256 units do not fit the value.
    "packed-read-256-units": record(200, address="601", format="littleEndianPackedString", numWords="-1")
    + script(keys=[(601, [0x4241] * 128)]),
    # 255 units fit the value; a count of 256 would not.
    "with-length-255-read": record(300, address="602", format="wordStringWithLength", numWords="300")
    + script(level=DEBUG, keys=[(602, [255] + [0x41] * 256)]),
    "shadowed-key-list": record(value="Hi", address="600", format="wordString", numWords="2", shadowed="1")
    + script(level=DEBUG, keyListIndex=1, count=3, keys=[(1201, [5, 600]), (1208 + 64 + 1, [72, 105])]),
    # Key List read that claims more than it placed, then every engine call fails.
    "failing-engine": record(value="1", address="973", format="word", numWords="1", shadowed="+1")
    + script(level=DEBUG, keyListIndex=0, count=2, failedOpens=59,
             reads=[(OK, [7, 973], 200, 0), (failure(0), [973], None, 4000000000), (failure(2), [], 3, 9)],
             writes=[(failure(0), 77), (failure(-1), 0xFFFFFFFF)]),
    # Every field full, no NUL anywhere; no open succeeds.
    "no-nul-no-open": (field("A" * 256) + field("9" * 256) + struct.pack("<i", 1000)
                       + field("1" * 256) + field("w" * 256) + field("9" * 256) + field("1" * 256)
                       + field("2" * 256) + field("7" * 256) + field("4" * 256))
    + script(level=DEBUG, count=1, failedOpens=60),
}

TEXT_SEEDS = {
    "drive-path": b"C:\\work\\src\\PSKeyStore.cpp\0" b"63\0" b"\tSucceeded: TestEngine psWrite()",
    "drive-root": b"c:/\\\0" b"1234\0" b"m",
    "unc-trailing": b"\\\\host\\share\\\0" b"123456\0" b"Log Writer started.",
    "unc-host": b"//host\0" b"\0",
    "long-name": b"dir/" + b"n" * 300 + b"\0" b"7\0" b"tail",
    "file-only": b"a:b:c.cpp",
}


# Whole field texts with their NUL, and pieces of texts, as UTF-16 units, then
# key numbers: random bytes seldom spell them, and the record's texts are
# compared unit by unit, which the fuzzer does not trace.
FIELD_TEXTS = ["word", "bitField", "littleEndianPackedString", "wordString", "wordStringWithLength",
               "1", "+1", "0", "+0", "-0", "-1", "15", "16", "255", "256", "65535", "65536", "2147483648",
               "-2147483649"]
TEXT_PIECES = ["0x", "0X", "-", "+", " "]
KEY_NUMBERS = [1200, 1208, 973, 0xFFFF]


def write_dictionary():
    entries = [(text + "\0").encode("utf-16-le") for text in FIELD_TEXTS]
    entries += [text.encode("utf-16-le") for text in TEXT_PIECES]
    entries += [struct.pack("<H", key) for key in KEY_NUMBERS]
    lines = ["# Written by make_corpus.py."]
    lines += ['"' + "".join("\\x%02x" % b for b in entry) + '"' for entry in entries]
    (HERE / "RecordFuzzer.dict").write_text("\n".join(lines) + "\n")


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    write("RecordFuzzer", RECORD_SEEDS)
    write("RecordTextFuzzer", TEXT_SEEDS)
    write_dictionary()
