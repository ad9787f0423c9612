#!/usr/bin/env bash
# Start-up cost of a pipeline stage: the CPU time (user and system) of
# vorlund -fn NULL on a stream of one vector of 16 points, started directly
# (no shell in between) many times; this build, optionally another build,
# and cat as a yardstick, in alternating rounds so that all see the same
# machine load. Prints the smallest, lower-quartile and median time of each.
#
#   bench/startup.sh [build-dir] [other-build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 200).
set -euo pipefail

build=${1:-build}
vorlund=$(cd "$build/bin" && pwd)/vorlund
[ -x "$vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }
programs=("this=$vorlund -fn NULL")
if [ -n "${2:-}" ]; then
    other=$(cd "$2/bin" && pwd)/vorlund
    [ -x "$other" ] || { echo "no vorlund in $2/bin" >&2; exit 1; }
    programs+=("other=$other -fn NULL")
fi
programs+=("cat=$(command -v cat)")

work=$(mktemp -d "${TMPDIR:-/tmp}/vlstartup.XXXXXX")
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "${VL_BENCH_RUNS:-200}" "${programs[@]}" <<'PY'
import os, statistics, struct, sys

work, runs, programs = sys.argv[1], int(sys.argv[2]), [p.split("=", 1) for p in sys.argv[3:]]
h = [0.0] * 512
h[1], h[2], h[9] = 4008636160.0, 2.345, 2
h[24:28] = [2, 1, 3, 4]
h[99] = h[97] = h[95] = 16
h[219], h[15], h[32] = 1, 1, 1
h[55], h[56], h[106] = 1, 1, 1
h[442], h[443] = 1, 1
stream = os.path.join(work, "stream")
with open(stream, "wb") as f:
    f.write(struct.pack("512f", *h) + bytes(64))

times = {name: [] for name, _ in programs}
for _ in range(runs):
    for name, command in programs:
        words = command.split()
        actions = [(os.POSIX_SPAWN_OPEN, 0, stream, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, os.path.join(work, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
        pid = os.posix_spawn(words[0], words, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        if status != 0:
            sys.exit(f"{command} failed")
        times[name].append(1000 * (usage.ru_utime + usage.ru_stime))

print(f"CPU time of one stage (user + system), ms, {runs} runs")
print(f"{'':8} {'min':>7} {'q1':>7} {'median':>7}")
for name, _ in programs:
    t = sorted(times[name])
    print(f"{name:8} {t[0]:7.2f} {t[len(t) // 4]:7.2f} {statistics.median(t):7.2f}")
PY
