"""The table of --details against the --json file of the same call, and the processors that the
files record, from a call confined to two processors.

Run with Debian's /usr/bin/python3; the environment names TARVIX (the built program).
"""

import json
import os
import re
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
MBYTE = 1
PASSES = 3
THREADS = (1, 3)
RUNS = "mt,pcg64"


def allowed_processors():
    return sorted(os.sched_getaffinity(0))


class DetailsAgainstJson(unittest.TestCase):
    """One call on two of the processors this test may use, with more threads than those."""

    @classmethod
    def setUpClass(cls):
        allowed = allowed_processors()
        if len(allowed) < 2:
            raise unittest.SkipTest("needs two processors")
        # The last and the first, so that the n-th allowed processor differs from processor n.
        cls.processors = [allowed[0], allowed[-1]]
        cls.directory = tempfile.TemporaryDirectory()
        arguments = ["-n", str(MBYTE), "-i", str(PASSES), "--no-write", "--generators", RUNS,
                     "--details", "--json", "a.json"]
        for threads in THREADS:
            arguments += ["-t", str(threads)]
        run = subprocess.run([TARVIX, *arguments], cwd=cls.directory.name, capture_output=True,
                             preexec_fn=lambda: os.sched_setaffinity(0, cls.processors))
        assert run.returncode == 0, run.stderr
        cls.output = run.stdout.decode("utf-8")
        with open(os.path.join(cls.directory.name, "a.json"), encoding="utf-8") as stream:
            cls.document = json.load(stream)

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def table(self):
        """The table's lines, the note on its marks and the lines of the warnings after it."""
        lines = self.output.split("\n")
        rows = len(self.document["benchmarks"])
        first = lines.index("") + 1  # the empty line after the last result line
        self.assertEqual(first, rows + 1, self.output)
        end = first + 3 + rows
        return lines[first:end], lines[end], lines[end + 1:]

    def shares_processors(self, entry):
        return entry["threads"] > entry["num_cpus_allowed"]

    def test_the_table_has_one_row_per_run_in_columns_that_fit(self):
        table, _, _ = self.table()
        rule, header, rule_again = table[:3]
        self.assertEqual(rule, rule_again)
        self.assertEqual(set(rule), {"-"})
        self.assertEqual(re.split(r" {2,}", header), [
            "Threads", "Lauf", "bester µs", "Median µs", "längster µs", "MByte/s bester",
            "MByte/s Ergebnis"])
        for line in table[1:]:
            self.assertEqual(len(line), len(rule), line)
        # Right-aligned figures end where their headers end, the best pass's rate one column
        # before, where a mark may follow it; the label begins where its header does.
        label_at = header.index("Lauf")
        ends = [m.end() for m in re.finditer(r"\S+(?: \S+)?(?=  |$)", header)]
        ends[5] -= 1
        for line in table[3:]:
            self.assertNotEqual(line[label_at], " ", line)
            self.assertEqual(line[label_at - 1], " ", line)
            for end in ends[:1] + ends[2:]:
                self.assertNotEqual(line[end - 1], " ", (line, end))
                if end < len(line):
                    self.assertIn(line[end], " *", (line, end))

    def test_every_row_shows_the_figures_of_its_json_entry(self):
        table, _, _ = self.table()
        for line, entry in zip(table[3:], self.document["benchmarks"]):
            threads, label, shortest, median, longest, best_rate, rate = line.split()
            # Marked where the run's threads shared its processors, and only there.
            self.assertEqual(best_rate.endswith("*"), self.shares_processors(entry), line)
            best_rate = best_rate.removesuffix("*")
            self.assertEqual(int(threads), entry["threads"])
            self.assertEqual(label, entry["label"])
            self.assertEqual(shortest, f"{entry['pass_us_min']:.1f}")
            self.assertEqual(median, f"{entry['pass_us_median']:.1f}")
            self.assertEqual(longest, f"{entry['pass_us_max']:.1f}")
            self.assertEqual(rate, f"{entry['bytes_per_second'] / 1048576:.2f}")
            expected = MBYTE / (entry["pass_us_min"] * 1e-6) * entry["threads"]
            self.assertEqual(best_rate, f"{expected:.2f}")

    def test_the_mark_is_explained_below_the_table(self):
        _, note, _ = self.table()
        self.assertTrue(any(map(self.shares_processors, self.document["benchmarks"])))
        self.assertEqual(note, "* mehr Threads als erlaubte Prozessoren: ihre besten Durchgänge "
                               "liefen nicht gleichzeitig, diese Rate lieferte kein Speicher.")

    def test_the_warnings_follow_one_line_per_kind_naming_the_runs_of_the_json(self):
        _, _, after = self.table()
        warnings = self.document["context"]["warnings"]
        self.assertEqual(after[0], "")
        lines = after[1:]
        self.assertEqual(lines[-1], "")  # the output ends with a line end
        kinds = list(dict.fromkeys(warning["kind"] for warning in warnings))
        self.assertEqual(len(lines) - 1, len(kinds))
        for line, kind in zip(lines, kinds):
            self.assertTrue(line.startswith("Warnung: "), line)
            self.assertIn(". Abhilfe: ", line)
            runs = [w["benchmark"] for w in warnings if w["kind"] == kind and "benchmark" in w]
            if runs:
                listed = re.search(r"bei (\d+) Läufen?: (.*)\. Abhilfe: ", line)
                self.assertIsNotNone(listed, line)
                self.assertEqual(int(listed.group(1)), len(runs), line)
                named = re.findall(r"(?:^|, )(\S+/threads:\d+) \(", listed.group(2))
                self.assertEqual(named, runs, line)

    def test_the_files_name_the_processors_the_workers_were_pinned_to(self):
        context = self.document["context"]
        self.assertEqual(context["num_cpus_allowed"], 2)
        self.assertEqual(context["num_cpus"], os.cpu_count())
        for entry in self.document["benchmarks"]:
            self.assertEqual(entry["num_cpus_allowed"], 2)
            self.assertEqual(entry["pinned_cpus"],
                             [self.processors[i % 2] for i in range(entry["threads"])])

    def test_threads_beyond_the_allowed_processors_are_warned_about(self):
        sharing = [w["benchmark"] for w in self.document["context"]["warnings"]
                   if w["kind"] == "threads_beyond_cpus"]
        self.assertEqual(sharing, ["Mersenne-Twister/threads:3", "PCG64/threads:3"])
        _, _, after = self.table()
        self.assertIn("Warnung: Mehr Threads als erlaubte Prozessoren, die Threads teilen sich "
                      "Prozessoren und wechseln einander ab, bei 2 Läufen: "
                      "Mersenne-Twister/threads:3 (3 auf 2), PCG64/threads:3 (3 auf 2). Abhilfe: "
                      "höchstens 2 Threads (-t), oder dem Aufruf mehr Prozessoren erlauben "
                      "(taskset).", after)


class UnpinnedWorkers(unittest.TestCase):
    def test_the_files_say_that_the_workers_were_not_pinned(self):
        with tempfile.TemporaryDirectory() as directory:
            run = subprocess.run([TARVIX, "-n", "1", "-i", "1", "-t", "2", "--generators", "mt",
                                  "--no-bind-to-core", "--json", "a.json", "--csv", "a.csv"],
                                 cwd=directory, capture_output=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(os.path.join(directory, "a.json"), encoding="utf-8") as stream:
                entry = json.load(stream)["benchmarks"][0]
            with open(os.path.join(directory, "a.csv"), encoding="utf-8") as stream:
                rows = [line for line in stream.read().splitlines() if not line.startswith("#")]
        self.assertEqual(entry["pinned_cpus"], [])
        self.assertEqual(rows[0].split(",")[-2:], ["num_cpus_allowed", "pinned_cpus"])
        self.assertEqual(rows[1].split(",")[-2:], [str(len(allowed_processors())), "none"])


if __name__ == "__main__":
    unittest.main()
