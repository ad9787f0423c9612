#!/usr/bin/env bash
# Start-up cost of a THREAD child: the CPU time (user and system, the child
# scripts and their stages included) of THREAD with 8 children running NULL
# on a stream of 8 vectors of 16 points, less that of one NULL stage on the
# same stream, per child; and the script's own share of it, that per-child
# time less one NULL stage (the child's worker costs what any stage costs).
# The same with one child shows what a child costs when no other starts at
# the same time (starting processes side by side costs each of them more on
# a virtual machine); a NULL stage alone is the worker's own start-up, and
# /bin/true what starting any program costs here. Eight sh or csh scripts
# running the same stage, started together, show what starting that many
# children side by side costs whatever starts them.
# As a yardstick, sh's share of running the same stage (sh -c "vorlund -fn
# NULL", less that stage) is timed in the same rounds, and so is the share
# of csh running a script of THREAD's form with that stage, started with the
# soft open-file limit of this shell (as THREAD started its children before)
# and with the 64 THREAD now starts them with. This build and,
# optionally, another build (an older
# one, say) run in alternating rounds, so that both see the same machine
# load; the figure is the median per-child time, and with two builds also the
# median over the rounds of the ratio within a round. The outputs must be the
# same bytes.
#
#   bench/thread_start.sh [build-dir] [other-build-dir]
#
# Environment: VL_BENCH_RUNS (rounds, default 20).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build}
builds=("this=$(cd "$build/bin" && pwd)")
[ -x "${builds[0]#*=}/vorlund" ] || { echo "no vorlund in $build/bin" >&2; exit 1; }
if [ -n "${2:-}" ]; then
    builds+=("other=$(cd "$2/bin" && pwd)")
    [ -x "${builds[1]#*=}/vorlund" ] || { echo "no vorlund in $2/bin" >&2; exit 1; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vlthread.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

source "$here/timing.sh"
complex_stream stream 16 8

/usr/bin/python3 - "${VL_BENCH_RUNS:-20}" "${builds[@]}" <<'PY'
import os, statistics, sys

runs, builds = int(sys.argv[1]), [b.split("=", 1) for b in sys.argv[2:]]
children = 8

def cpu(bin_dir, words, out, program=None):
    """CPU time in ms of one run, its waited-for descendants included."""
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    actions = [(os.POSIX_SPAWN_OPEN, 0, "stream", os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    program = program or f"{bin_dir}/vorlund"
    pid = os.posix_spawn(program, [os.path.basename(program)] + words, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit(f"{bin_dir}/vorlund {' '.join(words)} failed")
    return 1000 * (usage.ru_utime + usage.ru_stime)

thread = ["-fn", "THREAD", "-threadCount", str(children), "-thread", "vorlund", "-fn", "NULL"]
with open("child.com", "w") as f:
    f.write("#!/bin/csh\nvorlund -fn NULL\nexit 0\n")
os.chmod("child.com", 0o755)

def together(bin_dir, program, words):
    """CPU ms per process of `children` runs of a program started side by
    side, less one NULL stage each: what starting that many children costs
    this machine whatever starts them."""
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(64, soft), hard))
    try:
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        pids = []
        for i in range(children):
            actions = [(os.POSIX_SPAWN_OPEN, 0, "stream", os.O_RDONLY, 0),
                       (os.POSIX_SPAWN_OPEN, 1, f"together.{i}", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
            pids.append(os.posix_spawn(program, [os.path.basename(program)] + words, env, file_actions=actions))
        for pid in pids:
            if os.waitpid(pid, 0)[1] != 0:
                sys.exit(f"{program} failed")
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return 1000 * (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) / children
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

def csh_share(bin_dir, limit):
    """CPU ms of the csh script less the stage it runs, at a soft limit."""
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(limit, soft), hard))
    try:
        return cpu(bin_dir, [], "csh.out", os.path.abspath("child.com"))
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

per_child = {name: [] for name, _ in builds}
one_child = {name: [] for name, _ in builds}
stage = {name: [] for name, _ in builds}
floor = []
csh = {"csh, this shell's limit": [], "csh, limit 64": []}
side = {"sh": [], "csh": []}
script = {name: [] for name, _ in builds}
shell = []
ratios = []
for r in range(runs):
    order = builds if r % 2 == 0 else builds[::-1]
    got = {}
    for name, bin_dir in order:
        plain = cpu(bin_dir, ["-fn", "NULL"], f"plain.{name}")
        got[name] = (cpu(bin_dir, thread, f"thread.{name}") - plain) / children
        per_child[name].append(got[name])
        script[name].append(got[name] - plain)
        one_child[name].append(cpu(bin_dir, thread[:2] + ["-threadCount", "1"] + thread[4:], f"one.{name}") - plain)
        stage[name].append(plain)
    if len(builds) == 2:
        ratios.append(got["this"] / got["other"])
    this_dir = builds[0][1]
    floor.append(cpu(this_dir, [], "true.out", "/bin/true"))
    plain = cpu(this_dir, ["-fn", "NULL"], "plain.sh")
    shell.append(cpu(this_dir, ["-c", "vorlund -fn NULL"], "sh.out", "/bin/sh") - plain)
    csh["csh, this shell's limit"].append(csh_share(this_dir, 1 << 30) - plain)
    csh["csh, limit 64"].append(csh_share(this_dir, 64) - plain)
    side["sh"].append(together(this_dir, "/bin/sh", ["-c", "vorlund -fn NULL"]) - plain)
    side["csh"].append(together(this_dir, os.path.abspath("child.com"), []) - plain)

outputs = {open(f"{kind}.{name}", "rb").read() for name, _ in builds for kind in ("plain", "thread", "one")}
print("outputs:", "the same" if len(outputs) == 1 else "DIFFERENT")
print(f"THREAD child start-up, CPU ms per child ({children} children), {runs} rounds")
print(f"{'':8} {'q1':>7} {'median':>7} {'script':>7} {'1 child':>7} {'stage':>7}")
for name, _ in builds:
    t = sorted(per_child[name])
    print(f"{name:8} {t[len(t) // 4]:7.2f} {statistics.median(t):7.2f} {statistics.median(script[name]):7.2f}"
          f" {statistics.median(one_child[name]):7.2f} {statistics.median(stage[name]):7.2f}")
print(f"{'true':8} {'':7} {'':7} {'':7} {'':7} {statistics.median(floor):7.2f}  (/bin/true, any program's start)")
print(f"{'sh':8} {'':7} {'':7} {statistics.median(shell):7.2f}  (sh -c running the same stage)")
for name, t in csh.items():
    print(f"{'csh':8} {'':7} {'':7} {statistics.median(t):7.2f}  ({name})")
for name, t in side.items():
    print(f"{name + ' x' + str(children):8} {'':7} {'':7} {statistics.median(t):7.2f}  ({name}'s share, running the same stage, {children} started together; per child)")
if ratios:
    print(f"this/other: {statistics.median(ratios):.2f}")
PY
