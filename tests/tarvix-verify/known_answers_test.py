"""tarvix-verify's figures against ent's and its FIPS 140-2 block failures against rngtest's, on
the files of a real call of tarvix, one of them changed in one byte and one replaced by zeros.

Run with Debian's /usr/bin/python3; the environment names TARVIX, TARVIX_VERIFY, ENT (Debian's
ent) and RNGTEST (Debian's rng-tools5), the last two empty where they are not installed.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
TARVIX_VERIFY = os.environ["TARVIX_VERIFY"]
ENT = os.environ.get("ENT", "")
RNGTEST = os.environ.get("RNGTEST", "")

# ent -t prints every figure with six decimals; its p-value, in its other form, as a percentage
# with two, or "less than 0.01" and "more than than 99.99" beyond them.
SIX_DECIMALS = 0.5e-6 + 1e-12
TWO_DECIMALS = 0.005 + 1e-9


def ent(path):
    """ent's figures: the terse line, and the percentage of its chi-square line."""
    terse = subprocess.run([ENT, "-t", path], capture_output=True, encoding="utf-8", check=True)
    names, values = [line.split(",") for line in terse.stdout.splitlines()]
    figures = dict(zip(names, values))
    text = subprocess.run([ENT, path], capture_output=True, encoding="utf-8", check=True).stdout
    exceeded = re.search(r"would exceed this value (less than|more than than)? ?([0-9.]+) percent",
                         text)
    return figures, exceeded.group(1), float(exceeded.group(2))


def rngtest(path):
    with open(path, "rb") as stream:
        run = subprocess.run([RNGTEST], stdin=stream, capture_output=True, encoding="utf-8")
    counts = {}
    for key, name in (("failed_blocks", "FIPS 140-2 failures"), ("monobit", "Monobit"),
                      ("poker", "Poker"), ("runs", "Runs"), ("long_run", "Long run"),
                      ("continuous_run", "Continuous run")):
        counts[key] = int(re.search(re.escape(name) + r": (\d+)", run.stderr).group(1))
    successes = int(re.search(r"FIPS 140-2 successes: (\d+)", run.stderr).group(1))
    counts["blocks"] = successes + counts["failed_blocks"]
    return counts


@unittest.skipUnless(ENT and RNGTEST, "ent or rngtest not installed")
class KnownAnswers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        directory = cls.directory.name
        run = subprocess.run([TARVIX, "--more-generators", "-n", "1", "-i", "2", "-t", "2",
                              "--json", "r.json"], cwd=directory, capture_output=True)
        assert run.returncode == 0, run.stderr
        # One byte of mt.dat changed, and getrandom.dat all zeros.
        with open(os.path.join(directory, "mt.dat"), "r+b") as stream:
            stream.seek(777777)
            byte = stream.read(1)[0]
            stream.seek(777777)
            stream.write(bytes([byte ^ 0x01]))
        size = os.path.getsize(os.path.join(directory, "getrandom.dat"))
        with open(os.path.join(directory, "getrandom.dat"), "wb") as stream:
            stream.write(bytes(size))
        verify = subprocess.run([TARVIX_VERIFY, "--json", "v.json", "r.json"], cwd=directory,
                                capture_output=True, encoding="utf-8")
        assert verify.returncode == 1 and verify.stderr == "", verify.stderr
        with open(os.path.join(directory, "v.json"), encoding="utf-8") as stream:
            cls.findings = {entry["file"]: entry for entry in json.load(stream)["files"]}

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_the_files_are_the_calls_and_the_two_changed_ones(self):
        self.assertEqual(len(self.findings), 8)
        self.assertFalse(self.findings["mt.dat"]["stream"]["matches"])
        self.assertFalse(self.findings["getrandom.dat"]["passed"])

    def test_chi_square_p_value_mean_correlation_and_entropy_are_ents(self):
        for name, entry in self.findings.items():
            with self.subTest(file=name):
                figures, beyond, percent = ent(os.path.join(self.directory.name, name))
                ours = entry["byte_statistics"]
                self.assertEqual(int(figures["File-bytes"]), entry["bytes"])
                self.assertAlmostEqual(ours["chi_square"], float(figures["Chi-square"]),
                                       delta=SIX_DECIMALS * max(1, ours["chi_square"]))
                self.assertAlmostEqual(ours["mean"], float(figures["Mean"]), delta=SIX_DECIMALS)
                self.assertAlmostEqual(ours["entropy_bits_per_byte"], float(figures["Entropy"]),
                                       delta=SIX_DECIMALS)
                if float(figures["Serial-Correlation"]) == -100000:  # ent: undefined
                    self.assertIsNone(ours["serial_correlation"])
                else:
                    self.assertAlmostEqual(ours["serial_correlation"],
                                           float(figures["Serial-Correlation"]),
                                           delta=SIX_DECIMALS)
                exceeded = 100 * ours["chi_square_exceeded"]
                if beyond == "less than":
                    self.assertLess(exceeded, percent)
                elif beyond == "more than than":
                    self.assertGreater(exceeded, percent)
                else:
                    self.assertAlmostEqual(exceeded, percent, delta=TWO_DECIMALS)

    def test_fips_block_failures_are_rngtests(self):
        for name, entry in self.findings.items():
            with self.subTest(file=name):
                counts = rngtest(os.path.join(self.directory.name, name))
                ours = entry["fips_140_2"]
                self.assertEqual({key: ours[key] for key in counts}, counts)


if __name__ == "__main__":
    result = unittest.main(exit=False).result
    if result.skipped and not result.testsRun - len(result.skipped):
        print("known-answer test skipped: ent or rngtest not installed (Debian's ent and "
              "rng-tools5)")
    sys.exit(0 if result.wasSuccessful() else 1)
