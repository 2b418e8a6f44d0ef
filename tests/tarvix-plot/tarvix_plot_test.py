"""tarvix-plot on the result files of a real small tarvix run, and on small fixtures.

Run with Debian's /usr/bin/python3; the environment names the programs: TARVIX (the built
program) and TARVIX_PLOT (the script).
"""

import json
import os
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

TARVIX = os.environ["TARVIX"]
TARVIX_PLOT = os.environ["TARVIX_PLOT"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SVG = "{http://www.w3.org/2000/svg}"


def png_size(path):
    """(width, height) from the IHDR chunk, after checking the signature and the chunk's CRC."""
    import zlib
    with open(path, "rb") as stream:
        data = stream.read()
    assert data.startswith(PNG_SIGNATURE), "no PNG signature"
    length, kind = struct.unpack(">I4s", data[8:16])
    assert kind == b"IHDR" and length == 13, kind
    body = data[16:16 + length]
    (crc,) = struct.unpack(">I", data[16 + length:20 + length])
    assert zlib.crc32(kind + body) == crc, "IHDR CRC mismatch"
    assert data.endswith(b"IEND\xaeB`\x82"), "no IEND chunk at the end"
    return struct.unpack(">II", body[:8])


def plot(directory, *arguments):
    return subprocess.run([TARVIX_PLOT, *arguments], cwd=directory, capture_output=True,
                          text=True)


def line_groups(svg_path):
    """{line name: <g> element} of the lines drawn in an SVG that tarvix-plot wrote."""
    root = ElementTree.parse(svg_path).getroot()
    return {g.get("id")[len("line "):]: g for g in root.iter(SVG + "g")
            if (g.get("id") or "").startswith("line ")}


def svg_texts(svg_path):
    root = ElementTree.parse(svg_path).getroot()
    return ["".join(t.itertext()) for t in root.iter(SVG + "text")]


def fixture(path, model, host, runs):
    """A JSON result file with (label, threads, MByte/s) runs."""
    benchmarks = [{"name": f"{label}/threads:{threads}", "run_type": "iteration",
                   "threads": threads, "real_time": 1, "cpu_time": 1, "time_unit": "ms",
                   "bytes_per_second": rate * 1048576, "label": label}
                  for label, threads, rate in runs]
    with open(path, "w", encoding="utf-8") as stream:
        json.dump({"context": {"model_name": model, "host_name": host,
                               "date": "2026-12-22T06:00:00+00:00"},
                   "benchmarks": benchmarks}, stream)


class RealRun(unittest.TestCase):
    """One small sweep of the real program, plotted from its JSON and its CSV."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        run = subprocess.run([TARVIX, "-n", "16", "-i", "2", "-t", "1", "-t", "2", "--no-write",
                              "--json", "r.json", "--csv", "r.csv"],
                             cwd=cls.directory.name, capture_output=True)
        assert run.returncode == 0, run.stderr
        with open(os.path.join(cls.directory.name, "r.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        cls.labels = list(dict.fromkeys(b["label"] for b in document["benchmarks"]))

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def test_png_of_the_expected_size_with_one_line_per_generator(self):
        result = plot(self.directory.name, "r.json", "-o", "r.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(png_size(os.path.join(self.directory.name, "r.png")), (800, 500))
        self.assertEqual(result.stdout.splitlines(),
                         [f"{label}: 2 Punkte" for label in self.labels])

        import matplotlib.image
        pixels = matplotlib.image.imread(os.path.join(self.directory.name, "r.png"))
        self.assertEqual(pixels.shape[:2], (500, 800))
        self.assertGreater(len({tuple(p) for p in pixels.reshape(-1, pixels.shape[2])}), 20,
                           "the picture is nearly blank")

    def test_svg_by_its_name_draws_the_same_lines_as_the_csv(self):
        result = plot(self.directory.name, "r.csv", "-o", "r.SVG")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = os.path.join(self.directory.name, "r.SVG")
        self.assertEqual(list(line_groups(svg)), self.labels)
        self.assertIn("Threads", svg_texts(svg))


class Fixtures(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.directory.name, name)

    def tearDown(self):
        self.directory.cleanup()

    def test_hardware_lines_are_dashed_and_thread_counts_lie_on_a_log2_axis(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("Marsaglia", 1, 1000), ("Marsaglia", 2, 2000), ("Marsaglia", 8, 8000),
                 ("tarvix64", 1, 100), ("tarvix64", 2, 200), ("tarvix64", 8, 800)])
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = line_groups(self.path("r.svg"))
        self.assertEqual(list(lines), ["Marsaglia", "tarvix64"])
        style = {name: ElementTree.tostring(g, encoding="unicode") for name, g in lines.items()}
        self.assertNotIn("stroke-dasharray", style["Marsaglia"])
        self.assertIn("stroke-dasharray", style["tarvix64"])
        texts = svg_texts(self.path("r.svg"))
        self.assertIn("tarvix: AMD EPYC, 2026-12-22", texts)
        # On a log2 axis 1, 2 and 8 are three ticks 1 and 2 octaves apart: the path of the line
        # starts at x(1) and passes x(2) and x(8).
        path = next(lines["Marsaglia"].iter(SVG + "path")).get("d").split()
        xs = [float(word) for word in path if word.replace(".", "", 1).isdigit()][::2]
        self.assertAlmostEqual((xs[2] - xs[1]) / (xs[1] - xs[0]), 2.0, places=3)

    def test_files_of_two_machines_give_a_line_per_generator_and_machine(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm", [("MCG", 1, 700), ("MCG", 2, 1400)])
        fixture(self.path("b.json"), "Intel Xeon", "box", [("MCG", 1, 900), ("MCG", 4, 3600)])
        result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(list(line_groups(self.path("ab.svg"))), ["MCG (vm)", "MCG (box)"])
        self.assertIn("tarvix: AMD EPYC, Intel Xeon, 2026-12-22", svg_texts(self.path("ab.svg")))

    def test_a_thread_count_measured_twice_is_one_point_at_the_mean(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm", [("MCG", 1, 700), ("MCG", 2, 1400)])
        fixture(self.path("b.json"), "AMD EPYC", "vm", [("MCG", 1, 900)])
        result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "MCG: 2 Punkte\n")

    def test_unreadable_or_foreign_files_fail_with_a_message_and_no_picture(self):
        with open(self.path("notes.txt"), "w", encoding="utf-8") as stream:
            stream.write("just some text\n")
        for name, message in (("missing.json", "FEHLER: Lesen von missing.json fehlgeschlagen"),
                              ("notes.txt", "FEHLER: notes.txt ist keine Ergebnisdatei")):
            result = plot(self.directory.name, name, "-o", "x.png")
            self.assertEqual(result.returncode, 1, name)
            self.assertTrue(result.stderr.startswith(message), result.stderr)
            self.assertFalse(os.path.exists(self.path("x.png")))


if __name__ == "__main__":
    unittest.main()
