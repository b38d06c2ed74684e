"""Merges the rounds that hyperfine exported as JSON and prints one table of
medians, with a ratio of medians against one command.

Usage: medians.py --title TITLE (--numerator NAME | --denominator NAME)
                  [--command NAME]... JSON...
The ratio is NAME's median over the row's (--numerator) or the row's over
NAME's (--denominator); --command picks the rows, else all in the files' order.
"""
import argparse
import json
import statistics

parser = argparse.ArgumentParser()
parser.add_argument("--title", required=True, help="heading of the ratio column")
fixed = parser.add_mutually_exclusive_group(required=True)
fixed.add_argument("--numerator")
fixed.add_argument("--denominator")
parser.add_argument("--command", action="append", dest="commands")
parser.add_argument("files", nargs="+")
args = parser.parse_args()

times = {}
for path in args.files:
    with open(path) as file:
        for result in json.load(file)["results"]:
            times.setdefault(result["command"], []).extend(result["times"])

# Medians: other work on the machine shows up as outliers that move the mean.
median = {name: statistics.median(samples) for name, samples in times.items()}
print(f"| Command | Median [ms] | Mean [ms] | Min [ms] | {args.title} |")
print("|:---|---:|---:|---:|---:|")
for name in args.commands or times:
    samples = times[name]
    if args.numerator:
        ratio = median[args.numerator] / median[name]
    else:
        ratio = median[name] / median[args.denominator]
    print(f"| {name} | {median[name] * 1000:.3f} | {statistics.mean(samples) * 1000:.3f} | "
          f"{min(samples) * 1000:.3f} | {ratio:.2f} |")
