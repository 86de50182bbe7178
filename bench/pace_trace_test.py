#!/usr/bin/env python3
"""bench/pace.py --trace: how a late tick's lateness is split into the machine's part and the
program's own, on perf script lines made up here for one thread (tid 100) that ticks every
50 ms, woken by its own timer (kernel address 0xaaa) as the game's precise wake-up is."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pace  # noqa: E402

TID = 100
MS = 1_000_000
TIMER = "hrtimer=0xaaa function=timerfd_tmrproc"
OTHER_TIMER = "hrtimer=0xbbb function=hrtimer_wakeup"


def line(ns, cpu, event, text):
    return f"[{cpu:03d}] {ns // 1_000_000_000}.{ns % 1_000_000_000:09d}: {event}: {text}"


def sleep(ns, cpu=1, tid=TID):
    return line(ns, cpu, "sched:sched_switch", f"prev_comm=game prev_pid={tid} prev_prio=120 "
                f"prev_state=S ==> next_comm=swapper/1 next_pid=0 next_prio=120")


def preempted(ns, cpu=1):
    return line(ns, cpu, "sched:sched_switch", f"prev_comm=game prev_pid={TID} prev_prio=120 "
                f"prev_state=R ==> next_comm=Xvfb next_pid=7 next_prio=120")


def wake(ns, cpu=1, tid=TID):
    return line(ns, cpu, "sched:sched_wakeup", f"comm=game pid={tid} prio=120 target_cpu=001")


def run(ns, cpu=1, tid=TID):
    return line(ns, cpu, "sched:sched_switch", f"prev_comm=swapper/1 prev_pid=0 prev_prio=120 "
                f"prev_state=R ==> next_comm=game next_pid={tid} next_prio=120")


def expiry(ns, timer=TIMER, cpu=1):
    return line(ns, cpu, "timer:hrtimer_expire_entry", f"{timer} now={ns}")


def arm(ns, armed_for, timer=TIMER, cpu=1):
    return line(ns, cpu, "timer:hrtimer_start", f"{timer} expires={armed_for} "
                f"softexpires={armed_for} mode=ABS was_armed=0")


def on_time(due):
    """An instant whose timer wakes the thread at once: the tick starts 50 us late."""
    return [expiry(due), wake(due + 10_000), run(due + 20_000), sleep(due + 2 * MS)]


def trace_of(late_instant):
    """The thread's trace: seven instants on time every 50 ms, then `late_instant` (its lines),
    and something else on the machine later, where the recording ends."""
    lines = [sleep(1 * MS)]
    for due in range(50 * MS, LATE_DUE, 50 * MS):
        lines += on_time(due)
    lines += late_instant
    lines.append(line(500 * MS, 2, "sched:sched_wakeup", "comm=other pid=5 prio=120"))
    return pace.parse_sched(lines, [TID])[TID]


LATE_DUE = 400 * MS


def split(late_instant, start):
    """The (lateness, lateness less the machine's part) in ms of the instant due at LATE_DUE
    whose tick starts at `start` ns after it."""
    tick = ("frmMain.Tsukoa", 50, LATE_DUE, LATE_DUE + start, LATE_DUE + start + 10_000,
            LATE_DUE + start + MS)
    return pace.own_lateness(trace_of(late_instant), [tick], 0)[0]


class SplitTest(unittest.TestCase):
    def test_the_machines_part_and_the_programs_own(self):
        due = LATE_DUE
        cases = [
            # (what, the late instant's lines, its tick's start after due (ns), own (ms))
            ("its timer on time, the wake-up reaching its CPU 1.5 ms late",
             [expiry(due, cpu=2), wake(due + 1_500_000), run(due + 1_520_000)], 1_570_000,
             0.05),
            ("its timer expiring 2 ms late",
             [expiry(due + 2 * MS), wake(due + 2_010_000), run(due + 2_020_000)], 2_070_000,
             0.05),
            ("woken 1.2 ms late by something else (an X event), not a timer of its own",
             [expiry(due + 1_200_000, timer=OTHER_TIMER, cpu=3), wake(due + 1_200_000),
              run(due + 1_210_000)], 1_260_000, 1.25),
            ("woken on time, then kept from a CPU for 1.3 ms",
             [expiry(due), wake(due + 10_000), run(due + 1_310_000)], 1_360_000, 0.05),
            ("running since before its due instant, taken off its CPU for 2 ms",
             [run(due - 3 * MS), preempted(due - MS), run(due + MS)], 1_040_000, 0.04),
            ("busy through its due instant: all its own", [run(due - 3 * MS)], 1_800_000, 1.8),
            ("its timer armed for its due instant, expiring 2 ms late",
             [arm(due - 40 * MS, due), expiry(due + 2 * MS), wake(due + 2_010_000),
              run(due + 2_020_000)], 2_070_000, 0.05),
            ("its timer armed for 0.8 ms after its due instant (a Qt timer's whole ms)",
             [arm(due - 40 * MS, due + 800_000), expiry(due + 800_000), wake(due + 810_000),
              run(due + 820_000)], 870_000, 0.85),
        ]
        for what, instant, start, own in cases:
            with self.subTest(what):
                late, left = split(instant, start)
                self.assertAlmostEqual(late, start / 1e6, places=6)
                self.assertAlmostEqual(left, own, places=6)

    def test_a_timer_that_does_not_wake_the_thread_is_not_its_own(self):
        # A timer that fires as often as the thread's, but 5 ms before each of its wake-ups, is
        # not the thread's: when it happens to expire just before a late wake-up, the lateness
        # stays the program's own.
        due = LATE_DUE
        lines = [sleep(1 * MS)]
        for before in range(50 * MS, due, 50 * MS):
            lines += [expiry(before - 5 * MS, timer=OTHER_TIMER), *on_time(before)]
        lines += [expiry(due + 1_000_000, timer=OTHER_TIMER), wake(due + 1_100_000),
                  run(due + 1_110_000), sleep(due + 2 * MS)]
        trace = pace.parse_sched(lines, [TID])[TID]
        tick = ("frmMain.Tsukoa", 50, due, due + 1_150_000, due + 1_200_000, due + 2 * MS)
        (late, own), = pace.own_lateness(trace, [tick], 0)
        self.assertAlmostEqual(own, late - 0.01, places=6)  # only the wait for a CPU is not

    def test_a_cpu_taken_away_while_the_thread_runs(self):
        # The scheduler's tick comes every 4 ms on the thread's CPU, on its boundary, but once
        # 1.5 ms late while the thread runs through its due instant: the host had the CPU.
        due = LATE_DUE
        boundary = due - 500_000

        def scheduler_ticks(late):
            return [expiry(at + (late if at == boundary else 0),
                           timer="hrtimer=0xccc function=tick_nohz_handler")
                    for at in range(boundary - 80 * MS, boundary + 20 * MS, 4 * MS)]

        for late, own in ((1_500_000, 2.0 - 1.0), (100_000, 2.0)):
            with self.subTest(tick_late_ns=late):
                lines = [sleep(1 * MS), *scheduler_ticks(late), run(due - 3 * MS),
                         sleep(due + 3 * MS),
                         line(500 * MS, 2, "sched:sched_wakeup", "comm=other pid=5 prio=120")]
                trace = pace.parse_sched(lines, [TID])[TID]
                tick = ("frmMain.Tsukoa", 50, due, due + 2 * MS, due + 2_100_000, due + 3 * MS)
                (late_ms, left), = pace.own_lateness(trace, [tick], 0)
                self.assertAlmostEqual(late_ms, 2.0, places=6)
                self.assertAlmostEqual(left, own, places=6)


if __name__ == "__main__":
    unittest.main()
