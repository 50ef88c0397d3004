"""The table scripts/bench-compare prints: per benchmark row, the median of
each build's runs and their ratio (HEAD over BASE).

    python3 scripts/bench_table.py RESULTS_FOLDER cpu|real BASE_NAME

RESULTS_FOLDER holds each run's JSON output as base-<run>.json and
head-<run>.json.
"""
import glob
import json
import statistics
import sys


def measured(benchmarks):
    """The rows that measure one run each: every iteration row, and the
    median of a benchmark that reports its repetitions' aggregates only
    (it has no iteration row), under the benchmark's own name."""
    iterated = {row.get("run_name", row["name"]) for row in benchmarks if row.get("run_type", "iteration") == "iteration"}
    for row in benchmarks:
        if row.get("run_type", "iteration") == "iteration":
            yield row["name"], row
        elif row.get("aggregate_name") == "median" and row["run_name"] not in iterated:
            yield row["run_name"], row


def rows(folder, side, key):
    times, errors, units, order = {}, {}, {}, []
    for path in sorted(glob.glob(f"{folder}/{side}-*.json")):
        with open(path) as file:
            for name, row in measured(json.load(file)["benchmarks"]):
                if name not in times and name not in errors:
                    order.append(name)
                if row.get("error_occurred"):
                    errors[name] = row.get("error_message", "error")
                    continue
                times.setdefault(name, []).append(row[key])
                units[name] = row.get("time_unit", "ns")
    return times, errors, units, order


def shown(times, errors, units, name):
    if name in errors:
        return "error", None
    if name not in times:
        return "-", None
    median = statistics.median(times[name])
    return f"{median:.4g} {units[name]}", median


def table(folder, measure, short):
    """The lines printed for the runs in `folder`."""
    key = measure + "_time"
    base, base_errors, base_units, base_order = rows(folder, "base", key)
    head, head_errors, head_units, head_order = rows(folder, "head", key)
    names = head_order + [name for name in base_order if name not in head_order]
    width = max([len(name) for name in names] + [4])
    lines = [f"{measure} time, median of each build's runs; ratio HEAD / {short}",
             f"{'row':<{width}}  {short:>14}  {'HEAD':>14}  ratio"]
    for name in names:
        base_text, base_median = shown(base, base_errors, base_units, name)
        head_text, head_median = shown(head, head_errors, head_units, name)
        same_unit = base_units.get(name) == head_units.get(name)
        ratio = f"{head_median / base_median:.2f}" if base_median and head_median is not None and same_unit else "-"
        lines.append(f"{name:<{width}}  {base_text:>14}  {head_text:>14}  {ratio}")
    for side, errors in (("BASE", base_errors), ("HEAD", head_errors)):
        for name, message in errors.items():
            lines.append(f"{side} {name}: {message}")
    return lines


if __name__ == "__main__":
    print("\n".join(table(*sys.argv[1:4])))
