"""The plan that --progress begins with, against the --json file and the files of the same real
call: the runs and thread counts it announces are those that took place, the MByte it announces
are those the files received and hold, and the words and values it names are those of the
command line.

Run with Debian's /usr/bin/python3; the environment names TARVIX (the built program).
"""

import json
import os
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
MBYTE = 1048576
# "-i 0" stands for the default 12 passes, "4" and "8" are no options: the README's trap of
# "-t 1 2 4 8", which runs one thread count.
ARGUMENTS = ["--generators", "mwc,mt,dummy", "-n", "1", "-i", "0", "-t", "1", "4", "8",
             "-t", "2", "--progress", "--json", "r.json"]


def plan_lines(standard_error):
    return [line for line in standard_error.splitlines() if line.startswith("Plan: ")]


class PlanAgainstTheCall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        run = subprocess.run([TARVIX, *ARGUMENTS], cwd=cls.directory.name, capture_output=True,
                             text=True)
        assert run.returncode == 0, run.stderr
        cls.standard_error = run.stderr
        cls.plan = plan_lines(run.stderr)
        with open(os.path.join(cls.directory.name, "r.json"), encoding="utf-8") as stream:
            cls.document = json.load(stream)

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_the_plan_comes_before_every_other_line(self):
        self.assertTrue(self.standard_error.startswith("Plan: "), self.standard_error)
        self.assertEqual(self.standard_error.splitlines()[:len(self.plan)], self.plan)

    def test_the_runs_and_thread_counts_are_those_that_took_place(self):
        settings = self.document["context"]["settings"]
        entries = self.document["benchmarks"]
        generators = list(dict.fromkeys(entry["run"] for entry in entries))
        counts = settings["thread_counts"]
        self.assertEqual(counts, [1, 2])
        self.assertEqual(len(entries), len(generators) * len(counts))
        self.assertEqual(
            self.plan[0],
            f"Plan: {len(generators)} Läufe × {len(counts)} Thread-Zahlen "
            f"({', '.join(map(str, counts))}) = {len(entries)} Läufe, je Thread "
            f"{settings['iterations']} Durchgänge über {settings['buffer_mbyte']} MByte")

    def test_the_megabytes_are_those_the_files_received_and_hold(self):
        entries = [entry for entry in self.document["benchmarks"] if entry["file"]]
        files = list(dict.fromkeys(entry["file"] for entry in entries))
        mbyte = self.document["context"]["settings"]["buffer_mbyte"]
        written = sum(entry["threads"] * mbyte for entry in entries)
        held = sum(os.path.getsize(os.path.join(self.directory.name, name))
                   for name in files) // MBYTE
        self.assertEqual(
            self.plan[1],
            f"Plan: {written} MByte in {len(files)} Dateien auf dem Dateisystem von "
            f"{files[0]}, davon bleiben {held} MByte")

    def test_the_duration_comes_from_the_samples_and_leaves_the_writing_open(self):
        self.assertRegex(self.plan[2], r"^Plan: Dauer etwa (\d+:)?\d+:\d\d nach einer Probe je "
                                       r"Generator, dazu das Schreiben der Dateien")

    def test_the_words_not_read_and_the_default_are_named(self):
        arguments = self.document["context"]["settings"]["arguments"]
        self.assertEqual(arguments, ARGUMENTS)
        self.assertEqual(self.plan[3:], [
            'Plan: ungelesen, da keine Optionen: "4" und "8"',
            f"Plan: -i 0 ergibt den Standardwert "
            f"{self.document['context']['settings']['iterations']}",
        ])


class NoPlanWithoutTheOption(unittest.TestCase):
    def test_without_progress_standard_error_stays_empty(self):
        with tempfile.TemporaryDirectory() as directory:
            run = subprocess.run([TARVIX, "--generators", "mt", "-n", "1", "-i", "1", "-t", "1",
                                  "4"], cwd=directory, capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertNotIn("Plan", run.stdout)


if __name__ == "__main__":
    unittest.main()
