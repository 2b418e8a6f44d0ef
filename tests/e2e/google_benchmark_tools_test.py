"""Google Benchmark's own tools read tarvix's --json files as they read theirs.

Run with Debian's /usr/bin/python3 (libbenchmark-tools needs its python3-scipy); the environment
names TARVIX (the built program) and COMPARE (compare.py).
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
COMPARE = os.environ.get("COMPARE", "/usr/share/benchmark/compare.py")
SWEEP = ["-n", "16", "-i", "3", "-t", "1", "-t", "2", "--no-write"]


class TwoRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        cls.documents = []
        for name in ("a.json", "b.json"):
            run = subprocess.run([TARVIX, *SWEEP, "--json", name, "--csv", name + ".csv"],
                                 cwd=cls.directory.name, capture_output=True)
            assert run.returncode == 0, run.stderr
            with open(os.path.join(cls.directory.name, name), encoding="utf-8") as stream:
                cls.documents.append(json.load(stream))

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def names(self):
        return [b["name"] for b in self.documents[0]["benchmarks"]]

    def test_compare_prints_one_row_per_run_and_thread_count(self):
        result = subprocess.run([sys.executable, COMPARE, "--no-color", "benchmarks", "a.json",
                                 "b.json"], cwd=self.directory.name, capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        rows = [line for line in result.stdout.splitlines()
                if re.match(r"^\S.*\s[+-]\d+\.\d{4}\s", line)]
        row_names = [re.split(r"\s{2,}", row)[0].strip() for row in rows]
        self.assertEqual(sorted(row_names), sorted(self.names() + ["OVERALL_GEOMEAN"]))

    def test_context_and_entries_have_google_benchmarks_fields_and_types(self):
        document = self.documents[0]
        context = document["context"]
        for key, kind in (("date", str), ("host_name", str), ("executable", str),
                          ("num_cpus", int), ("mhz_per_cpu", int),
                          ("cpu_scaling_enabled", bool), ("caches", list), ("load_avg", list),
                          ("library_build_type", str), ("vendor", str), ("model_name", str),
                          ("hypervisor_present", bool), ("frequency_governor", str),
                          ("tarvix_version", str), ("settings", dict), ("warnings", list)):
            self.assertIsInstance(context[key], kind, key)
        self.assertRegex(context["date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00$")
        self.assertEqual(context["settings"]["thread_counts"], [1, 2])
        self.assertEqual(context["settings"]["arguments"][:len(SWEEP)], SWEEP)

        with open(os.path.join(self.directory.name, "a.json.csv"), encoding="utf-8") as stream:
            rows = [line for line in stream.read().splitlines()
                    if line and not line.startswith("#")][1:]
        entries = document["benchmarks"]
        self.assertEqual(len(entries), len(rows))
        self.assertIn(len(entries), (8, 14))
        for entry, row in zip(entries, rows):
            threads, label, best_ms, wall_ms, rate = row.split(",")[:5]
            self.assertEqual(entry["name"], f"{label}/threads:{threads}")
            self.assertEqual(entry["run_name"], entry["name"])
            self.assertEqual(entry["run_type"], "iteration")
            self.assertEqual(entry["threads"], int(threads))
            self.assertEqual(entry["iterations"], 3)
            self.assertEqual(entry["time_unit"], "ms")
            self.assertEqual(entry["wall_ms"], int(wall_ms))
            self.assertEqual(entry["best_ms"], int(best_ms))
            # The wall time per pass from the counter: whole milliseconds truncate it.
            self.assertGreaterEqual(entry["real_time"] * 3, int(wall_ms))
            self.assertLess(entry["real_time"] * 3, int(wall_ms) + 1)
            # The printed rate, in bytes per second.
            self.assertEqual(f"{entry['bytes_per_second'] / 1048576:.2f}", rate)
            self.assertLessEqual(entry["pass_us_min"], entry["pass_us_median"])
            self.assertLessEqual(entry["pass_us_median"], entry["pass_us_max"])


if __name__ == "__main__":
    unittest.main()
