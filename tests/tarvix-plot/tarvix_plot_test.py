"""tarvix-plot on the result files of a real tarvix call with every run, and on small fixtures.

Run with Debian's /usr/bin/python3; the environment names the programs: TARVIX (the built
program) and TARVIX_PLOT (the script), and TARVIX_VERSION. The pictures are read back as SVG:
every line is a group "line NAME", its error bars a group "bars NAME", a bar a group "bar NAME",
the rings of points with more threads than processors the group "oversubscribed"; a PDF is read
back by its cross-reference table.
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
TARVIX_VERSION = os.environ["TARVIX_VERSION"]
TARVIX_PLOT_MAN_PAGE = os.environ["TARVIX_PLOT_MAN_PAGE"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SVG = "{http://www.w3.org/2000/svg}"
XLINK_HREF = "{http://www.w3.org/1999/xlink}href"
BYTES_PER_MBYTE = 1048576
INSTRUCTION_RUNS = {"tarvix16", "tarvix32", "tarvix64", "tarvixseed16", "tarvixseed32",
               "tarvixseed64"}
DATE = "2026-12-22T06:00:00+00:00"
# The settings of a fixture, as the JSON of a call names them; files that share them and their
# machine and day are one set.
SETTINGS = {"buffer_mbyte": 16, "iterations": 4, "thread_counts": [1], "write_to_file": True,
            "write_to_memory": True, "bind_to_core": True, "append": False, "arguments": []}
MACHINE_SETTINGS = {"num_cpus_allowed": 8, "library_build_type": "release"}
# How the picture names each setting's value, for SETTINGS and MACHINE_SETTINGS.
SETTING_TEXTS = ("16 MByte je Thread", "4 Durchgänge", "Füllen", "mit Dateien",
                 "an Prozessoren gebunden", "8 Prozessoren erlaubt", "release-Build")
# A picture of 10 x 6 inches: 1000 x 600 pixels as PNG, 720 x 432 points as SVG and PDF.
PNG_PIXELS = (1000, 600)
POINTS = (720, 432)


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


def drawn_names(svg_path):
    """The names of the lines, or of the bars, in the order drawn."""
    return list(line_groups(svg_path)) or list(groups(svg_path, "bar"))


def hollow(line_group):
    """Whether the markers of a drawn line are hollow: white inside, the line's colour around."""
    return all("fill: #ffffff" in use.get("style") for use in line_group.iter(SVG + "use"))


def dashed(line_group):
    return "stroke-dasharray" in next(line_group.iter(SVG + "path")).get("style")


def shown(texts, text):
    """Whether the picture's texts show `text`, on one line or wrapped onto a few."""
    return any(" ".join(texts[start:start + count]) == text
               for start in range(len(texts)) for count in (1, 2, 3))


def texts_beyond_the_picture(svg_path):
    """The texts that begin outside the picture, or that begin inside but must end beyond its
    right edge even if every character were half as wide as the font is high."""
    root = ElementTree.parse(svg_path).getroot()
    width = float(root.get("width").removesuffix("pt"))
    beyond = []
    for text in root.iter(SVG + "text"):
        x = float(text.get("x", 0))
        size = float(re.search(r"font: ([\d.]+)px", text.get("style")).group(1))
        content = "".join(text.itertext())
        starts = "text-anchor: start" in text.get("style")
        if not 0 <= x <= width or (starts and x + 0.5 * size * len(content) > width):
            beyond.append(content)
    return beyond


def font_sizes(svg_path):
    root = ElementTree.parse(svg_path).getroot()
    return [float(re.search(r"font: ([\d.]+)px", t.get("style")).group(1))
            for t in root.iter(SVG + "text")]


def pdf_page_boxes(path):
    """The MediaBox of every page of a PDF, after checking its structure: the header and the end
    marker, the cross-reference table that startxref points to, every object where that table
    says it begins, and the trailer's Root leading to a catalog and its pages."""
    with open(path, "rb") as stream:
        data = stream.read()
    assert data.startswith(b"%PDF-1."), "no PDF header"
    end = re.search(rb"startxref\s+(\d+)\s+%%EOF\s*$", data)
    assert end, "no startxref and %%EOF at the end"
    table = int(end.group(1))
    heading = re.match(rb"xref\s+(\d+) (\d+)\s+", data[table:])
    assert heading, "startxref does not point at a cross-reference table"
    first, count = int(heading.group(1)), int(heading.group(2))
    entries = data[table + heading.end():table + heading.end() + 20 * count]
    objects = {}
    for index in range(count):
        offset, generation, kind = entries[20 * index:20 * index + 18].split()
        if kind == b"n":
            number = first + index
            expected = b"%d %d obj" % (number, int(generation))
            assert data[int(offset):].startswith(expected), f"object {number} is not at {offset}"
            objects[number] = data[int(offset):data.index(b"endobj", int(offset))]
    trailer = re.search(rb"trailer\s*<<(.*?)>>\s*startxref", data, re.S)
    assert trailer, "no trailer"
    root = objects[int(re.search(rb"/Root (\d+) 0 R", trailer.group(1)).group(1))]
    assert b"/Type /Catalog" in root
    pages = objects[int(re.search(rb"/Pages (\d+) 0 R", root).group(1))]
    kids = [int(kid) for kid in re.findall(rb"(\d+) 0 R", re.search(rb"/Kids \[(.*?)\]", pages,
                                                                    re.S).group(1))]
    assert int(re.search(rb"/Count (\d+)", pages).group(1)) == len(kids)
    return [tuple(float(number) for number in
                  re.search(rb"/MediaBox \[\s*([\d. ]+?)\s*\]", objects[kid]).group(1).split())
            for kid in kids]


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


def fixture(path, model, host, runs, date=DATE, settings=SETTINGS, machine=MACHINE_SETTINGS):
    """A JSON result file with (label, threads, MByte/s) runs, or (label, threads, MByte/s,
    (shortest, median, longest pass in microseconds)); settings=None: one of an earlier version,
    which names neither its settings nor the processors it had."""
    benchmarks = []
    for label, threads, rate, *passes in runs:
        entry = {"name": f"{label}/threads:{threads}", "run_type": "iteration",
                 "threads": threads, "real_time": 1, "cpu_time": 1, "time_unit": "ms",
                 "bytes_per_second": rate * BYTES_PER_MBYTE, "label": label}
        if passes:
            entry.update(zip(("pass_us_min", "pass_us_median", "pass_us_max"), passes[0]))
        benchmarks.append(entry)
    context = {"model_name": model, "host_name": host, "date": date}
    if settings is not None:
        context.update(machine, settings=settings)
    with open(path, "w", encoding="utf-8") as stream:
        json.dump({"context": context, "benchmarks": benchmarks}, stream)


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
        self.assertLessEqual(INSTRUCTION_RUNS, set(self.labels))

    def test_png_of_the_expected_size_with_one_line_per_run(self):
        result = plot(self.directory.name, "r.json", "-o", "r.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(png_size(self.path("r.png")), PNG_PIXELS)
        self.assertEqual(result.stdout.splitlines(),
                         [f"{label}: 2 Punkte" for label in self.labels])

        import matplotlib.image
        pixels = matplotlib.image.imread(self.path("r.png"))
        self.assertEqual(pixels.shape[:2], PNG_PIXELS[::-1])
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
        # One set: every line solid; the CSV names no instruction, the labels tell.
        for name, g in lines.items():
            self.assertFalse(dashed(g), name)
            self.assertEqual(hollow(g), name in INSTRUCTION_RUNS, name)
        # Both thread counts of every run have a bar: the files hold every run's pass times.
        self.assertEqual({name: len(bar_ends(g)) for name, g in groups(svg, "bars").items()},
                         {label: 2 for label in self.labels})
        every_rate = [rate for rates in self.rates.values() for rate in rates]
        expected = "log" if max(every_rate) > 20 * min(every_rate) else "linear"
        self.assertEqual(axis_scale(rates_and_heights(svg, self.rates)), expected)
        self.assertIn("Threads", svg_texts(svg))

    def test_the_json_hollows_the_hardware_and_seed_runs_by_their_instruction(self):
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, g in line_groups(self.path("r.svg")).items():
            self.assertEqual(hollow(g), name in INSTRUCTION_RUNS, name)

    def test_the_settings_stand_below_the_title(self):
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        allowed = self.context["num_cpus_allowed"]
        subtitle = ("1 MByte je Thread, 2 Durchgänge, Füllen, ohne Dateien, an Prozessoren "
                    f"gebunden, {allowed} Prozessoren erlaubt, {self.context['library_build_type']}"
                    "-Build")
        texts = svg_texts(self.path("r.svg"))
        self.assertTrue(shown(texts, subtitle), texts)
        # Readable at the default size: no text smaller than 8 points, the legend's 9; and all
        # of it within the picture, the legend beside the axes too.
        self.assertGreaterEqual(min(font_sizes(self.path("r.svg"))), 8)
        self.assertIn("Läufe", texts)
        self.assertEqual(texts_beyond_the_picture(self.path("r.svg")), [])

    def test_two_files_of_two_machines_keep_each_runs_colour_and_differ_by_line_style(self):
        with open(self.path("r.csv"), encoding="utf-8") as stream:
            other = re.sub(r"(?m)^# host: .*$", "# host: zweiter", stream.read())
        with open(self.path("other.csv"), "w", encoding="utf-8") as stream:
            stream.write(other)
        result = plot(self.directory.name, "r.json", "other.csv", "-o", "two.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = self.path("two.svg")
        day = self.context["date"][:10]
        # The CSV names no settings, so they are not known to be the JSON's.
        sets = (f"{self.context['host_name']}, {day}", f"zweiter, {day}, Einstellungen unbekannt")
        names = [f"{label} ({machine})" for machine in sets for label in self.labels]
        self.assertEqual(list(line_groups(svg)), names)
        self.assertEqual(result.stdout.splitlines(), [f"{name}: 2 Punkte" for name in names])
        styles = stroke_and_marker(svg)
        for label in self.labels:
            first, second = (f"{label} ({machine})" for machine in sets)
            self.assertEqual(styles[first], styles[second], label)
        self.assertEqual({dashed(g) for name, g in line_groups(svg).items()
                          if name.endswith(f"({sets[1]})")}, {True})
        self.assertEqual({dashed(g) for name, g in line_groups(svg).items()
                          if name.endswith(f"({sets[0]})")}, {False})
        texts = svg_texts(svg)
        self.assertIn(sets[0], texts)
        self.assertIn("Sätze", texts)

    def test_pdf_and_svg_are_what_their_parsers_read(self):
        for name in ("r.pdf", "R.PDF", "r.svg"):
            with self.subTest(name=name):
                result = plot(self.directory.name, "r.json", "-o", name)
                self.assertEqual(result.returncode, 0, result.stderr)
                if name.lower().endswith(".pdf"):
                    self.assertEqual(pdf_page_boxes(self.path(name)), [(0, 0, *POINTS)])
                else:
                    root = ElementTree.parse(self.path(name)).getroot()
                    self.assertEqual((root.get("width"), root.get("height")),
                                     tuple(f"{size}pt" for size in POINTS))
                    self.assertEqual(len(line_groups(self.path(name))), len(self.labels))


class Fixtures(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.directory.name, name)

    def tearDown(self):
        self.directory.cleanup()

    def test_hardware_and_seed_markers_are_hollow_and_thread_counts_lie_on_a_log2_axis(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("Marsaglia", 1, 1000), ("Marsaglia", 2, 2000), ("Marsaglia", 8, 8000),
                 ("tarvix64", 1, 100), ("tarvix64", 2, 200), ("tarvix64", 8, 800),
                 ("tarvixseed32", 1, 10), ("tarvixseed32", 2, 20)])
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = line_groups(self.path("r.svg"))
        self.assertEqual(list(lines), ["Marsaglia", "tarvix64", "tarvixseed32"])
        self.assertEqual({name: hollow(g) for name, g in lines.items()},
                         {"Marsaglia": False, "tarvix64": True, "tarvixseed32": True})
        texts = svg_texts(self.path("r.svg"))
        self.assertIn("tarvix: AMD EPYC, 2026-12-22", texts)
        # On a log2 axis 1, 2 and 8 are 1 and 2 octaves apart.
        xs = [x for x, _ in data_points(lines["Marsaglia"])]
        self.assertAlmostEqual((xs[2] - xs[1]) / (xs[1] - xs[0]), 2.0, places=3)

    def test_an_entry_that_names_its_instruction_is_hollow_by_it_not_by_its_label(self):
        # The labels are those of no run and of a hardware run, against what the entries say;
        # the last entry names no instruction, as in the files of earlier versions.
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [(label, threads, rate * threads)
                 for label, rate in (("Zukunft", 10), ("tarvix64", 100), ("Marsaglia", 1000),
                                     ("tarvixseed32", 20))
                 for threads in (1, 2)])
        with open(self.path("r.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        for entry, instruction in zip(document["benchmarks"],
                                      ("hardware_seed",) * 2 + ("none",) * 4):
            entry["instruction"] = instruction
        with open(self.path("r.json"), "w", encoding="utf-8") as stream:
            json.dump(document, stream)
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual({name: hollow(g) for name, g in line_groups(self.path("r.svg")).items()},
                         {"Zukunft": True, "tarvix64": False, "Marsaglia": False,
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

    def test_equal_passes_draw_a_bar_of_no_length_whatever_the_rounding(self):
        # One pass: shortest, median and longest are one time, so the bar's ends are the point;
        # 504.27 * 734.123 / 734.123 rounds below 504.27, which a bar must not reach.
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("MCG", 1, 504.27, (734.123, 734.123, 734.123)),
                 ("MCG", 2, 16000, (734.123, 734.123, 734.123))])
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        points = data_points(line_groups(self.path("r.svg"))["MCG"])
        for (x, y), (lower, upper) in zip(points, bar_ends(
                groups(self.path("r.svg"), "bars")["MCG"]).values()):
            self.assertAlmostEqual(lower, y, places=2)
            self.assertAlmostEqual(upper, y, places=2)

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
                self.assertEqual(drawn_names(self.path("ab.svg")), names)

    def test_a_thread_count_measured_twice_is_one_point_at_the_mean_and_says_so(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm", [("MCG", 1, 700), ("MCG", 2, 1400)])
        fixture(self.path("b.json"), "AMD EPYC", "vm", [("MCG", 1, 900), ("MCG", 4, 2800)])
        result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "MCG: 3 Punkte\n")
        pairs = rates_and_heights(self.path("ab.svg"), {"MCG": (800, 1400, 2800)})
        self.assertEqual(axis_scale(pairs), "linear")
        note = "MCG mit 1 Thread: Mittelwert aus 2 Läufen (a.json, b.json)"
        self.assertEqual(result.stderr, f"Hinweis: zusammengefasst: {note}.\n")
        self.assertIn(f"Zusammengefasst: {note}", svg_texts(self.path("ab.svg")))

    def test_a_generator_keeps_its_colour_and_marker_in_every_picture_and_set(self):
        # Mersenne-Twister comes second in one picture, first in the other, where it is drawn
        # for two hosts beside runs that the first picture does not have.
        fixture(self.path("a.json"), "AMD EPYC", "vm",
                [(label, threads, 100 * threads) for label in ("MCG", "Mersenne-Twister")
                 for threads in (1, 2)])
        fixture(self.path("b.json"), "AMD EPYC", "box",
                [(label, threads, 100 * threads)
                 for label in ("Mersenne-Twister", "tarvix64", "Marsaglia", "Zukunft")
                 for threads in (1, 2)])
        for arguments, svg in ((("a.json",), "a.svg"), (("b.json", "a.json"), "ba.svg")):
            result = plot(self.directory.name, *arguments, "-o", svg)
            self.assertEqual(result.returncode, 0, result.stderr)
        alone, together = stroke_and_marker(self.path("a.svg")), stroke_and_marker(
            self.path("ba.svg"))
        for label in ("MCG", "Mersenne-Twister"):
            self.assertEqual(together[f"{label} (vm, 2026-12-22)"], alone[label], label)
        self.assertEqual(together["Mersenne-Twister (box, 2026-12-22)"], alone["Mersenne-Twister"])
        # Every generator its own pair, the one that tarvix does not know as well.
        pairs = {name.split(" (")[0]: style for name, style in together.items()}
        self.assertEqual(len(set(pairs.values())), len(pairs), pairs)

    def test_files_that_differ_in_a_setting_are_never_merged(self):
        cases = [  # where the setting is kept, its name, the other file's value, its text
            ("settings", "buffer_mbyte", 64, "64 MByte je Thread"),
            ("settings", "iterations", 12, "12 Durchgänge"),
            ("settings", "write_to_memory", False, "nur Erzeugen, ohne Speichern"),
            ("settings", "write_to_file", False, "ohne Dateien"),
            ("settings", "bind_to_core", False, "ungebunden"),
            ("machine", "num_cpus_allowed", 4, "4 Prozessoren erlaubt"),
            ("machine", "library_build_type", "debug", "debug-Build"),
        ]
        runs = [("MCG", 1, 700), ("MCG", 2, 1400)]
        fixture(self.path("a.json"), "AMD EPYC", "vm", runs)
        for index, (where, field_name, value, text) in enumerate(cases):
            with self.subTest(field=field_name):
                settings, machine = dict(SETTINGS), dict(MACHINE_SETTINGS)
                (settings if where == "settings" else machine)[field_name] = value
                fixture(self.path("b.json"), "AMD EPYC", "vm", runs, settings=settings,
                        machine=machine)
                result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(drawn_names(self.path("ab.svg")),
                                 [f"MCG (vm, 2026-12-22, {SETTING_TEXTS[index]})",
                                  f"MCG (vm, 2026-12-22, {text})"])
                # What they share stands below the title.
                shared = ", ".join(t for i, t in enumerate(SETTING_TEXTS) if i != index)
                self.assertTrue(shown(svg_texts(self.path("ab.svg")), shared))

    def test_a_file_that_names_no_settings_is_a_set_of_its_own(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm", [("MCG", 1, 700), ("MCG", 2, 1400)],
                settings=None)
        fixture(self.path("b.json"), "AMD EPYC", "vm", [("MCG", 1, 900), ("MCG", 2, 1800)],
                settings=None)
        result = plot(self.directory.name, "a.json", "b.json", "-o", "ab.svg")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(drawn_names(self.path("ab.svg")),
                         ["MCG (vm, 2026-12-22, Einstellungen unbekannt, a.json)",
                          "MCG (vm, 2026-12-22, Einstellungen unbekannt, b.json)"])

    def test_files_named_into_one_set_are_merged_and_what_differs_is_said(self):
        fixture(self.path("fill.json"), "AMD EPYC", "vm", [("MCG", 1, 3325), ("MCG", 2, 6000)])
        draw_only = dict(SETTINGS, write_to_memory=False, write_to_file=False)
        fixture(self.path("draw.json"), "AMD EPYC", "vm", [("MCG", 1, 509), ("MCG", 4, 2000)],
                settings=draw_only)
        fixture(self.path("other.json"), "AMD EPYC", "vm", [("MCG", 1, 100), ("MCG", 2, 200)],
                settings=dict(SETTINGS, buffer_mbyte=1))
        result = plot(self.directory.name, "--set", "beide=fill.json", "other.json",
                      "--set", "beide=draw.json", "-o", "named.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        # The other file's name says its settings in which the named set's files differ too.
        self.assertEqual(result.stdout, "MCG (vm, 2026-12-22, 1 MByte je Thread, Füllen, mit "
                                        "Dateien): 2 Punkte\nMCG (beide): 3 Punkte\n")
        notes = ["Satz beide fasst Dateien zusammen, die sich unterscheiden: Füllen / nur "
                 "Erzeugen, ohne Speichern; mit Dateien / ohne Dateien",
                 "MCG (beide) mit 1 Thread: Mittelwert aus 2 Läufen (fill.json, draw.json)"]
        self.assertEqual(result.stderr.splitlines(),
                         [f"Hinweis: zusammengefasst: {note}." for note in notes])
        texts = svg_texts(self.path("named.svg"))
        self.assertTrue(shown(texts, f"Zusammengefasst: {notes[0]}"), texts)
        self.assertTrue(shown(texts, notes[1]), texts)

    def test_sets_of_one_thread_count_are_bars_and_runs_of_instructions_pale(self):
        fixture(self.path("a.json"), "AMD EPYC", "vm",
                [("MCG", 4, 700), ("tarvix64", 4, 100)])
        fixture(self.path("b.json"), "AMD EPYC", "box", [("MCG", 8, 1400)])
        result = plot(self.directory.name, "a.json", "b.json", "-o", "bars.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "MCG (vm, 2026-12-22): 1 Punkt\n"
                                        "tarvix64 (vm, 2026-12-22): 1 Punkt\n"
                                        "MCG (box, 2026-12-22): 1 Punkt\n")
        svg = self.path("bars.svg")
        self.assertEqual(line_groups(svg), {})
        bars = groups(svg, "bar")
        self.assertEqual(list(bars), ["MCG (vm, 2026-12-22)", "tarvix64 (vm, 2026-12-22)",
                                      "MCG (box, 2026-12-22)"])
        style = {name: next(g.iter(SVG + "path")).get("style") for name, g in bars.items()}
        self.assertIn("fill-opacity", style["tarvix64 (vm, 2026-12-22)"])
        self.assertNotIn("fill-opacity", style["MCG (vm, 2026-12-22)"])
        # Each set's thread count beside its name, as the bars stand side by side.
        texts = svg_texts(svg)
        self.assertTrue(shown(texts, "vm, 2026-12-22, 4 Threads"), texts)
        self.assertTrue(shown(texts, "box, 2026-12-22, 8 Threads"), texts)

    def test_points_with_more_threads_than_allowed_processors_are_ringed(self):
        machine = dict(MACHINE_SETTINGS, num_cpus_allowed=2)
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("MCG", threads, 100 * threads) for threads in (1, 2, 4)], machine=machine)
        result = plot(self.directory.name, "r.json", "--rate-axis", "linear", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = self.path("r.svg")
        points = data_points(line_groups(svg)["MCG"])
        root = ElementTree.parse(svg).getroot()
        ring_group = next(g for g in root.iter(SVG + "g") if g.get("id") == "oversubscribed")
        rings = []
        for path in ring_group.iter(SVG + "path"):
            numbers = [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?", path.get("d"))]
            xs, ys = numbers[::2], numbers[1::2]
            rings.append(((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2))
        self.assertEqual(len(rings), 1)
        self.assertAlmostEqual(rings[0][0], points[2][0], places=2)
        self.assertAlmostEqual(rings[0][1], points[2][1], places=2)
        self.assertIn("erlaubte Prozessoren", svg_texts(svg))

    def test_the_best_pass_rate_instead_of_the_printed_one(self):
        # 16 MByte per worker: 1 thread with a best pass of 10 ms is 1600 MByte/s, 2 threads
        # with 5 ms 6400, 4 threads with 20 ms 3200.
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("MCG", 1, 700, (10000, 11000, 12000)), ("MCG", 2, 900, (5000, 6000, 8000)),
                 ("MCG", 4, 1000, (20000, 20000, 40000))])
        result = plot(self.directory.name, "r.json", "--best-pass", "--rate-axis", "linear",
                      "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        svg = self.path("r.svg")
        self.assertEqual(axis_scale(rates_and_heights(svg, {"MCG": (1600, 6400, 3200)})),
                         "linear")
        self.assertNotEqual(axis_scale(rates_and_heights(svg, {"MCG": (700, 900, 1000)})),
                            "linear")
        self.assertIn("MByte/s, bester Durchgang", svg_texts(svg))
        # A CSV names no buffer size: its runs have no best-pass rate, and say so.
        with open(self.path("r.csv"), "wb") as stream:
            stream.write(csv_file_with_host(b"vm"))
        result = plot(self.directory.name, "r.csv", "--best-pass", "-o", "c.svg")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(), [
            "Hinweis: MCG mit 1 Threads hat keine Rate des besten Durchgangs und fehlt im Bild.",
            "FEHLER: Die Dateien enthalten keine Läufe."])

    def test_a_logarithmic_axis_is_labelled_at_1_2_and_5_of_every_decade(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm",
                [("MCG", 1, 30), ("MCG", 2, 300), ("MCG", 4, 3000)])
        result = plot(self.directory.name, "r.json", "-o", "r.svg")
        self.assertEqual(result.returncode, 0, result.stderr)
        texts = set(svg_texts(self.path("r.svg")))
        self.assertLessEqual({"50", "100", "200", "500", "1000", "2000"}, texts)
        self.assertFalse({"300", "3000", "700"} & texts)

    def test_a_picture_name_without_its_format_is_refused_and_nothing_written(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm", [("MCG", 1, 700)])
        for name in ("r.jpg", "r", "r.png.txt"):
            with self.subTest(name=name):
                result = plot(self.directory.name, "r.json", "-o", name)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                self.assertEqual(result.stderr,
                                 f"FEHLER: {name}: das Format des Bildes folgt aus seiner "
                                 "Endung, und die ist weder .png noch .svg noch .pdf.\n")
                self.assertFalse(os.path.exists(self.path(name)))

    def test_version_and_the_missing_matplotlib_are_one_line_each(self):
        fixture(self.path("r.json"), "AMD EPYC", "vm", [("MCG", 1, 700)])
        result = plot(self.directory.name, "--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, f"tarvix-plot {TARVIX_VERSION}\n", ""))
        # -S leaves out the site directories, where Debian's matplotlib lives.
        without = subprocess.run(["/usr/bin/python3", "-S", TARVIX_PLOT, "r.json", "-o", "r.png"],
                                 cwd=self.directory.name, capture_output=True, text=True)
        self.assertEqual((without.returncode, without.stdout, without.stderr),
                         (1, "", "FEHLER: tarvix-plot braucht matplotlib für Python 3, Debian: "
                                 "apt install python3-matplotlib.\n"))
        self.assertFalse(os.path.exists(self.path("r.png")))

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


class ManualPage(unittest.TestCase):
    def test_the_manual_page_describes_exactly_the_options_of_the_program(self):
        usage = subprocess.run([TARVIX_PLOT, "--help"], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        option = r"(?<![\w-])(--?[a-z][a-z-]*)"
        program = {name for line in usage.stdout.splitlines() if line.startswith("  -")
                   for name in re.findall(option, line.split("  ")[1])}
        with open(TARVIX_PLOT_MAN_PAGE, encoding="utf-8") as stream:
            # roff's "\-" is a dash, its font changes ("\fR") no text.
            page = re.sub(r"\\f[RBIP]", "", stream.read().replace("\\-", "-"))
        section = page.split(".SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0].splitlines()
        documented = {name for previous, tag in zip(section, section[1:]) if previous == ".TP"
                      for name in re.findall(option, tag)}
        self.assertEqual(documented, program)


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


# The files of these calls name no settings, unlike box.json.
HOST_LINES = ["MCG (ab\ufffdcd, 2026-12-22, Einstellungen unbekannt): 1 Punkt",
              "MCG (box, 2026-12-22): 1 Punkt"]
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
                self.assertEqual(len(drawn_names(svg)), 2)
                if case.lines:
                    self.assertTrue(shown(svg_texts(svg),
                                          "ab\ufffdcd, 2026-12-22, Einstellungen unbekannt"))


if __name__ == "__main__":
    unittest.main()
