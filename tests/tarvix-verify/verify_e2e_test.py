"""tarvix-verify on the files of real calls of tarvix, each in a fresh temporary directory: every
recorded stream proved, with several thread counts and with --append, and one changed byte of
mt.dat reported at its offset.

Run with Debian's /usr/bin/python3; the environment names TARVIX and TARVIX_VERIFY.
"""

import copy
import json
import os
import shutil
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
TARVIX_VERIFY = os.environ["TARVIX_VERIFY"]
MBYTE = 1048576
RECORDED = {"mwc.dat", "mcg.dat", "mt.dat", "xoshiro256.dat", "pcg64.dat"}
# The files of the runs whose label is not their file's name.
FILES = {"Marsaglia": "mwc.dat", "MCG": "mcg.dat", "Mersenne-Twister": "mt.dat",
         "ChaCha20": "chacha20.dat", "AES-128-CTR": "aes128ctr.dat",
         "xoshiro256**": "xoshiro256.dat", "PCG64": "pcg64.dat"}


def run_tarvix(directory, *arguments):
    run = subprocess.run([TARVIX, *arguments, "--json", "r.json"], cwd=directory,
                         capture_output=True)
    assert run.returncode == 0, run.stderr
    with open(os.path.join(directory, "r.json"), encoding="utf-8") as stream:
        return json.load(stream)


def run_verify(directory):
    """tarvix-verify's exit code, its lines and its findings."""
    run = subprocess.run([TARVIX_VERIFY, "--json", "v.json", "r.json"], cwd=directory,
                         capture_output=True, encoding="utf-8")
    assert run.stderr == "", run.stderr
    with open(os.path.join(directory, "v.json"), encoding="utf-8") as stream:
        return run.returncode, run.stdout.splitlines(), json.load(stream)


class AllGenerators(unittest.TestCase):
    """One call with every generator and two workers, shared by the tests of this class."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        cls.document = run_tarvix(cls.directory.name, "--more-generators", "-n", "1", "-i", "2",
                                  "-t", "2")

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def copy(self):
        """The call's directory, for a test that changes a file."""
        copy = tempfile.TemporaryDirectory()
        self.addCleanup(copy.cleanup)
        shutil.copytree(self.directory.name, copy.name, dirs_exist_ok=True)
        return copy.name

    def test_every_stream_is_the_recorded_one_and_only_the_congruential_generator_fails(self):
        code, lines, findings = run_verify(self.copy())
        files = {entry["file"]: entry for entry in findings["files"]}
        # The files in the order of the runs (with the hardware runs' on Intel's processors).
        written = [FILES.get(entry["label"], entry["label"] + ".dat")
                   for entry in self.document["benchmarks"] if entry["label"] != "Dummy Byte"]
        self.assertEqual([line.split(":")[0] for line in lines], written)
        self.assertEqual(set(files), set(written))
        for name, entry in files.items():
            self.assertEqual(entry["stream"]["recorded"], name in RECORDED, name)
            self.assertTrue(entry["stream"]["matches"], name)
            self.assertEqual(entry["bytes"], 2 * MBYTE, name)
            self.assertEqual(entry["fips_140_2"]["blocks"], (2 * MBYTE - 4) // 2500, name)
        for name in RECORDED:
            self.assertEqual([worker["file_offset"] for worker in files[name]["stream"]["workers"]],
                             [0, MBYTE], name)
        for name, entry in files.items():
            self.assertTrue(entry["layout"]["holds"], name)
            self.assertEqual(entry["layout"]["expected_bytes"], 2 * MBYTE, name)
            if name != "mcg.dat":  # two of its workers may run through one cycle
                self.assertEqual(entry["repeats"], [], name)
        # The MCG's bytes repeat every 64 KiB, from an even seed every 32 KiB or less, and from
        # the seed 0, which one of its 256 seeds is, they are zeros: a period that divides 64 KiB,
        # and byte counts far from chance, too even for whole periods, too uneven for zeros. A
        # period is one distance at which at least half of the file recurs; where the workers'
        # periods differ so that none covers half of it (32 and 64 KiB: about one call in twelve),
        # there is none, and the bytes that repeat others are named as repeats instead.
        mcg = files["mcg.dat"]
        self.assertFalse(mcg["passed"])
        if mcg["period_bytes"] is None:
            self.assertNotEqual(mcg["repeats"], [])
            self.assertTrue(all(repeat["earlier_file"] is None for repeat in mcg["repeats"]))
        else:
            self.assertIn(mcg["period_bytes"], [1 << k for k in range(0, 17)])
        self.assertNotEqual(mcg["byte_statistics"]["too_even"],
                            mcg["byte_statistics"]["too_uneven"])
        self.assertEqual([name for name, entry in files.items() if not entry["passed"]],
                         ["mcg.dat"])
        self.assertEqual(code, 1)
        self.assertFalse(findings["passed"])

    def test_a_result_file_whose_entries_name_no_run_is_read_by_their_labels(self):
        # As earlier versions of tarvix wrote it: no entry names its run or its instruction, and
        # only the entries with start states name their file.
        directory = self.copy()
        document = copy.deepcopy(self.document)
        for entry in document["benchmarks"]:
            del entry["run"], entry["instruction"]
            if "workers" not in entry:
                del entry["file"]
        with open(os.path.join(directory, "r.json"), "w", encoding="utf-8") as stream:
            json.dump(document, stream)
        self.assertEqual(run_verify(directory)[:2], run_verify(self.copy())[:2])

    def test_a_changed_byte_of_mt_dat_is_reported_at_its_offset(self):
        directory = self.copy()
        changed = MBYTE + 4097
        with open(os.path.join(directory, "mt.dat"), "r+b") as stream:
            stream.seek(changed)
            byte = stream.read(1)
            stream.seek(changed)
            stream.write(bytes([byte[0] ^ 0x40]))
        code, lines, findings = run_verify(directory)
        self.assertEqual(code, 1)
        line = next(line for line in lines if line.startswith("mt.dat: "))
        self.assertTrue(line.startswith("mt.dat: Strom weicht ab: Mersenne-Twister/threads:2, "
                                        f"Worker 1, ab Byte {changed}; "), line)
        self.assertTrue(line.endswith("; NICHT BESTANDEN"), line)
        mt = next(entry for entry in findings["files"] if entry["file"] == "mt.dat")
        self.assertEqual([worker["first_difference"] for worker in mt["stream"]["workers"]],
                         [None, changed])


class ThreadCountsAndAppend(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def test_several_thread_counts_leave_the_last_run_which_passes(self):
        run_tarvix(self.directory.name, "--generators", "mwc,mt,xoshiro256,pcg64,aes128ctr",
                   "-n", "1", "-i", "3", "-t", "1", "-t", "3")
        code, lines, findings = run_verify(self.directory.name)
        self.assertEqual(code, 0, lines)
        self.assertEqual(len(lines), 5)
        for line in lines:
            self.assertTrue(line.endswith("; bestanden"), line)
        self.assertTrue(lines[0].startswith("mwc.dat: Strom wie aufgezeichnet (3 Worker); "))
        for entry in findings["files"]:
            if entry["file"] != "aes128ctr.dat":
                self.assertEqual(len(entry["stream"]["workers"]), 3, entry["file"])

    def test_appended_runs_are_each_proved_at_their_offsets(self):
        old = b"what the file held before the call"
        for name in ("mt.dat", "pcg64.dat"):
            with open(os.path.join(self.directory.name, name), "wb") as stream:
                stream.write(old)
        run_tarvix(self.directory.name, "--generators", "mt,pcg64", "--append", "-n", "1",
                   "-i", "2", "-t", "1", "-t", "3")
        code, lines, findings = run_verify(self.directory.name)
        self.assertEqual(code, 0, lines)
        for entry in findings["files"]:
            self.assertEqual(entry["bytes"], len(old) + 4 * MBYTE)
            workers = entry["stream"]["workers"]
            self.assertEqual([worker["file_offset"] for worker in workers],
                             [len(old) + k * MBYTE for k in range(4)], entry["file"])
            self.assertEqual([worker["run"] for worker in workers],
                             [f"{workers[0]['run'].split('/')[0]}/threads:1"] +
                             [f"{workers[0]['run'].split('/')[0]}/threads:3"] * 3)
            self.assertTrue(entry["stream"]["matches"], entry["file"])


if __name__ == "__main__":
    unittest.main()
