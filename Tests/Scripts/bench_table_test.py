#!/usr/bin/env python3
"""The table of scripts/bench-compare from runs of google-benchmark's JSON
output: a benchmark that reports its repetitions' aggregates only gets a
row from its medians, one that reports every repetition is not counted
twice through its aggregates, and an error shows as such."""

import json
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.path.insert(0, os.path.join(REPOSITORY, "scripts"))

import bench_table  # noqa: E402


def iteration(name, cpu, **extra):
    return {"name": name, "run_name": name, "run_type": "iteration", "cpu_time": cpu, "real_time": cpu, "time_unit": "us", **extra}


def aggregate(run_name, kind, cpu):
    return {"name": f"{run_name}_{kind}", "run_name": run_name, "run_type": "aggregate", "aggregate_name": kind,
            "cpu_time": cpu, "real_time": cpu, "time_unit": "us"}


AGGREGATES_ONLY = "closureWork/500/repeats:5"
REPEATED = "titleFlood/repeats:2"


def run(scale):
    """One run's rows, every time multiplied by `scale`."""
    return [
        iteration("plain/64", 10 * scale),
        aggregate(AGGREGATES_ONLY, "mean", 30 * scale),
        aggregate(AGGREGATES_ONLY, "median", 20 * scale),
        aggregate(AGGREGATES_ONLY, "stddev", 1 * scale),
        iteration(REPEATED, 4 * scale),
        iteration(REPEATED, 6 * scale),
        aggregate(REPEATED, "mean", 500),
        aggregate(REPEATED, "median", 500),
        iteration("broken", 0, error_occurred=True, error_message="no window found"),
    ]


class BenchTable(unittest.TestCase):
    def table(self, base_scales, head_scales):
        with tempfile.TemporaryDirectory() as folder:
            for side, scales in (("base", base_scales), ("head", head_scales)):
                for number, scale in enumerate(scales, 1):
                    with open(os.path.join(folder, f"{side}-{number}.json"), "w") as file:
                        json.dump({"benchmarks": run(scale)}, file)
            return bench_table.table(folder, "cpu", "abc123")

    def row(self, lines, name):
        found = [line.split() for line in lines if line.split()[:1] == [name]]
        self.assertEqual(len(found), 1, f"one row named {name} in:\n" + "\n".join(lines))
        return found[0]

    def test_rows_and_ratios(self):
        lines = self.table(base_scales=[1, 1, 3], head_scales=[2, 2, 2])
        cases = [
            # name, base median, head median, ratio
            ("plain/64", "10", "20", "2.00"),
            # The medians' median over the runs.
            (AGGREGATES_ONLY, "20", "40", "2.00"),
            # The median of every repetition of every run (4, 6, 4, 6, 12, 18);
            # the aggregates count not at all (they would be 500).
            (REPEATED, "6", "10", "1.67"),
        ]
        for name, base, head, ratio in cases:
            with self.subTest(name=name):
                self.assertEqual(self.row(lines, name), [name, base, "us", head, "us", ratio])
        self.assertEqual(self.row(lines, "broken"), ["broken", "error", "error", "-"])
        self.assertIn("HEAD broken: no window found", lines)
        self.assertFalse([line for line in lines if "_median" in line or "_mean" in line], "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
