"""tarvix-plot on the result files of a real tarvix call with every run, and on small fixtures.

Run with Debian's /usr/bin/python3; the environment names the programs: TARVIX (the built
program) and TARVIX_PLOT (the script). The pictures are read back as SVG: every line is a group
"line NAME", its error bars a group "bars NAME".
"""

import json
import math
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field

TARVIX = os.environ["TARVIX"]
TARVIX_PLOT = os.environ["TARVIX_PLOT"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SVG = "{http://www.w3.org/2000/svg}"
XLINK_HREF = "{http://www.w3.org/1999/xlink}href"
BYTES_PER_MBYTE = 1048576
DASHED_RUNS = {"tarvix16", "tarvix32", "tarvix64", "tarvixseed16", "tarvixseed32",
               "tarvixseed64"}
DATE = "2026-12-22T06:00:00+00:00"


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


def groups(svg_path, kind):
    """{name: <g> element} of the groups "KIND NAME" in an SVG that tarvix-plot wrote."""
    root = ElementTree.parse(svg_path).getroot()
    prefix = kind + " "
    return {g.get("id")[len(prefix):]: g for g in root.iter(SVG + "g")
            if (g.get("id") or "").startswith(prefix)}


def line_groups(svg_path):
    return groups(svg_path, "line")


def svg_texts(svg_path):
    root = ElementTree.parse(svg_path).getroot()
    return ["".join(t.itertext()) for t in root.iter(SVG + "text")]


def vertices(path_element):
    """[(x, y)] of an SVG path of straight segments ("M x y L x y ...")."""
    numbers = [float(word) for word in re.findall(r"-?\d+(?:\.\d+)?", path_element.get("d"))]
    return list(zip(numbers[::2], numbers[1::2]))


def data_points(line_group):
    """[(x, y)] of the points of a drawn line, in the order of the thread counts."""
    return vertices(next(line_group.iter(SVG + "path")))


def bar_ends(bars_group):
    """{x: (lower y, upper y)} of the error bars; SVG's y grows downwards. A point without a bar
    has an empty path."""
    ends = {}
    for path in bars_group.iter(SVG + "path"):
        if not path.get("d"):
            continue
        (x, first), (_, second) = vertices(path)
        ends[round(x, 3)] = (max(first, second), min(first, second))
    return ends


def stroke_and_marker(svg_path):
    """{line name: (stroke colour, marker shape)}: the shape is the path that the line's markers
    use, so that markers of two colours compare by their form alone."""
    root = ElementTree.parse(svg_path).getroot()
    shapes = {p.get("id"): p.get("d") for p in root.iter(SVG + "path") if p.get("id")}
    styles = {}
    for name, g in line_groups(svg_path).items():
        stroke = re.search(r"stroke: (#[0-9a-f]{6})", next(g.iter(SVG + "path")).get("style"))
        marker = next(g.iter(SVG + "use")).get(XLINK_HREF).lstrip("#")
        styles[name] = (stroke.group(1), shapes[marker])
    return styles


def axis_scale(pairs):
    """"linear" or "log": the scale under which the pixel positions of (rate, y) pairs, at least
    three different rates, lie on a straight line within half a pixel; "neither" when none fits."""
    assert len({rate for rate, _ in pairs}) >= 3, "two rates fit any scale"

    def fits(transform, pairs):
        (low, y_low), (high, y_high) = min(pairs), max(pairs)
        slope = (y_high - y_low) / (transform(high) - transform(low))
        return all(abs(y_low + (transform(rate) - transform(low)) * slope - y) < 0.5
                   for rate, y in pairs)

    if fits(lambda rate: rate, pairs):
        return "linear"
    if fits(math.log, [(rate, y) for rate, y in pairs if rate > 0]):
        return "log"
    return "neither"


def rates_and_heights(svg_path, rates_by_line):
    """[(rate, y)] of every drawn point, the rates {line name: [rate by thread count]} given."""
    pairs = []
    for name, g in line_groups(svg_path).items():
        pairs += [(rate, y) for rate, (_, y) in zip(rates_by_line[name], data_points(g))]
    return pairs


def processor_flags():
    with open("/proc/cpuinfo", encoding="utf-8") as stream:
        for line in stream:
            if line.startswith("flags"):
                return set(line.partition(":")[2].split())
    return set()


def fixture(path, model, host, runs, date=DATE):
    """A JSON result file with (label, threads, MByte/s) runs, or (label, threads, MByte/s,
    (shortest, median, longest pass in microseconds))."""
    benchmarks = []
    for label, threads, rate, *passes in runs:
        entry = {"name": f"{label}/threads:{threads}", "run_type": "iteration",
                 "threads": threads, "real_time": 1, "cpu_time": 1, "time_unit": "ms",
                 "bytes_per_second": rate * BYTES_PER_MBYTE, "label": label}
        if passes:
            entry.update(zip(("pass_us_min", "pass_us_median", "pass_us_max"), passes[0]))
        benchmarks.append(entry)
    with open(path, "w", encoding="utf-8") as stream:
        json.dump({"context": {"model_name": model, "host_name": host, "date": date},
                   "benchmarks": benchmarks}, stream)


class RealCall(unittest.TestCase):
    """One small real call with every run, the hardware and seed runs included, plotted from
    its JSON, from its CSV, and from both as the files of two machines."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        run = subprocess.run([TARVIX, "--skip-vendor-check", "--more-generators", "-n", "1",
                              "-i", "2", "-t", "1", "-t", "2", "--no-write",
                              "--json", "r.json", "--csv", "r.csv"],
                             cwd=cls.directory.name, capture_output=True)
        assert run.returncode == 0, run.stderr
        with open(cls.path("r.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        cls.context = document["context"]
        cls.labels = list(dict.fromkeys(b["label"] for b in document["benchmarks"]))
        cls.rates = {label: [b["bytes_per_second"] / BYTES_PER_MBYTE
                             for b in document["benchmarks"] if b["label"] == label]
                     for label in cls.labels}

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.directory.name, name)

    def test_the_call_had_every_run(self):
        # Without the hardware and seed runs the pictures below would show less than they should.
        if not {"rdrand", "rdseed"} <= processor_flags():
            self.skipTest("the processor lacks the hardware random-number or seed instruction")
        self.assertEqual(len(self.labels), 15, self.labels)
        self.assertLessEqual(DASHED_RUNS, set(self.labels))

    def test_png_of_the_expected_size_with_one_line_per_run(self):
        result = plot(self.directory.name, "r.json", "-o", "r.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(png_size(self.path("r.png")), (800, 500))
        self.assertEqual(result.stdout.splitlines(),
                         [f"{label}: 2 Punkte" for label in self.labels])

        import matplotlib.image
        pixels = matplotlib.image.imread(self.path("r.png"))
        self.assertEqual(pixels.shape[:2], (500, 800))
        self.assertGreater(len({tuple(p) for p in pixels.reshape(-1, pixels.shape[2])}), 20,
                           "the picture is nearly blank")

    def test_every_run_has_its_own_colour_and_marker_its_bars_and_the_chosen_axis(self):
        result = plot(self.directory.name, "r.csv", "-o", "r.SVG")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = self.path("r.SVG")
        lines = line_groups(svg)
        self.assertEqual(list(lines), self.labels)
        styles = stroke_and_marker(svg)
        self.assertEqual(len({colour for colour, _ in styles.values()}), len(self.labels))
        self.assertEqual(len({marker for _, marker in styles.values()}), len(self.labels))
        for name, g in lines.items():
            dashed = "stroke-dasharray" in ElementTree.tostring(g, encoding="unicode")
            self.assertEqual(dashed, name in DASHED_RUNS, name)
        # Both thread counts of every run have a bar: the files hold every run's pass times.
        self.assertEqual({name: len(bar_ends(g)) for name, g in groups(svg, "bars").items()},
                         {label: 2 for label in self.labels})
        every_rate = [rate for rates in self.rates.values() for rate in rates]
        expected = "log" if max(every_rate) > 20 * min(every_rate) else "linear"
        self.assertEqual(axis_scale(rates_and_heights(svg, self.rates)), expected)
        self.assertIn("Threads", svg_texts(svg))

    def test_the_json_dashes_the_hardware_and_seed_runs_by_their_instruction(self):
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, g in line_groups(self.path("r.svg")).items():
            dashed = "stroke-dasharray" in ElementTree.tostring(g, encoding="unicode")
            self.assertEqual(dashed, name in DASHED_RUNS, name)

    def test_two_files_of_two_machines_are_drawn_together_each_named_by_host_and_date(self):
        with open(self.path("r.csv"), encoding="utf-8") as stream:
            other = re.sub(r"(?m)^# host: .*$", "# host: zweiter", stream.read())
        with open(self.path("other.csv"), "w", encoding="utf-8") as stream:
            stream.write(other)
        result = plot(self.directory.name, "r.json", "other.csv", "-o", "two.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = self.path("two.svg")
        day = self.context["date"][:10]
        sets = (f"{self.context['host_name']}, {day}", f"zweiter, {day}")
        names = [f"{label} ({machine})" for machine in sets for label in self.labels]
        self.assertEqual(list(line_groups(svg)), names)
        self.assertEqual(result.stdout.splitlines(), [f"{name}: 2 Punkte" for name in names])
        styles = stroke_and_marker(svg)
        self.assertEqual(len(set(styles.values())), len(names),
                         "two runs share their colour and their marker")
        texts = svg_texts(svg)
        for heading in sets:
            self.assertIn(heading, texts)


class Fixtures(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.directory.name, name)

    def tearDown(self):
        self.directory.cleanup()

    def test_hardware_and_seed_lines_are_dashed_and_thread_counts_lie_on_a_log2_axis(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("Marsaglia", 1, 1000), ("Marsaglia", 2, 2000), ("Marsaglia", 8, 8000),
                 ("tarvix64", 1, 100), ("tarvix64", 2, 200), ("tarvix64", 8, 800),
                 ("tarvixseed32", 1, 10), ("tarvixseed32", 2, 20)])
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = line_groups(self.path("r.svg"))
        self.assertEqual(list(lines), ["Marsaglia", "tarvix64", "tarvixseed32"])
        style = {name: ElementTree.tostring(g, encoding="unicode") for name, g in lines.items()}
        self.assertNotIn("stroke-dasharray", style["Marsaglia"])
        self.assertIn("stroke-dasharray", style["tarvix64"])
        self.assertIn("stroke-dasharray", style["tarvixseed32"])
        texts = svg_texts(self.path("r.svg"))
        self.assertIn("tarvix: AMD EPYC, 2026-12-22", texts)
        # On a log2 axis 1, 2 and 8 are 1 and 2 octaves apart.
        xs = [x for x, _ in data_points(lines["Marsaglia"])]
        self.assertAlmostEqual((xs[2] - xs[1]) / (xs[1] - xs[0]), 2.0, places=3)

    def test_an_entry_that_names_its_instruction_is_dashed_by_it_not_by_its_label(self):
        # The labels are those of no run and of a hardware run, against what the entries say;
        # the last entry names no instruction, as in the files of earlier versions.
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("Zukunft", 1, 10), ("tarvix64", 1, 100), ("Marsaglia", 1, 1000),
                 ("tarvixseed32", 1, 20)])
        with open(self.path("r.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        for entry, instruction in zip(document["benchmarks"],
                                      ("hardware_seed", "none", "none")):
            entry["instruction"] = instruction
        with open(self.path("r.json"), "w", encoding="utf-8") as stream:
            json.dump(document, stream)
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        dashed = {name: "stroke-dasharray" in ElementTree.tostring(g, encoding="unicode")
                  for name, g in line_groups(self.path("r.svg")).items()}
        self.assertEqual(dashed, {"Zukunft": True, "tarvix64": False, "Marsaglia": False,
                                  "tarvixseed32": True})

    def test_the_rate_axis_is_logarithmic_beyond_a_span_of_20_unless_forced(self):
        cases = [  # rates at 1, 2, 4 and 8 threads, --rate-axis, the scale expected
            ((1000, 2000, 4000, 8000), None, "linear"),
            ((5, 10, 50, 100), None, "linear"),  # exactly 20: not more
            ((5, 10, 50, 101), None, "log"),
            ((5, 50, 500, 5000), "linear", "linear"),
            ((1000, 2000, 4000, 8000), "log", "log"),
            ((0, 10, 100, 1000), None, "linear"),  # a rate of 0 has no place on a log axis
        ]
        for rates, option, expected in cases:
            with self.subTest(rates=rates, option=option):
                fixture(self.path("r.json"), "AMD EPYC", "vm",
                        [("MCG", threads, rate) for threads, rate in zip((1, 2, 4, 8), rates)])
                arguments = ["r.json", "-o", "r.svg"]
                if option:
                    arguments += ["--rate-axis", option]
                result = plot(self.directory.name, *arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                pairs = rates_and_heights(self.path("r.svg"), {"MCG": rates})
                self.assertEqual(axis_scale(pairs), expected)

    def test_error_bars_reach_from_the_rate_at_the_longest_to_that_at_the_shortest_pass(self):
        # 1 thread: rate 1000, passes 80/100/200 us: 1000 * 100/200 = 500 to 1000 * 100/80 = 1250.
        # 2 threads, in two files: 1000 as above and 2000 with equal passes: the mean 1500 with
        # a bar over both, 500 to 2000. 4 threads: no pass times, no bar.
        fixture(self.path("a.json"), "AMD EPYC", "vm",
                [("MCG", 1, 1000, (80, 100, 200)), ("MCG", 2, 1000, (80, 100, 200)),
                 ("MCG", 4, 3000)])
        fixture(self.path("b.json"), "AMD EPYC", "vm", [("MCG", 2, 2000, (50, 50, 50))])
        result = plot(self.directory.name, "a.json", "b.json", "--rate-axis", "linear",
                      "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        points = data_points(line_groups(self.path("r.svg"))["MCG"])
        bars = bar_ends(groups(self.path("r.svg"), "bars")["MCG"])
        # Linear axis: MByte/s per pixel from the points at 1500 and 3000 MByte/s.
        (x1, y1), (x2, y2), (_, y4) = points
        per_pixel = (3000 - 1500) / (y2 - y4)

        def rate_at(y):
            return 1500 + (y2 - y) * per_pixel

        self.assertAlmostEqual(rate_at(y1), 1000, delta=2)
        self.assertEqual(sorted(bars), [round(x1, 3), round(x2, 3)])
        for x, (low, high) in (
                (x1, (500, 1250)), (x2, (500, 2000))):
            lower, upper = bars[round(x, 3)]
            self.assertAlmostEqual(rate_at(lower), low, delta=3)
            self.assertAlmostEqual(rate_at(upper), high, delta=3)

    def test_sets_of_files_are_named_by_host_and_date_or_merged_when_both_agree(self):
        cases = [  # (model, host, date) of two files, both with MCG at 1 thread, the lines
            (("AMD EPYC", "vm", DATE), ("Intel Xeon", "box", DATE),
             ["MCG (vm, 2026-12-22)", "MCG (box, 2026-12-22)"]),
            (("AMD EPYC", "vm", DATE), ("AMD EPYC", "vm", "2026-12-23T01:00:00+00:00"),
             ["MCG (vm, 2026-12-22)", "MCG (vm, 2026-12-23)"]),
            (("AMD EPYC", "debian", DATE), ("Intel Xeon", "debian", DATE),
             ["MCG (AMD EPYC, debian, 2026-12-22)", "MCG (Intel Xeon, debian, 2026-12-22)"]),
            (("AMD EPYC", "vm", DATE), ("AMD EPYC", "vm", "2026-12-22T23:00:00+00:00"),
             ["MCG"]),
        ]
        for first, second, names in cases:
            with self.subTest(first=first, second=second):
                fixture(self.path("a.json"), *first[:2], [("MCG", 1, 700)], date=first[2])
                fixture(self.path("b.json"), *second[:2], [("MCG", 1, 900)], date=second[2])
                result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(list(line_groups(self.path("ab.svg"))), names)

    def test_a_thread_count_measured_twice_is_one_point_at_the_mean(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm", [("MCG", 1, 700), ("MCG", 2, 1400)])
        fixture(self.path("b.json"), "AMD EPYC", "vm", [("MCG", 1, 900), ("MCG", 4, 2800)])
        result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "MCG: 3 Punkte\n")
        pairs = rates_and_heights(self.path("ab.svg"), {"MCG": (800, 1400, 2800)})
        self.assertEqual(axis_scale(pairs), "linear")

    def test_unreadable_or_foreign_files_fail_with_a_message_and_no_picture(self):
        with open(self.path("notes.txt"), "w", encoding="utf-8") as stream:
            stream.write("just some text\n")
        with open(self.path("list.json"), "w", encoding="utf-8") as stream:
            stream.write('{"benchmarks": [1, 2]}\n')
        for name, message in (("missing.json", "FEHLER: Lesen von missing.json fehlgeschlagen"),
                              ("notes.txt", "FEHLER: notes.txt ist keine Ergebnisdatei"),
                              ("list.json", "FEHLER: list.json ist keine Ergebnisdatei")):
            result = plot(self.directory.name, name, "-o", "x.png")
            self.assertEqual(result.returncode, 1, name)
            self.assertTrue(result.stderr.startswith(message), result.stderr)
            self.assertFalse(os.path.exists(self.path("x.png")))


CSV_TABLE = ("threads,label,best_ms,wall_ms,rate_mbyte_s,pass_us_min,pass_us_median,"
             "pass_us_max,invalid,exceeded\n1,MCG,9,37,700.00,9120.510,9233.002,9461.177,0,0\n")


def csv_file_with_host(host):
    return (b"# tarvix 0.1.0\n# date: " + DATE.encode() + b"\n# host: " + host +
            b"\n# model: AMD EPYC\n" + CSV_TABLE.encode())


def json_file_with_host(host):
    return (b'{"context": {"model_name": "AMD EPYC", "host_name": "' + host +
            b'", "date": "' + DATE.encode() + b'"}, "benchmarks": [{"name": "MCG/threads:1", '
            b'"run_type": "iteration", "threads": 1, "bytes_per_second": 734003200, '
            b'"label": "MCG"}]}')


@dataclass
class WholeCall:
    name: str
    # The files of the call, by name; the call draws them and the fixture "box.json" into c.svg.
    files: dict
    # How standard output is connected: "pipe" (read by the test), "pipe without reader",
    # "/dev/full" or "closed".
    output: str = "pipe"
    status: int = 0
    errors: str = ""
    # Lines expected on standard output, when the test reads it.
    lines: list = field(default_factory=list)


HOST_LINES = ["MCG (ab\ufffdcd, 2026-12-22): 1 Punkte", "MCG (box, 2026-12-22): 1 Punkte"]
WHOLE_CALLS = [
    # Host names with bytes that are no UTF-8, form feeds or U+0085 are read with replacement
    # characters, in CSV comment lines and in JSON strings, raw or escaped.
    WholeCall("HostWithByteFFInCsv", {"a.csv": csv_file_with_host(b"ab\xffcd")},
              lines=HOST_LINES),
    WholeCall("HostWithFormFeedInCsv", {"a.csv": csv_file_with_host(b"ab\x0ccd")},
              lines=HOST_LINES),
    WholeCall("HostWithU0085InCsv", {"a.csv": csv_file_with_host("ab\u0085cd".encode())},
              lines=HOST_LINES),
    WholeCall("HostWithByteFFInJson", {"a.json": json_file_with_host(b"ab\xffcd")},
              lines=HOST_LINES),
    WholeCall("HostWithRawFormFeedInJson", {"a.json": json_file_with_host(b"ab\x0ccd")},
              lines=HOST_LINES),
    WholeCall("HostWithEscapedU0085InJson", {"a.json": json_file_with_host(b"ab\\u0085cd")},
              lines=HOST_LINES),
    WholeCall("HostWithEscapedLoneSurrogateInJson",
              {"a.json": json_file_with_host(b"ab\\ud800cd")}, lines=HOST_LINES),
    # `tarvix-plot a.csv -o c.svg | head -1`: the picture is written whatever became of
    # standard output, and a failure there is named as such.
    WholeCall("StandardOutputToAPipeWithoutReader", {"a.csv": csv_file_with_host(b"vm")},
              output="pipe without reader", status=1,
              errors="FEHLER: Schreiben auf die Standardausgabe fehlgeschlagen: Broken pipe.\n"),
    WholeCall("StandardOutputToDevFull", {"a.csv": csv_file_with_host(b"vm")},
              output="/dev/full", status=1,
              errors="FEHLER: Schreiben auf die Standardausgabe fehlgeschlagen: No space left "
                     "on device.\n"),
    WholeCall("StandardOutputClosed", {"a.csv": csv_file_with_host(b"vm")},
              output="closed", status=1,
              errors="FEHLER: Schreiben auf die Standardausgabe fehlgeschlagen: Bad file "
                     "descriptor.\n"),
]


class WholeCalls(unittest.TestCase):
    """Calls as people make them, with what the files hold and where the output goes."""

    def run_call(self, directory, case):
        arguments = [TARVIX_PLOT, *case.files, "box.json", "-o", "c.svg"]
        if case.output == "pipe":
            return subprocess.run(arguments, cwd=directory, capture_output=True, text=True)
        if case.output == "pipe without reader":
            reader, writer = os.pipe()
            os.close(reader)
            try:
                return subprocess.run(arguments, cwd=directory, stdout=writer,
                                      stderr=subprocess.PIPE, text=True)
            finally:
                os.close(writer)
        if case.output == "/dev/full":
            with open("/dev/full", "wb") as full:
                return subprocess.run(arguments, cwd=directory, stdout=full,
                                      stderr=subprocess.PIPE, text=True)
        return subprocess.run(arguments, cwd=directory, stderr=subprocess.PIPE, text=True,
                              preexec_fn=lambda: os.close(1))

    def test_whole_calls(self):
        for case in WHOLE_CALLS:
            with self.subTest(case.name), tempfile.TemporaryDirectory() as directory:
                for name, content in case.files.items():
                    with open(os.path.join(directory, name), "wb") as stream:
                        stream.write(content)
                fixture(os.path.join(directory, "box.json"), "Intel Xeon", "box",
                        [("MCG", 1, 900)])
                result = self.run_call(directory, case)
                self.assertEqual((result.returncode, result.stderr), (case.status, case.errors))
                if case.output == "pipe":
                    self.assertEqual(result.stdout.splitlines(), case.lines)
                # Whole and well-formed XML: no character that XML forbids reached it.
                svg = os.path.join(directory, "c.svg")
                self.assertEqual(len(line_groups(svg)), 2)
                if case.lines:
                    self.assertIn("ab\ufffdcd, 2026-12-22", svg_texts(svg))


if __name__ == "__main__":
    unittest.main()
