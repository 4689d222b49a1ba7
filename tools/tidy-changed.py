#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy over the given sources, skipping those it found clean before.

    tools/tidy-changed.py <build folder> <source>...

A source is checked once for every compile command the build folder's
compile_commands.json has for it, as clang-tidy itself does. A clean result is
remembered under a key made of everything the check reads: the source as the
preprocessor gives it with its comments (so its own text, every header it
includes, the build's generated files and the NOLINT comments), each compile
command, .clang-tidy and clang-tidy's version. The same key later needs no
second check; any change to what the key covers checks the source again.
Findings are never remembered, so a source with a finding fails every run.

The results live outside the source tree, in $XDG_CACHE_HOME/velk/tidy
(~/.cache/velk/tidy), and the oldest are dropped beyond a bounded number.
Paths under the source folder enter the key relative to it, so a clone in
another folder uses the results of an earlier one.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
import time
from pathlib import Path

TIDY = "clang-tidy-14"
# Bump when what goes into the key changes.
KEY_FORMAT = b"velk-tidy-key 1\n"
# Results kept; the least recently used go first beyond it.
MOST_RESULTS = 4000


def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(Path.home(), ".cache")
    folder = Path(base) / "velk" / "tidy"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def preprocess_command(arguments):
    """The compile command turned into one that writes the preprocessed
    source, comments kept, to standard output."""
    out = []
    skip = False
    for arg in arguments:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(arg)
    return out + ["-E", "-C"]


def key_of(root, common, source, entries):
    if not entries:
        return None
    digest = hashlib.sha256(common)
    digest.update(os.path.relpath(source, root).encode() + b"\n")
    prefix = root.encode()
    for entry in entries:
        command = preprocess_command(arguments_of(entry))
        digest.update(json.dumps([a.replace(root, "@") for a in command]).encode() + b"\n")
        run = subprocess.run(command, cwd=entry["directory"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
        if run.returncode != 0:
            return None  # no key: check it, and let clang-tidy say why
        digest.update(run.stdout.replace(prefix, b"@"))
    return digest.hexdigest()


def check(build, root, common, cache, source, entries):
    """Returns (source, output, clean, from_cache)."""
    key = key_of(root, common, source, entries)
    if key is not None:
        stamp = cache / key
        if stamp.exists():
            os.utime(stamp)
            return source, "", True, True
    run = subprocess.run([TIDY, "-p", build, "--quiet", source], cwd=root,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)
    clean = run.returncode == 0
    if clean and key is not None:
        (cache / key).touch()
    return source, run.stdout, clean, False


def prune(cache):
    stamps = sorted(cache.iterdir(), key=lambda p: p.stat().st_mtime)
    for stamp in stamps[: max(0, len(stamps) - MOST_RESULTS)]:
        stamp.unlink(missing_ok=True)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.getcwd()
    build = os.path.abspath(sys.argv[1])
    wanted = {os.path.abspath(s) for s in sys.argv[2:]}
    database = json.loads(Path(build, "compile_commands.json").read_text())
    commands = {}
    for entry in database:
        source = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        if source in wanted:
            commands.setdefault(source, []).append(entry)
    # Sources the build does not compile (the benchmark's) have no flags to
    # be checked with.
    left_out = len(wanted - commands.keys())

    version = subprocess.run([TIDY, "--version"], stdout=subprocess.PIPE, check=True).stdout
    common = KEY_FORMAT + version + Path(root, ".clang-tidy").read_bytes()
    cache = cache_folder()
    started = time.monotonic()
    failed = []
    checked = 0
    remembered = 0
    jobs = os.cpu_count() or 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(check, build, root, common, cache, source, entries)
                   for source, entries in sorted(commands.items())]
        for future in concurrent.futures.as_completed(futures):
            source, output, clean, from_cache = future.result()
            remembered += from_cache
            checked += not from_cache
            if not clean:
                failed.append(source)
                sys.stdout.write(output)
    prune(cache)
    took = time.monotonic() - started
    print(f"clang-tidy: {checked} sources checked, {remembered} found clean before "
          f"and unchanged, {len(failed)} with findings, {left_out} not built here "
          f"({took:.0f} s)")
    for source in sorted(failed):
        print(f"  findings in {os.path.relpath(source, root)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
