"""Generators of the user's own as a user runs them, each test in a fresh temporary directory:
the example xorshift32, built from examples/ as the README says, runs in tarvix beside a run of
the table (its result line, its file, whose bytes this test makes anew from the recorded start
states, its JSON entry with the library's hash), streams through tarvix-stream and has its file
proved by tarvix-verify given the library; fixture libraries that are not generators for tarvix
each end tarvix and tarvix-stream with one German line; a library that fails or crashes during
its run leaves the runs before it whole; and a result file that names a library never makes
tarvix-verify load it, which a fixture library that leaves a mark when loaded shows.

Run with Debian's /usr/bin/python3; the environment names TARVIX, TARVIX_STREAM, TARVIX_VERIFY,
LIBRARY_xorshift32 and the fixture libraries LIBRARY_<name>.
"""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

TARVIX = os.environ["TARVIX"]
TARVIX_STREAM = os.environ["TARVIX_STREAM"]
TARVIX_VERIFY = os.environ["TARVIX_VERIFY"]
MBYTE = 1048576


def library(name):
    return os.environ["LIBRARY_" + name]


def run(directory, program, *arguments, environment=None):
    """The exit code, standard output and standard error of a program, as bytes."""
    done = subprocess.run([program, *arguments], cwd=directory, capture_output=True,
                          env=environment)
    return done.returncode, done.stdout, done.stderr


def xorshift32(state, count):
    """The next `count` values of xorshift32 (13, 17, 5) after `state`, little-endian."""
    out = bytearray()
    x = state
    for _ in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out += x.to_bytes(4, "little")
    return bytes(out)


def weyl(state, count, bits):
    """The fixture's next `count` values after `state`, each the low `bits` of its 64-bit value,
    little-endian."""
    mask = (1 << 64) - 1
    out = bytearray()
    for i in range(1, count + 1):
        z = (state + i * 0x9E3779B97F4A7C15) & mask
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        z ^= z >> 31
        out += (z & ((1 << bits) - 1)).to_bytes(bits // 8, "little")
    return bytes(out)


class Directory(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.directory)

    def path(self, name):
        return os.path.join(self.directory, name)

    def copy_library(self, name, as_name):
        """The library copied into the directory, named by a relative path as a user names it."""
        shutil.copy(library(name), self.path(as_name))
        return "./" + as_name

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()

    def entries(self, name="r.json"):
        with open(self.path(name), encoding="utf-8") as document:
            return json.load(document)["benchmarks"]


class TheExampleGenerator(Directory):
    """One call of tarvix with mt and the example, two workers; what each program makes of it."""

    def setUp(self):
        super().setUp()
        self.library = self.copy_library("xorshift32", "libxorshift32.so")
        code, out, err = run(self.directory, TARVIX, "--skip-vendor-check", "-n", "1", "-i", "1",
                             "-t", "2", "--generators", "mt", "--library", self.library,
                             "--json", "r.json", "--csv", "r.csv")
        self.assertEqual(code, 0, err)
        self.out = out.decode("utf-8")

    def test_runs_after_the_tables_run_with_its_own_line_file_and_entry(self):
        lines = self.out.splitlines()
        self.assertEqual(len(lines), 2, self.out)
        self.assertTrue(lines[0].startswith("  Mersenne-Twister "), lines)
        self.assertTrue(lines[1].startswith("  xorshift32 "), lines)
        self.assertRegex(lines[1], r" ms, +[0-9]+\.[0-9]{2} MByte/s$")
        mt, own = self.entries()
        self.assertEqual(mt["run"], "mt")
        self.assertNotIn("library", mt)
        self.assertEqual((own["name"], own["label"], own["run"], own["file"]),
                         ("xorshift32/threads:2", "xorshift32", "xorshift32", "xorshift32.dat"))
        self.assertEqual(own["library"], self.library)
        self.assertEqual(own["library_generator"], "xorshift32")
        self.assertEqual(own["library_sha256"],
                         hashlib.sha256(self.read("libxorshift32.so")).hexdigest())
        with open(self.path("r.csv"), encoding="utf-8") as csv:
            self.assertIn(",xorshift32,", csv.read())

    def test_its_file_is_each_workers_stream_from_its_recorded_state(self):
        contents = self.read("xorshift32.dat")
        self.assertEqual(len(contents), 2 * MBYTE)
        workers = self.entries()[1]["workers"]
        self.assertEqual(len(workers), 2)
        for worker in workers:
            self.assertEqual(len(worker["start_state"]), 1)
            offset = worker["file_offset"]
            made = xorshift32(int(worker["start_state"][0], 16), MBYTE // 4)
            self.assertTrue(contents[offset:offset + MBYTE] == made, offset)

    def test_tarvix_stream_repeats_a_workers_stream_from_its_state(self):
        contents = self.read("xorshift32.dat")
        worker = self.entries()[1]["workers"][1]
        state = ",".join(worker["start_state"])
        code, data, err = run(self.directory, TARVIX_STREAM, "--library", self.library,
                              "--state", state, "--bytes", str(MBYTE))
        self.assertEqual(code, 0, err)
        self.assertEqual(err.decode("utf-8"), "Startzustand: --state " + state + "\n")
        offset = worker["file_offset"]
        self.assertTrue(data == contents[offset:offset + MBYTE])

    def test_tarvix_stream_names_the_state_that_repeats_its_stream(self):
        code, first, err = run(self.directory, TARVIX_STREAM, "--library", self.library,
                               "--bytes", "4096")
        self.assertEqual(code, 0, err)
        state = err.decode("utf-8").removeprefix("Startzustand: --state ").strip()
        self.assertEqual(first, xorshift32(int(state, 16), 1024))

    def test_tarvix_verify_given_the_library_proves_its_stream(self):
        code, out, err = run(self.directory, TARVIX_VERIFY, "--library", self.library, "r.json")
        lines = out.decode("utf-8").splitlines()
        self.assertEqual(len(lines), 2, (out, err))
        self.assertTrue(lines[1].startswith("xorshift32.dat: Strom wie aufgezeichnet (2 Worker);"),
                        lines)
        # The example is weak by design: its bits are linear in its state.
        self.assertIn("lineare Komplexität", lines[1])
        self.assertTrue(lines[1].endswith("NICHT BESTANDEN"), lines[1])
        self.assertEqual(code, 1)

    def test_tarvix_verify_finds_a_changed_byte_of_its_file(self):
        with open(self.path("xorshift32.dat"), "r+b") as file:
            file.seek(MBYTE + 12345)
            byte = file.read(1)
            file.seek(MBYTE + 12345)
            file.write(bytes([byte[0] ^ 1]))
        code, out, err = run(self.directory, TARVIX_VERIFY, "--library", self.library, "r.json")
        line = out.decode("utf-8").splitlines()[1]
        self.assertTrue(line.startswith("xorshift32.dat: "), line)
        self.assertNotIn("Strom wie aufgezeichnet", line)
        self.assertIn(str(MBYTE + 12345), line)
        self.assertEqual(code, 1, err)


class EveryWidth(Directory):
    """Three libraries in one call, of 8-, 16- and 32-bit values, after a run of the table."""

    WIDTHS = [("bytes", "weyl8", 8), ("halves", "weyl16", 16), ("words", "weyl32", 32)]

    def test_each_runs_in_order_and_its_file_stream_and_proof_hold(self):
        given = [self.copy_library(name, "lib" + name + ".so") for name, _, _ in self.WIDTHS]
        arguments = ["--generators", "mwc", "-n", "1", "-i", "1", "--json", "r.json"]
        for path in given:
            arguments += ["--library", path]
        code, _, err = run(self.directory, TARVIX, *arguments)
        self.assertEqual(code, 0, err)
        entries = self.entries()
        self.assertEqual([entry["run"] for entry in entries],
                         ["mwc"] + [generator for _, generator, _ in self.WIDTHS])
        for (name, generator, bits), path, entry in zip(self.WIDTHS, given, entries[1:]):
            with self.subTest(library=name):
                contents = self.read(generator + ".dat")
                state = entry["workers"][0]["start_state"]
                self.assertEqual(contents, weyl(int(state[0], 16), MBYTE * 8 // bits, bits))
                code, data, err = run(self.directory, TARVIX_STREAM, "--library", path,
                                      "--state", state[0], "--bytes", str(MBYTE))
                self.assertEqual(code, 0, err)
                self.assertTrue(data == contents)
        verify = ["--library", given[0], "--library", given[1], "--library", given[2], "r.json"]
        code, out, err = run(self.directory, TARVIX_VERIFY, *verify)
        lines = out.decode("utf-8").splitlines()
        self.assertEqual([line.split(":")[0] for line in lines],
                         ["mwc.dat", "weyl8.dat", "weyl16.dat", "weyl32.dat"])
        for line in lines:
            self.assertIn(": Strom wie aufgezeichnet (1 Worker);", line)
        self.assertEqual(code, 0, (out, err))


class LibrariesThatAreNone(Directory):
    """Each file below ends tarvix and tarvix-stream before anything else with one German line."""

    CASES = [
        ("wrong_version", "sie ist für die Schnittstelle 2 geschrieben, dieses tarvix kennt die "
                          "Schnittstelle 1"),
        ("no_entry", "ihr fehlt die Funktion tarvix_generator_entry"),
        ("bad_width", "ihre Werte haben 24 Bit, tarvix hält Werte von 8, 16, 32 oder 64 Bit"),
        ("failing_fill", "fill meldet einen Fehler"),
        ("overlong_fill", "fill schreibt über die verlangten Werte hinaus"),
        ("name_of_a_run", 'ihr Generator heißt "MT" wie der Lauf mt von tarvix'),
        ("state_not_taken", "nach set_state setzt ihr Generator den Strom nicht dort fort, wo "
                            "get_state ihn aufzeichnete"),
    ]

    def test_each_gives_its_reason_in_one_line_and_exit_1(self):
        for name, reason in self.CASES:
            path = library(name)
            expected = ("FEHLER: Die Bibliothek " + path + " ist kein Generator für tarvix: " +
                        reason + ".\n")
            for program, arguments in [
                    (TARVIX, ["--skip-vendor-check", "-n", "1", "-i", "1", "--json", "r.json"]),
                    (TARVIX_STREAM, ["--bytes", "16"])]:
                with self.subTest(library=name, program=os.path.basename(program)):
                    code, out, err = run(self.directory, program, *arguments, "--library", path)
                    self.assertEqual(code, 1)
                    self.assertEqual(out, b"")
                    self.assertEqual(err.decode("utf-8"), expected)
                    self.assertEqual(os.listdir(self.directory), [])

    def test_a_file_that_is_no_library_is_not_loaded(self):
        with open(self.path("text.so"), "w", encoding="utf-8") as file:
            file.write("no library\n")
        code, out, err = run(self.directory, TARVIX, "-n", "1", "--library", "./text.so")
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        line = err.decode("utf-8")
        self.assertTrue(line.startswith("FEHLER: Die Bibliothek ./text.so lässt sich nicht laden: "),
                        line)
        self.assertEqual(line.count("\n"), 1, line)


class CommandLines(Directory):
    """Command lines that ask for a library where it has no place: exit 2 with the parser's line,
    and nothing loaded."""

    CASES = [
        (TARVIX_STREAM, ["--library", "LIBRARY", "mt"], "too many arguments: 'mt'"),
        (TARVIX_STREAM, ["--library="], "option '--library' requires a file name"),
        (TARVIX_VERIFY, ["--library", "LIBRARY", "--stream", "mt", "--state", "1", "f.bin"],
         "option '--library' does not belong to '--stream'"),
        (TARVIX_VERIFY, ["--library=", "r.json"], "option '--library' requires a file name"),
    ]

    def test_each_is_refused_before_any_library_is_loaded(self):
        mark = self.path("loaded")
        environment = dict(os.environ, TARVIX_FIXTURE_MARK=mark)
        for program, arguments, line in self.CASES:
            words = [library("marked") if word == "LIBRARY" else word for word in arguments]
            with self.subTest(program=os.path.basename(program), arguments=arguments):
                code, out, err = run(self.directory, program, *words, environment=environment)
                self.assertEqual(code, 2)
                self.assertEqual(out, b"")
                self.assertTrue(err.decode("utf-8").startswith(
                    os.path.basename(program) + ": " + line + "\n"), err)
                self.assertFalse(os.path.exists(mark))


class LibrariesThatBreakDuringTheirRun(Directory):
    """The library passes its trial, then fails or crashes in the run that follows mt's."""

    def call(self, name):
        return run(self.directory, TARVIX, "--skip-vendor-check", "-n", "1", "-i", "1",
                   "--generators", "mt", "--library", library(name), "--json", "r.json")

    def assert_the_run_before_is_whole(self):
        self.assertEqual(len(self.read("mt.dat")), MBYTE)
        self.assertEqual([entry["run"] for entry in self.entries()], ["mt"])
        self.assertFalse(os.path.exists(self.path("weyl.dat")))
        code, out, err = run(self.directory, TARVIX_VERIFY, "r.json")
        self.assertEqual(code, 0, (out, err))

    def test_a_fill_that_fails_ends_the_call_without_the_runs_result(self):
        code, out, err = self.call("late_failing_fill")
        self.assertEqual(code, 1)
        self.assertEqual(err.decode("utf-8"),
                         "FEHLER: Der Generator weyl der Bibliothek " +
                         library("late_failing_fill") + " liefert keine Zufallswerte.\n")
        self.assertEqual(len(out.decode("utf-8").splitlines()), 2)
        self.assert_the_run_before_is_whole()

    def test_a_crash_ends_the_call_by_its_signal(self):
        code, _, _ = self.call("crashing_fill")
        self.assertEqual(code, -signal.SIGSEGV)
        self.assert_the_run_before_is_whole()


class ResultFilesNeverLoadALibrary(Directory):
    """A call of tarvix with the fixture that leaves a mark when loaded; then tarvix-verify."""

    def setUp(self):
        super().setUp()
        self.library = self.copy_library("marked", "libweyl.so")
        self.mark = self.path("loaded")
        self.environment = dict(os.environ, TARVIX_FIXTURE_MARK=self.mark)
        code, _, err = run(self.directory, TARVIX, "--skip-vendor-check", "-n", "1", "-i", "1",
                           "--generators", "mt", "--library", self.library, "--json", "r.json",
                           environment=self.environment)
        self.assertEqual(code, 0, err)
        # The mark shows a load: tarvix loaded it.
        self.assertTrue(os.path.exists(self.mark))
        os.remove(self.mark)

    def verify(self, *arguments):
        code, out, err = run(self.directory, TARVIX_VERIFY, *arguments, "r.json",
                             environment=self.environment)
        return code, out.decode("utf-8"), err.decode("utf-8")

    def test_without_library_the_run_is_refused_and_nothing_loaded(self):
        code, out, err = self.verify()
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertTrue(err.startswith('FEHLER: r.json: "benchmarks[1].library" nennt den '
                                       "Generator weyl der Bibliothek ./libweyl.so (SHA-256 "), err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertFalse(os.path.exists(self.mark))

    def test_a_changed_library_file_is_not_loaded(self):
        with open(self.path("libweyl.so"), "ab") as file:
            file.write(b"\0")
        changed = hashlib.sha256(self.read("libweyl.so")).hexdigest()
        code, out, err = self.verify("--library", self.library)
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertEqual(err, "FEHLER: Die Bibliothek ./libweyl.so wird nicht geladen: r.json "
                              "nennt keine Bibliothek mit ihrem SHA-256 " + changed + ".\n")
        self.assertFalse(os.path.exists(self.mark))

    def test_another_library_is_not_loaded(self):
        other = self.copy_library("xorshift32", "libxorshift32.so")
        code, _, err = self.verify("--library", other)
        self.assertEqual(code, 1)
        self.assertIn("wird nicht geladen", err)

    def test_the_recorded_library_is_loaded_and_its_file_passes(self):
        code, out, err = self.verify("--library", self.library)
        self.assertEqual(code, 0, (out, err))
        self.assertTrue(os.path.exists(self.mark))
        lines = out.splitlines()
        self.assertTrue(lines[1].startswith("weyl.dat: Strom wie aufgezeichnet (1 Worker);"), lines)
        self.assertTrue(lines[1].endswith("; bestanden"), lines)


if __name__ == "__main__":
    unittest.main()
