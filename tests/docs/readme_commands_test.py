"""The README's commands, run as a reader would run them, in a temporary directory, on the build
trees that the suite has: the install from build/default into a prefix of the test's own, then
every usage command with the installed programs, at small sizes. Every command of the README is
known to this test, by its text: run, or covered by the test named beside it; a command that the
README gains or changes fails here until it is known, so that README and programs stay in step.

The install from build/run, which the suite does not build, is proved on build/default: the run
preset builds the one target that builds everything the install rules take from a build tree,
and every such file that the build makes is made by that target.

Run with Debian's /usr/bin/python3; the environment names SOURCE_DIR, BUILD_DIR (build/default),
CMAKE, NINJA and COMPARE (Google Benchmark's compare.py).
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import threading
import unittest
from dataclasses import dataclass

SOURCE_DIR = os.environ["SOURCE_DIR"]
BUILD_DIR = os.environ["BUILD_DIR"]
CMAKE = os.environ["CMAKE"]
NINJA = os.environ["NINJA"]
COMPARE = os.environ["COMPARE"]
README = os.path.join(SOURCE_DIR, "README.md")
INSTALLATION_TARGET = "tarvix_installation"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def readme_commands():
    """Every command of the README's code blocks (indented by four spaces), lines ending in a
    backslash joined, "$ " prompts taken off; the lines that show output are left out."""
    with open(README, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    commands = []
    for index, line in enumerate(lines):
        if not line.startswith("    ") or (index > 0 and lines[index - 1].startswith("    ")
                                            and lines[index - 1].endswith("\\")):
            continue
        text = line[4:]
        follow = index
        while text.endswith("\\"):
            follow += 1
            text = text[:-1].rstrip() + " " + lines[follow].strip()
        block_start = index == 0 or not lines[index - 1].startswith("    ")
        if text.startswith("$ "):
            commands.append(text[2:])
        elif is_command(text) and (block_start or is_command(lines[index - 1][4:])):
            commands.append(text.split("  #")[0].rstrip())
    return commands


COMMAND_WORDS = ("cmake", "cd", "tarvix", "tarvix-verify", "tarvix-stream", "tarvix-plot",
                 "/usr/bin/python3", "/path/to/", "build/", "wine")


def is_command(text):
    first = text.split(" ", 1)[0]
    return any(first == word or (word.endswith("/") and first.startswith(word))
               for word in COMMAND_WORDS)


def small(words):
    """A call of tarvix at the test's sizes: 1 MByte, 1 pass, at most its first two thread
    counts; the rest as the README has it."""
    result, counts, index = [], 0, 0
    while index < len(words):
        word = words[index]
        if word in ("-n", "-i"):
            index += 2
            continue
        if word == "-t":
            counts += 1
            if counts <= 2:
                result += words[index:index + 2]
            index += 2
            continue
        result.append(word)
        index += 1
    return result[:1] + ["-n", "1", "-i", "1"] + result[1:]


def run(words, directory, environment, status=0):
    result = subprocess.run(words, cwd=directory, capture_output=True, text=True,
                            env=environment)
    if result.returncode != status:
        raise AssertionError(f"{shlex.join(words)} in {directory}: exit code {result.returncode}, "
                             f"not {status}\n{result.stdout}\n{result.stderr}")
    return result


@dataclass
class Covered:
    """A command that this test does not run: the reason, a test or step that does."""
    by: str


@dataclass
class Preset:
    """A preset command: the presets it names exist, of the kind it names them by."""
    kinds: tuple


@dataclass
class Run:
    """A command that this test runs: the method of ReadmeCommands that runs it."""
    step: str


# Every command of the README, by its text.
COMMANDS = {
    "cmake --workflow --preset run": Run("test_run_tree_installs_like_any_other"),
    "cmake --workflow --preset default": Covered("the suite itself, this test among it"),
    "cmake --workflow --preset asan": Preset(("workflow",)),
    "cmake --workflow --preset tsan": Preset(("workflow",)),
    "cmake --workflow --preset fuzz": Preset(("workflow",)),
    "cmake --preset release && cmake --build --preset release": Preset(("configure", "build")),
    "cmake --install build/release --prefix /usr/local": Run("test_install"),
    "cd build/release && cpack -G DEB": Covered("deb_package_test"),
    "cd build/default && cpack -G ZIP": Covered("windows_zip_test"),
    'cd "$(mktemp -d)"': Covered("every usage call below runs in a fresh directory of its own"),
    "/path/to/build/release/src/tarvix/tarvix -n 64 -i 4 -t 1 -t 4": Run("first_call"),
    "tarvix --skip-vendor-check --generators tarvix64,chacha20,aes128ctr,getrandom -t 1 -t 4 "
    "-t 8 --progress --details --json a.json": Run("chosen_runs"),
    "tarvix --more-generators -n 64 -i 4 -t 1 -t 2 -t 4 -t 8 --json r.json": Run("sweep"),
    "tarvix-verify --json verified.json r.json": Run("sweep"),
    "tarvix-plot r.json -o r.png": Run("sweep"),
    "/usr/bin/python3 /usr/share/benchmark/compare.py benchmarks before.json r.json":
        Run("sweep"),
    "tarvix-verify [--json FILE] RESULTS.json [DIRECTORY]": Covered("a synopsis; the sweep "
                                                                    "runs tarvix-verify"),
    "tarvix-verify r.json": Run("sweep"),
    "tarvix-stream RUN [--bytes N] [--state WORDS] [--skip-vendor-check]":
        Covered("a synopsis; the stream step runs tarvix-stream"),
    "tarvix-stream mt | dieharder -g 200 -d 0": Covered("stream_e2e_test, where dieharder is "
                                                        "installed"),
    "tarvix-stream pcg64 | RNG_test stdin64": Covered("PractRand is not in Debian; the reader of "
                                                      "the pipe is stream_e2e_test's dieharder"),
    "tarvix-stream mwc --bytes 67108864 > mwc.bin 2> state.txt": Run("stream_file"),
    "tarvix-verify --stream mwc --state \"$(sed -n 's/^Startzustand: --state //p' state.txt)\" "
    "--bytes 67108864 mwc.bin": Run("stream_file"),
    "build/release/src/tarvixck/tarvixck": Run("checker"),
    "tarvix --generators mt --library ./libxorshift32.so -t 1 -t 2 --json r.json":
        Covered("library_e2e_test, with the example built by the build"),
    "tarvix-stream --library ./libxorshift32.so --bytes 1048576 > x.bin":
        Covered("library_e2e_test"),
    "tarvix-verify --library ./libxorshift32.so r.json": Covered("library_e2e_test"),
    "cmake --workflow --preset windows": Preset(("workflow",)),
    "cmake --workflow --preset windows32": Preset(("workflow",)),
    'cd "$(mktemp -d)" && wine /path/to/build/windows/bin/tarvix.exe -n 64 -i 4':
        Covered("the tests labelled windows"),
}


class ReadmeCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.directory.name, "usr", "local")
        cls.environment = dict(os.environ)
        cls.environment["PATH"] = os.path.join(cls.prefix, "bin") + os.pathsep + os.environ["PATH"]
        cls.install_result = subprocess.run(
            [CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix], capture_output=True,
            text=True)

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def fresh(self, name):
        path = os.path.join(self.directory.name, name)
        os.mkdir(path)
        return path

    def test_every_command_of_the_readme_is_known_and_holds(self):
        commands = readme_commands()
        unknown = [command for command in commands if command not in COMMANDS]
        self.assertEqual(unknown, [], "README commands that this test does not know: say in "
                                      "COMMANDS how each is run or which test covers it")
        self.assertEqual(sorted(set(COMMANDS) - set(commands)), [],
                         "commands in COMMANDS that the README no longer has")
        presets = self.presets()
        for command in commands:
            action = COMMANDS[command]
            if isinstance(action, Run):
                self.assertTrue(hasattr(self, action.step), action.step)
            if isinstance(action, Preset):
                for kind, name in zip(action.kinds, re.findall(r"--preset (\S+)", command)):
                    self.assertIn(name, presets[kind], command)

    def presets(self):
        with open(os.path.join(SOURCE_DIR, "CMakePresets.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        return {kind: {preset["name"]: preset for preset in document.get(f"{kind}Presets", [])}
                for kind in ("configure", "build", "test", "workflow")}

    def test_install(self):
        self.assertEqual(self.install_result.returncode, 0, self.install_result.stderr)
        # The files the README says the install puts there.
        with open(README, encoding="utf-8") as stream:
            text = stream.read()
        paragraph = text.split("    cmake --install build/release --prefix /usr/local\n", 1)[1]
        paragraph = paragraph.split("\n\n", 1)[0]
        named = re.findall(r"`([^`\s]+)`", paragraph)
        self.assertIn("bin/tarvix-verify", named)
        for path in named:
            if path.startswith(("bin/", "share/")):
                self.assertTrue(os.path.exists(os.path.join(self.prefix, path)), path)
            elif path.endswith(".1.gz"):
                self.assertTrue(os.path.exists(os.path.join(self.prefix, "share/man/man1",
                                                            path)), path)
        for program in ("tarvix", "tarvixck", "tarvix-verify", "tarvix-plot", "tarvix-stream"):
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK),
                            program)

    def test_the_readmes_links_hold_in_the_sources_and_where_it_is_installed(self):
        self.assertEqual(self.install_result.returncode, 0, self.install_result.stderr)
        with open(README, encoding="utf-8") as stream:
            links = re.findall(r"\]\(([^)#\s]+)\)", stream.read())
        local = [link for link in links if "://" not in link]
        self.assertIn("docs/rate-vs-threads.png", local)
        installed = os.path.join(self.prefix, "share", "doc", "tarvix")
        self.assertTrue(os.path.exists(os.path.join(installed, "README.md")))
        for link in local:
            for root in (SOURCE_DIR, installed):
                self.assertTrue(os.path.exists(os.path.join(root, link)), (root, link))

    def test_run_tree_installs_like_any_other(self):
        """The run preset builds the installation target alone; every file that the install
        takes from a build tree and the build makes is made by that target, so a tree that
        built it, build/run among them, installs what build/default installs."""
        presets = self.presets()
        self.assertIn("run", presets["workflow"])
        self.assertEqual(presets["build"]["run"]["targets"], [INSTALLATION_TARGET])
        graph = subprocess.run([NINJA, "-C", BUILD_DIR, "-t", "graph", INSTALLATION_TARGET],
                               capture_output=True, text=True, check=True).stdout
        made_by_target = set(re.findall(r'\[label="([^"]+)"', graph))
        for path in self.installed_build_files():
            relative = os.path.relpath(path, BUILD_DIR)
            query = subprocess.run([NINJA, "-C", BUILD_DIR, "-t", "query", relative],
                                   capture_output=True, text=True)
            built = query.returncode == 0 and re.search(r"input: (?!phony)", query.stdout)
            if built:
                self.assertIn(relative, made_by_target, f"{relative} is installed but "
                              f"{INSTALLATION_TARGET} does not build it")
            else:
                # Written when the tree is configured: there in every tree.
                self.assertTrue(os.path.exists(path), path)

    def installed_build_files(self):
        """The build tree's files that the install rules of the component "programs" take."""
        with open(os.path.join(BUILD_DIR, "cmake_install.cmake"), encoding="utf-8") as stream:
            script = stream.read()
        blocks = re.findall(r'(?ms)^if\(CMAKE_INSTALL_COMPONENT STREQUAL "programs" OR NOT '
                            r'CMAKE_INSTALL_COMPONENT\)\n(.*?)^endif\(\)', script)
        files = [path for block in blocks
                 for rule in re.findall(r"(?s)file\(INSTALL .*? FILES (.*?)\)", block)
                 for path in re.findall(r'"([^"]+)"', rule)]
        inside = [path for path in files if path.startswith(BUILD_DIR + os.sep)]
        self.assertGreaterEqual(len(inside), 4, files)
        return inside

    def test_usage_commands(self):
        """The calls of the README's usage sections with the installed programs, each in a
        fresh directory of its own (`cd "$(mktemp -d)"`), at the same time."""
        self.assertEqual(self.install_result.returncode, 0, self.install_result.stderr)
        failures = []

        def attempt(step):
            try:
                step()
            except AssertionError as failure:
                failures.append(str(failure))

        threads = [threading.Thread(target=attempt, args=(step,))
                   for step in (self.first_call, self.chosen_runs, self.sweep, self.checker,
                                self.stream_file)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])

    def first_call(self):
        words = shlex.split("/path/to/build/release/src/tarvix/tarvix -n 64 -i 4 -t 1 -t 4")
        words[0] = os.path.join(BUILD_DIR, "src", "tarvix", "tarvix")
        result = run(small(words), self.fresh("first"), self.environment)
        if "Mersenne-Twister" not in result.stdout:
            raise AssertionError(result.stdout)

    def chosen_runs(self):
        words = shlex.split("tarvix --skip-vendor-check --generators "
                            "tarvix64,chacha20,aes128ctr,getrandom -t 1 -t 4 -t 8 --progress "
                            "--details --json a.json")
        result = run(small(words), self.fresh("chosen"), self.environment)
        if not result.stderr.startswith("Plan: ") or "MByte/s Ergebnis" not in result.stdout:
            raise AssertionError(result.stderr + result.stdout)

    def sweep(self):
        directory = self.fresh("sweep")
        run(small(shlex.split("tarvix --more-generators -n 64 -i 4 -t 1 -t 2 -t 4 -t 8 --json "
                              "r.json")), directory, self.environment)
        # The MCG repeats every 64 KiB, which the README says fails the call.
        run(shlex.split("tarvix-verify --json verified.json r.json"), directory,
            self.environment, status=1)
        with open(os.path.join(directory, "verified.json"), encoding="utf-8") as stream:
            json.load(stream)
        lines = run(["tarvix-verify", "r.json"], directory, self.environment,
                    status=1).stdout.splitlines()
        if not any(line.startswith("mcg.dat: ") and line.endswith("NICHT BESTANDEN")
                   for line in lines):
            raise AssertionError("\n".join(lines))
        run(shlex.split("tarvix-plot r.json -o r.png"), directory, self.environment)
        with open(os.path.join(directory, "r.png"), "rb") as stream:
            if not stream.read(8) == PNG_SIGNATURE:
                raise AssertionError("r.png is no PNG")
        shutil.copy(os.path.join(directory, "r.json"), os.path.join(directory, "before.json"))
        if os.path.exists(COMPARE):
            run(["/usr/bin/python3", COMPARE, "benchmarks", "before.json", "r.json"], directory,
                self.environment)

    def stream_file(self):
        """The README's two lines of a stream in a file, as the shell runs them: the state that
        tarvix-stream names proves the file."""
        directory = self.fresh("stream")
        for command in ("tarvix-stream mwc --bytes 67108864 > mwc.bin 2> state.txt",
                        "tarvix-verify --stream mwc --state \"$(sed -n 's/^Startzustand: --state "
                        "//p' state.txt)\" --bytes 67108864 mwc.bin"):
            result = run(["/bin/sh", "-c", command], directory, self.environment)
        if not (result.stdout.startswith("mwc.bin: Strom von Marsaglia wie aus dem Startzustand; ")
                and result.stdout.endswith("; bestanden\n")):
            raise AssertionError(result.stdout)

    def checker(self):
        # Either answer holds; the processor decides.
        result = subprocess.run([os.path.join(BUILD_DIR, "src", "tarvixck", "tarvixck")],
                                cwd=self.fresh("checker"), capture_output=True, text=True)
        expected = {0: "Der Prozessor unterstützt TARVIX.\n",
                    1: "Der Prozessor unterstützt TARVIX *nicht*.\n"}
        if expected.get(result.returncode) != result.stdout:
            raise AssertionError(f"tarvixck: {result.returncode} {result.stdout!r}")


if __name__ == "__main__":
    unittest.main()
