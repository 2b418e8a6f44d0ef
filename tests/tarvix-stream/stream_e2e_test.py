"""tarvix-stream as a user runs it, each test in a fresh temporary directory: its stream from a
worker's recorded start state is that worker's buffer in the run's file, for every run that
records its state; a count is met to the byte; a reader that closes early ends it with exit 0;
no text reaches standard output; tarvix-verify proves a stream's file and finds a changed byte;
and dieharder reads the stream from its standard input to the end of a test.

Run with Debian's /usr/bin/python3; the environment names TARVIX, TARVIX_STREAM, TARVIX_VERIFY
and DIEHARDER (empty where dieharder is missing).
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
TARVIX_STREAM = os.environ["TARVIX_STREAM"]
TARVIX_VERIFY = os.environ["TARVIX_VERIFY"]
DIEHARDER = os.environ.get("DIEHARDER", "")
MBYTE = 1048576
# The tests' own list of the runs that record their start state, apart from the catalogue.
RECORDED = {"mwc", "mcg", "mt", "xoshiro256", "pcg64"}
STATE_LINE = "Startzustand: --state "


def stream(directory, *arguments):
    """tarvix-stream's exit code, its bytes and its standard error."""
    run = subprocess.run([TARVIX_STREAM, *arguments], cwd=directory, capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode("utf-8")


def state_of(error):
    """The words of the state line, which must be all that standard error holds."""
    assert error.startswith(STATE_LINE) and error.endswith("\n"), error
    assert error.count("\n") == 1, error
    return error[len(STATE_LINE):-1]


class StreamsOfRecordedStates(unittest.TestCase):
    """One call of tarvix with every run and two workers, shared by the tests of this class."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        run = subprocess.run([TARVIX, "--more-generators", "-n", "1", "-i", "1", "-t", "2",
                              "--json", "r.json"], cwd=cls.directory.name, capture_output=True)
        assert run.returncode == 0, run.stderr
        with open(os.path.join(cls.directory.name, "r.json"), encoding="utf-8") as document:
            cls.entries = json.load(document)["benchmarks"]

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_the_stream_of_each_workers_start_state_is_its_buffer_in_the_runs_file(self):
        streamed = set()
        for entry in self.entries:
            if "workers" not in entry:
                continue
            with open(os.path.join(self.directory.name, entry["file"]), "rb") as file:
                contents = file.read()
            for worker in entry["workers"]:
                with self.subTest(run=entry["run"], offset=worker["file_offset"]):
                    state = ",".join(worker["start_state"])
                    # Into a file, as a user keeps a stream for a battery that reads files.
                    path = os.path.join(self.directory.name, "stream.bin")
                    with open(path, "wb") as output:
                        run = subprocess.run([TARVIX_STREAM, entry["run"], "--state", state,
                                              "--bytes", str(MBYTE)], cwd=self.directory.name,
                                             stdout=output, stderr=subprocess.PIPE)
                    error = run.stderr.decode("utf-8")
                    self.assertEqual(run.returncode, 0, error)
                    self.assertEqual(error, STATE_LINE + state + "\n")
                    with open(path, "rb") as output:
                        data = output.read()
                    offset = worker["file_offset"]
                    self.assertTrue(data == contents[offset:offset + MBYTE])
            streamed.add(entry["run"])
        self.assertEqual(streamed, RECORDED)


class Stream(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory)

    def test_a_count_is_met_to_the_byte_and_each_stream_begins_the_longer_ones(self):
        code, longest, error = stream(self.directory, "pcg64", "--bytes", str(MBYTE + 1))
        self.assertEqual(code, 0, error)
        self.assertEqual(len(longest), MBYTE + 1)
        state = state_of(error)
        for count in (0, 1, 7, 8, 9, MBYTE):
            with self.subTest(count=count):
                code, data, again = stream(self.directory, "PCG64", "--state=" + state,
                                           "--bytes", str(count))
                self.assertEqual(code, 0, again)
                self.assertEqual(again, error)
                self.assertTrue(data == longest[:count])

    def test_a_reader_that_closes_early_ends_the_stream_with_exit_0_and_no_word(self):
        for run in ("mt", "dummy"):
            with self.subTest(run=run):
                child = subprocess.Popen([TARVIX_STREAM, run], cwd=self.directory,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(len(child.stdout.read(1000)), 1000)
                child.stdout.close()
                error = child.stderr.read().decode("utf-8")
                child.stderr.close()
                self.assertEqual(child.wait(timeout=60), 0)
                if run == "mt":
                    state_of(error)
                else:
                    self.assertEqual(error, "Hinweis: Dummy Byte liefert nur Nullbytes; jeder "
                                            "Strom ist derselbe.\n")

    def test_no_text_reaches_standard_output(self):
        for arguments in (["--help"], ["--version"], ["mt", "--bytes"], ["nothing"],
                          ["mt", "--state", "0"], ["tarvix32", "--state", "1"]):
            with self.subTest(arguments=arguments):
                code, data, error = stream(self.directory, *arguments)
                self.assertEqual(data, b"")
                self.assertNotEqual(error, "")
                self.assertEqual(code, 0 if arguments[0].startswith("--") else
                                 2 if arguments == ["mt", "--bytes"] else 1, error)

    def test_a_closed_or_full_standard_output_fails_with_its_line(self):
        for redirect, reason in (("exec >&-;", "Bad file descriptor"),
                                 ("exec >/dev/full;", "No space left on device")):
            with self.subTest(redirect=redirect):
                run = subprocess.run(["/bin/sh", "-c", redirect + ' exec "$0" mt', TARVIX_STREAM],
                                     cwd=self.directory, capture_output=True)
                self.assertEqual(run.returncode, 1)
                lines = run.stderr.decode("utf-8").splitlines()
                self.assertTrue(lines[0].startswith(STATE_LINE), lines)
                self.assertEqual(lines[1:], ["FEHLER: Schreiben in die Standardausgabe "
                                             "fehlgeschlagen: " + reason + "."])

    def test_tarvix_verify_proves_a_stream_and_finds_a_changed_byte_or_a_wrong_length(self):
        bytes_ = 3 * MBYTE + 5
        code, data, error = stream(self.directory, "mwc", "--bytes", str(bytes_))
        self.assertEqual(code, 0, error)
        state = state_of(error)
        path = os.path.join(self.directory, "mwc.bin")
        with open(path, "wb") as file:
            file.write(data)

        def verify(*arguments):
            run = subprocess.run([TARVIX_VERIFY, "--json", "v.json", "--stream", "mwc", "--state",
                                  state, *arguments, "mwc.bin"], cwd=self.directory,
                                 capture_output=True, encoding="utf-8")
            self.assertEqual(run.stderr, "")
            with open(os.path.join(self.directory, "v.json"), encoding="utf-8") as findings:
                return run.returncode, run.stdout, json.load(findings)["files"][0]

        code, line, findings = verify("--bytes", str(bytes_))
        self.assertEqual(code, 0, line)
        self.assertTrue(line.startswith("mwc.bin: Strom von Marsaglia wie aus dem Startzustand; "
                                        "FIPS 140-2: "), line)
        self.assertTrue(line.endswith("; bestanden\n"), line)
        self.assertEqual(findings["stream"]["workers"][0]["bytes"], bytes_)

        code, line, findings = verify("--bytes", str(bytes_ + 1))
        self.assertEqual(code, 1)
        self.assertIn("Strom weicht ab Byte %d ab (Dateiende); kürzer als der Strom (%d von %d "
                      "Bytes)" % (bytes_, bytes_, bytes_ + 1), line)
        code, line, findings = verify("--bytes", str(bytes_ - 2))
        self.assertEqual(code, 1)
        self.assertIn("wie aus dem Startzustand; länger als der Strom (ab Byte %d)" % (bytes_ - 2),
                      line)

        changed = bytearray(data)
        changed[2 * MBYTE + 3] ^= 0x40
        with open(path, "wb") as file:
            file.write(changed)
        code, line, findings = verify()
        self.assertEqual(code, 1)
        self.assertIn("mwc.bin: Strom weicht ab Byte %d ab; " % (2 * MBYTE + 3), line)
        self.assertEqual(findings["stream"]["workers"][0]["first_difference"], 2 * MBYTE + 3)
        self.assertFalse(findings["passed"])

    def test_tarvix_verify_refuses_a_state_that_is_none_and_a_run_without_one(self):
        with open(os.path.join(self.directory, "s.bin"), "wb") as file:
            file.write(bytes(4096))
        for run, state, line in (
                ("mt", "1,2,3", "FEHLER: --state ist kein Zustand von Mersenne-Twister (625 "
                                "hexadezimale Wörter, durch Kommas getrennt).\n"),
                ("chacha20", "1", "FEHLER: ChaCha20 zeichnet keinen Zustand auf; --stream prüft "
                                  "nur die Ströme von mwc, mcg, mt, xoshiro256, pcg64.\n")):
            with self.subTest(run=run):
                verify = subprocess.run([TARVIX_VERIFY, "--stream", run, "--state", state,
                                         "s.bin"], cwd=self.directory, capture_output=True,
                                        encoding="utf-8")
                self.assertEqual((verify.returncode, verify.stdout, verify.stderr), (1, "", line))


@unittest.skipUnless(DIEHARDER, "dieharder is missing: install Debian's dieharder to run this test")
class Dieharder(unittest.TestCase):
    def test_dieharder_reads_the_stream_to_the_end_of_its_test_without_a_rewind(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        source = subprocess.Popen([TARVIX_STREAM, "mt"], cwd=directory, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        battery = subprocess.run([DIEHARDER, "-g", "200", "-d", "0"], cwd=directory,
                                 stdin=source.stdout, capture_output=True, encoding="utf-8",
                                 timeout=600)
        source.stdout.close()
        error = source.stderr.read().decode("utf-8")
        source.stderr.close()
        self.assertEqual(source.wait(timeout=60), 0, error)
        state_of(error)
        self.assertEqual(battery.returncode, 0, battery.stderr)
        self.assertRegex(battery.stdout, r"diehard_birthdays\|\s+0\|.*\|\s*(PASSED|WEAK|FAILED)")
        # What dieharder says when its input ends before a test does: a file rewound, or the
        # end of standard input (stdin_input_raw).
        said = battery.stdout + battery.stderr
        for warning in ("rewind", "rewound", "Error: EOF", "stdin_input_raw(): Error"):
            self.assertNotIn(warning.lower(), said.lower())


if __name__ == "__main__":
    unittest.main()
