"""The start states that the --json file records, regenerated here by recurrences written anew
from the generators' published definitions, against the bytes of the real program's files: each
worker's last pass must sit at its recorded offset.

Run with Debian's /usr/bin/python3; the environment names TARVIX (the built program).
"""

import json
import os
import struct
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
MBYTE = 1048576
MASK32 = (1 << 32) - 1
MASK64 = (1 << 64) - 1
MASK128 = (1 << 128) - 1

# The runs whose streams the file records, and the runs that must never show theirs.
RECORDED = {"Marsaglia", "MCG", "Mersenne-Twister", "xoshiro256**", "PCG64"}
UNRECORDED = {"Dummy Byte", "getrandom", "ChaCha20", "AES-128-CTR", "tarvix16", "tarvix32",
              "tarvix64", "tarvixseed16", "tarvixseed32", "tarvixseed64"}


def marsaglia(words):
    x = list(words)
    while True:
        total = (2111111111 * x[3] + 1492 * x[2] + 1776 * x[1] + 5115 * x[0] + x[4])
        x = [total & MASK32, x[0], x[1], x[2], total >> 32]
        yield struct.pack("<I", x[0])


def congruential(words):
    state = words[0]
    while True:
        state = (state * 16807) & 0x7FFFFFFF
        yield bytes([(state >> 11) & 0xFF])


def mersenne_twister(words):
    block, index = list(words[:624]), words[624]
    while True:
        if index == 624:
            for i in range(624):
                y = (block[i] & 0x80000000) | (block[(i + 1) % 624] & 0x7FFFFFFF)
                block[i] = block[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            index = 0
        y = block[index]
        index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        yield struct.pack("<I", y)


def rotate_left(value, bits):
    return ((value << bits) | (value >> (64 - bits))) & MASK64


def xoshiro(words):
    s = list(words)
    while True:
        result = rotate_left((s[1] * 5) & MASK64, 7) * 9 & MASK64
        shifted = (s[1] << 17) & MASK64
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= shifted
        s[3] = rotate_left(s[3], 45)
        yield struct.pack("<Q", result)


PCG_MULTIPLIER = 0x2360ED051FC65DA44385DF649FCCF645


def pcg64(words):
    # O'Neill's XSL RR 128/64: the state steps first, the new state gives the value.
    state = words[0] << 64 | words[1]
    increment = words[2] << 64 | words[3]
    while True:
        state = (state * PCG_MULTIPLIER + increment) & MASK128
        folded = (state >> 64) ^ (state & MASK64)
        rotation = state >> 122
        yield struct.pack("<Q", ((folded >> rotation) | (folded << (64 - rotation))) & MASK64)


STREAMS = {"Marsaglia": (marsaglia, 4), "MCG": (congruential, 1),
           "Mersenne-Twister": (mersenne_twister, 4), "xoshiro256**": (xoshiro, 8),
           "PCG64": (pcg64, 8)}


def last_pass(label, words, passes, buffer_bytes):
    """The bytes of the last of `passes` passes over a buffer, from the recorded start."""
    make, size = STREAMS[label]
    stream = make(words)
    for _ in range((passes - 1) * (buffer_bytes // size)):
        next(stream)
    return b"".join(next(stream) for _ in range(buffer_bytes // size))


def run_tarvix(directory, *arguments):
    run = subprocess.run([TARVIX, *arguments], cwd=directory, capture_output=True)
    assert run.returncode == 0, run.stderr
    with open(os.path.join(directory, "r.json"), encoding="utf-8") as stream:
        return json.load(stream)


class StartStates(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def path(self, name):
        return os.path.join(self.directory.name, name)

    def check_streams(self, document, runs):
        """Each of `runs` (benchmark entries) has its workers' last passes at their offsets."""
        passes = document["context"]["settings"]["iterations"]
        buffer_bytes = document["context"]["settings"]["buffer_mbyte"] * MBYTE
        for entry in runs:
            with open(self.path(entry["file"]), "rb") as stream:
                content = stream.read()
            self.assertEqual(len(entry["workers"]), entry["threads"], entry["name"])
            for worker, start in enumerate(entry["workers"]):
                words = [int(word, 16) for word in start["start_state"]]
                offset = start["file_offset"]
                expected = last_pass(entry["label"], words, passes, buffer_bytes)
                self.assertTrue(content[offset:offset + buffer_bytes] == expected,
                                f"{entry['name']}, worker {worker}, offset {offset}")

    def test_every_recorded_worker_is_its_files_stream_and_nothing_else_is_recorded(self):
        document = run_tarvix(self.directory.name, "--more-generators", "-n", "1", "-i", "1",
                              "-t", "2", "--json", "r.json")
        entries = document["benchmarks"]
        for entry in entries:
            self.assertEqual("workers" in entry, entry["label"] in RECORDED, entry["name"])
            self.assertIn(entry["label"], RECORDED | UNRECORDED)
        recorded = [entry for entry in entries if "workers" in entry]
        self.assertEqual({entry["label"] for entry in recorded}, RECORDED)
        for entry in recorded:
            self.assertEqual([worker["file_offset"] for worker in entry["workers"]],
                             [0, MBYTE], entry["name"])
        self.check_streams(document, recorded)

    def test_appended_runs_are_checked_at_their_offsets_behind_what_the_files_held(self):
        # Two passes: the files hold the second, which begins a whole pass after the start.
        old = b"what the file held before"
        for name in ("mwc.dat", "pcg64.dat"):
            with open(self.path(name), "wb") as stream:
                stream.write(old)
        document = run_tarvix(self.directory.name, "--generators", "mwc,pcg64", "--append",
                              "-n", "1", "-i", "2", "-t", "1", "-t", "2", "--json", "r.json")
        entries = document["benchmarks"]
        self.assertEqual(len(entries), 4)
        for entry in entries:
            expected = ([len(old)] if entry["threads"] == 1
                        else [len(old) + MBYTE, len(old) + 2 * MBYTE])
            self.assertEqual([worker["file_offset"] for worker in entry["workers"]], expected,
                             entry["name"])
        self.check_streams(document, entries)
        with open(self.path("pcg64.dat"), "rb") as stream:
            self.assertEqual(stream.read(len(old)), old)

    def test_without_files_the_states_are_recorded_without_offsets(self):
        document = run_tarvix(self.directory.name, "--generators", "mcg,pcg64", "--no-write",
                              "-n", "1", "-i", "1", "--json", "r.json")
        for entry in document["benchmarks"]:
            self.assertEqual([worker["file_offset"] for worker in entry["workers"]], [None])
            self.assertEqual(len(entry["workers"][0]["start_state"]),
                             {"MCG": 1, "PCG64": 4}[entry["label"]])

    def test_the_csv_records_no_state(self):
        run = subprocess.run([TARVIX, "--generators", "mt", "-n", "1", "-i", "1", "--csv", "r.csv"],
                             cwd=self.directory.name, capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(self.path("r.csv"), encoding="utf-8") as stream:
            header = [line for line in stream if not line.startswith("#")][0]
        self.assertNotIn("state", header)


if __name__ == "__main__":
    unittest.main()
