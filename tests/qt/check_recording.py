#!/usr/bin/env python3
"""Replays a recorded game and compares it with what the live windows showed.

usage: check_recording.py REPLAY_TOOL RECORDING WITNESS [MIN_HOLDS]

WITNESS holds, for each end of a run, "@BYTES" (how much of the recording had been written
when its box opened) and the live state as a dump. A dump is put into the recording at each
of those places; the replay's dumps there must be the live ones, line for line, and
`--runs` must list every run whose box was closed. With MIN_HOLDS, the recording must say at
least that many times that the game woke late.
"""
import subprocess
import sys


def split_witness(text):
    """[(bytes, dump text)] in the order the runs ended."""
    entries = []
    for chunk in text.split("@")[1:]:
        offset, _, dump = chunk.partition("\n")
        entries.append((int(offset), dump))
    return entries


def dumps_of(output):
    parts = output.split("--- t=")[1:]
    return ["--- t=" + part for part in parts]


def main():
    tool, recording_path, witness_path = sys.argv[1:4]
    min_holds = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    recording = open(recording_path, "rb").read().decode("utf-8")
    witness = split_witness(open(witness_path, encoding="utf-8").read())
    problems = []
    if not witness:
        problems.append("no run ended in the live game")
    lines = recording.splitlines()
    allowed = ("wait ", "hold ", "click ", "close ", "raise ")
    for number, line in enumerate(lines[1:], start=2):
        if not (line.startswith(allowed) or line == "ok"):
            problems.append(f"line {number} is no command of a recording: {line!r}")
    if not lines or not lines[0].startswith("game 1.0.0.0 "):
        problems.append("the recording does not start with its header")
    if not recording.endswith("\nclose Form1\n"):
        problems.append("the recording does not end with the title window's close")
    holds = sum(1 for line in lines if line.startswith("hold "))
    if holds < min_holds:
        problems.append(f"only {holds} late wake-ups recorded, {min_holds} expected at least")

    script = ""
    at = 0
    for offset, _ in witness:
        script += recording[at:offset] + "dump\n"
        at = offset
    script += recording[at:]
    replayed = subprocess.run([tool, "-"], input=script.encode(), capture_output=True)
    if replayed.returncode != 0 or replayed.stderr:
        problems.append(f"the replay ended with {replayed.returncode}: {replayed.stderr.decode()}")
    replayed_dumps = dumps_of(replayed.stdout.decode("utf-8"))
    if len(replayed_dumps) != len(witness):
        problems.append(f"{len(witness)} ends of a run live, {len(replayed_dumps)} replayed")
    for index, ((_, live), again) in enumerate(zip(witness, replayed_dumps), start=1):
        if live != again:
            differ = [f"  live {a!r} / replayed {b!r}"
                      for a, b in zip(live.splitlines(), again.splitlines()) if a != b]
            problems.append(f"end of run {index} differs:\n" + "\n".join(differ[:10]))

    runs = subprocess.run([tool, "--runs", recording_path], capture_output=True)
    listed = runs.stdout.decode().splitlines()
    if runs.returncode != 0 or len(listed) != len(witness):
        problems.append(f"--runs listed {listed} (status {runs.returncode}) for "
                        f"{len(witness)} runs")
    for (_, live), line in zip(witness, listed):
        distance = next(l for l in live.splitlines() if l.startswith("frmMain.lblmetru.Caption="))
        if line.split(" ")[1] != distance.split("=", 1)[1]:
            problems.append(f"--runs says {line!r}, the live distance was {distance!r}")

    if problems:
        print("\n".join(problems), file=sys.stderr)
        print("--- the recording:\n" + recording, file=sys.stderr)
        return 1
    print(f"{len(witness)} runs, {len(lines)} lines, {holds} late wake-ups: replayed as played")
    return 0


if __name__ == "__main__":
    sys.exit(main())
