#!/usr/bin/python3
"""The folders of src/ depend on each other in one direction only (docs/architecture.md).

Every #include "..." of a file in src/ must name a folder that the file's own folder may
depend on, and only the platform layer may ask which operating system it is built for.
"""

import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else "src")

# Each folder and the folders its files may include, itself among them.
ALLOWED = {
    "platform": {"platform"},
    "generators": {"generators", "platform"},
    "tarvixck": {"tarvixck", "generators", "platform"},
    "tarvix-verify": {"tarvix-verify", "tarvix/common", "generators", "platform"},
    "tarvix-plot": {"tarvix-plot", "generators", "platform"},
    "tarvix-stream": {"tarvix-stream", "tarvix/plan", "tarvix/bench", "tarvix/common",
                      "generators", "platform"},
    "tarvix/common": {"tarvix/common", "generators", "platform"},
    "tarvix/bench": {"tarvix/bench", "tarvix/common", "generators", "platform"},
    "tarvix/plan": {"tarvix/plan", "tarvix/bench", "tarvix/common", "generators", "platform"},
    "tarvix/results": {"tarvix/results", "tarvix/plan", "tarvix/bench", "tarvix/common",
                       "generators", "platform"},
    "tarvix/command_line": {"tarvix/command_line", "tarvix/plan", "tarvix/bench",
                            "tarvix/common", "generators", "platform"},
    "tarvix/driver": {"tarvix/driver", "tarvix/command_line", "tarvix/results", "tarvix/plan",
                      "tarvix/bench", "tarvix/common", "generators", "platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    relative = path.relative_to(SOURCE).parent.as_posix()
    for folder in sorted(ALLOWED, key=len, reverse=True):
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def source_files():
    return [p for p in sorted(SOURCE.rglob("*")) if p.suffix in (".h", ".cpp", ".in")]


class IncludeDirection(unittest.TestCase):
    def test_every_source_lies_in_a_known_folder(self):
        for path in source_files():
            self.assertIsNotNone(folder_of(path), f"{path}: a folder the layering does not know")

    def test_includes_point_down_only(self):
        for path in source_files():
            folder = folder_of(path)
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                target = folder_of(SOURCE / included)
                self.assertIn(target, ALLOWED.get(folder, set()),
                              f"{path} includes {included}")

    def test_only_the_platform_layer_asks_for_the_operating_system(self):
        for path in source_files():
            if folder_of(path) == "platform":
                continue
            self.assertNotIn("_WIN32", path.read_text(encoding="utf-8"), f"{path}")


if __name__ == "__main__":
    unittest.main()
