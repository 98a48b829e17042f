#!/usr/bin/python3
"""Side-by-side benchmark of huecoat against a reference loop, cp and the usual in-place tools.

Generates text files of random-length lines (0 to 79 printable bytes, CR LF)
on tmpfs and on a disk-backed directory and runs, on the same inputs and in
interleaved rounds: huecoat; the reference loop (bench/reference_loop.cpp,
built here: the same bytes in 1 MiB blocks with memchr); the floor
(bench/floor_loop.c: the same reads, as many bytes written, no work a line);
cp; and the fastest sed -i, mawk + mv and perl -pi scripts found for the same
job. Every tool's file is checked byte for byte against huecoat's (the
floor's by its size), and the reference loop's echo against huecoat's echo.
Beside them: lines all of one length; the 2 and 20 KiB run; huecoat.exe
under wine against a Windows reference loop (bench/reference_loop_win.c);
HUECOAT.COM in DOSBox against a DOS reference loop
(bench/dos_reference_loop.cpp) at two fixed cycle counts.

Also: peak RSS of every tool (the kernel's count, from wait4 in bench/timed_run.c); the flush to
stable storage on the disk; a 20,000-line bulletin redirected against cp and
on a pseudo-terminal against cat of the same decorated text; the start-up
(strace -c, ld.so statistics); and the goals, each met or its distance.

Every figure is the median of its rounds with the minimum and maximum beside
it; a ratio is taken round by round (the two runs of a pair are neighbours)
and its median, minimum and maximum given. With --write-results the figures
replace the measured part of bench/RESULTS.md.

Not part of the tests: nothing here passes or fails a build.
"""

import argparse
import ctypes
import hashlib
import os
import pty
import random
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(REPO, "bench")
ESC = "\x1b"
MIB = 1 << 20
BEGIN_MARK = "<!-- bench.py: measured figures begin -->"
END_MARK = "<!-- bench.py: measured figures end -->"

# Goals of the work, as stated for the benchmark.
GOAL_TO_REFERENCE = 1.10  # huecoat / reference loop, wall, each size, tmpfs and disk
GOAL_USER_TO_REFERENCE = 1.5  # huecoat / reference loop, user time (a line), tmpfs
GOAL_TO_CP_UNPADDED = 3.0  # huecoat / cp, tmpfs, no padding
GOAL_BULLETIN_TO_CP = 1.4  # 20,000-line bulletin, redirected, huecoat / cp
GOAL_TERMINAL_TO_CAT = 1.5  # bulletin on a pseudo-terminal, huecoat / cat
GOAL_RSS_KIB = 4096
GOAL_TO_FLOOR = 1.15  # huecoat / the floor (bench/floor_loop.c), wall, tmpfs
GOAL_ONE_LENGTH_USER = 1.2  # lines all of one length: huecoat / reference loop, user time
GOAL_SMALL_TO_REFERENCE = 1.0  # 2 and 20 KiB runs: huecoat / reference loop, wall
GOAL_SMALL_CALLS = 100  # system calls of a small run
GOAL_WINE_TO_REFERENCE = 1.10  # huecoat.exe / the Windows reference loop under wine, wall
GOAL_DOS_INSTRUCTIONS = 1.5  # HUECOAT.COM / the DOS reference loop, emulated instructions a line

OUT = []  # the report, in markdown, as printed


def say(text=""):
    print(text, flush=True)
    OUT.append(text)


# --------------------------------------------------------------------------
# Figures with their spread


def spread(values, unit="s", digits=3):
    if not values:
        return "-"
    f = "%%.%df" % digits
    lo, med, hi = min(values), statistics.median(values), max(values)
    return (f + " (" + f + "-" + f + ")%s") % (med, lo, hi, (" " + unit) if unit else "")


def ratio_spread(values):
    return spread(values, unit="", digits=2)


def median(values):
    return statistics.median(values) if values else float("nan")


# --------------------------------------------------------------------------
# Inputs


def generate(path, size, seed, line_length=None):
    """Lines of printable ASCII, each ended by CR LF, of random length 0-79
    (or all of `line_length` bytes): whole lines, about `size` bytes."""
    if os.path.exists(path):
        return
    rnd = random.Random(seed)
    alphabet = bytes(range(0x20, 0x7F))
    pool = bytes(rnd.choice(alphabet) for _ in range(1 << 16))
    pool = pool * (2 + (line_length or 0) // len(pool))
    # A few MiB of distinct lines, repeated: the lengths stay random and the
    # generation stays quick.
    lines = []
    chunk = 0
    while chunk < min(size, 8 * MIB):
        n = line_length if line_length is not None else rnd.randrange(80)
        start = rnd.randrange(1 << 16)
        lines.append(pool[start : start + n] + b"\r\n")
        chunk += n + 2
    block = b"".join(lines)
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        left = size
        while left > 0:
            piece = block[:left]
            if len(piece) < len(block):
                piece = piece[: piece.rfind(b"\n") + 1] or block[: block.find(b"\n") + 1]
            f.write(piece)
            left -= len(piece)
    os.replace(tmp, path)


def fs_type(path):
    try:
        return subprocess.run(
            ["df", "--output=fstype", path], capture_output=True, text=True, check=True
        ).stdout.split()[-1]
    except (OSError, subprocess.CalledProcessError):
        return "?"


def build_helpers(directory):
    """The reference loop and the fsync-free preload, built for this run."""
    global LAUNCHER
    LAUNCHER = os.path.join(directory, "timed_run")
    source = os.path.join(BENCH, "timed_run.c")
    # Static where the C library allows it: the launcher's own pages then
    # add nothing to a child's peak RSS.
    if subprocess.run(["cc", "-O2", "-static", "-o", LAUNCHER, source], capture_output=True).returncode != 0:
        subprocess.run(["cc", "-O2", "-o", LAUNCHER, source], check=True)
    reference = os.path.join(directory, "reference_loop")
    subprocess.run(
        ["g++", "-O2", "-o", reference, os.path.join(BENCH, "reference_loop.cpp")], check=True
    )
    no_fsync = os.path.join(directory, "no_fsync.so")
    subprocess.run(
        ["cc", "-O2", "-shared", "-fPIC", "-o", no_fsync, os.path.join(BENCH, "no_fsync.c")], check=True
    )
    global FLOOR
    FLOOR = os.path.join(directory, "floor_loop")
    subprocess.run(["cc", "-O2", "-o", FLOOR, os.path.join(BENCH, "floor_loop.c")], check=True)
    return reference, no_fsync


FLOOR = None  # bench/floor_loop.c, built by build_helpers


def decorated_result(directory, original, huecoat, attribute):
    """huecoat's result for `original`, made once beside it for the floor
    to write: its path."""
    result = original + ".result-" + attribute.replace(";", "_")
    work = os.path.join(directory, "work.txt")
    fresh_copy(original, work)
    timed([huecoat, "work.txt", attribute], directory)
    os.replace(work, result)
    return result


# --------------------------------------------------------------------------
# The tools, each doing the same job on FILE in place


def tools(huecoat, reference, attribute, pad, floor_result=None):
    """(name, slow, argv builder); each argv works in the file's directory.

    The scripts are the fastest found for each tool (LC_ALL=C, so bytes):
    sed edits the line that it reads, with no back reference; mawk and perl
    read CR LF records, so nothing is stripped, and build each line with one
    print or one format."""
    prefix = ESC + "[1;" + attribute + "m"
    reset = ESC + "[0m"
    blanks = " " * 80
    result = [
        ("huecoat", False, lambda f: [huecoat, f, attribute]),
        ("reference", False, lambda f: [reference, f, attribute]),
    ]
    if floor_result:
        result.append(("floor", False, lambda f: [FLOOR, f, floor_result]))
    if pad:
        # GNU sed has no padding: 80 blanks in place of the CR, a cut after
        # the 80th byte (back references would be slower still).
        sed_script = "s/\\r$/" + blanks + "/;s/^.\\{80\\}/" + prefix + "&" + reset + "\\r\\n/;s/\\n.*//"
        awk_args = ["-v", "f=" + prefix + "%-80s" + reset + "\r\n", 'BEGIN { RS = "\\r\\n" } { printf f, $0 }']
        perl_args = ["BEGIN { $f = shift; $/ = \"\\r\\n\" } chomp; $_ = sprintf($f, $_)", prefix + "%-80s" + reset + "\r\n"]
    else:
        sed_script = "s/^/" + prefix + "/;s/\\r$/" + reset + "\\r/"
        awk_args = ["-v", "p=" + prefix, "-v", "r=" + reset, 'BEGIN { RS = "\\r\\n"; ORS = r "\\r\\n" } { print p $0 }']
        perl_args = [
            'BEGIN { $p = shift; $r = shift; $/ = "\\r\\n" } substr($_, -2, 0) = $r; substr($_, 0, 0) = $p',
            prefix,
            reset,
        ]
    result.append(("sed -i", True, lambda f: ["sed", "-i", sed_script, f]))
    if shutil.which("mawk"):
        result.append(
            (
                "mawk + mv",
                True,
                lambda f: ["sh", "-c", 'mawk "$@" > "$0.awk" && mv "$0.awk" "$0"', f] + awk_args + [f],
            )
        )
    result.append(("perl -pi", True, lambda f: ["perl", "-pi", "-e", perl_args[0]] + perl_args[1:] + [f]))
    return result


# --------------------------------------------------------------------------
# Running and timing


class Failed(RuntimeError):
    pass


LAUNCHER = None  # timed_run, built by build_helpers


def launched(argv, cwd):
    """argv under the launcher, and the file where it leaves its figures."""
    result = os.path.join(cwd, ".timed")
    return [LAUNCHER, result] + argv, result


def read_launched(result, argv, err=""):
    with open(result) as f:
        wall, user, system, rss, code = f.read().split()
    os.unlink(result)
    if int(code) != 0:
        raise Failed("%s failed (%s): %s" % (" ".join(argv[:3]), code, err[-500:]))
    return float(wall), float(user), float(system), int(rss)


def timed(argv, cwd, stdout="/dev/null", env_extra=None):
    """Wall, user and system seconds and peak RSS (KiB) of one run, as the
    launcher measured them (fork to reaped); raises on failure."""
    env = dict(os.environ, LC_ALL="C")
    if env_extra:
        env.update(env_extra)
    full, result = launched(argv, cwd)
    with open(stdout, "wb") as out:
        p = subprocess.run(full, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise Failed("launcher failed for %s: %s" % (argv[0], p.stderr.decode(errors="replace")))
    return read_launched(result, argv, p.stderr.decode(errors="replace"))


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            b = f.read(4 * MIB)
            if not b:
                return h.hexdigest()
            h.update(b)


def fresh_copy(original, work):
    if os.path.exists(work):
        os.unlink(work)
    shutil.copyfile(original, work)


class Series:
    def __init__(self):
        self.wall, self.user, self.system, self.rss = [], [], [], []

    def add(self, r):
        self.wall.append(r[0])
        self.user.append(r[1])
        self.system.append(r[2])
        self.rss.append(r[3])


def check_echo(directory, original, huecoat, reference, attribute):
    """The reference loop's echo must be huecoat's, byte for byte."""
    work = os.path.join(directory, "work.txt")
    echoes = []
    for program in (huecoat, reference):
        fresh_copy(original, work)
        echo = os.path.join(directory, "echo.out")
        timed([program, "work.txt", attribute], directory, stdout=echo)
        echoes.append(digest(echo))
        os.unlink(echo)
    os.unlink(work)
    return echoes[0] == echoes[1]


def bench_case(directory, original, runs, slow_runs, entries, disk):
    """Interleaved rounds of every tool on one input."""
    work = os.path.join(directory, "work.txt")
    copy_target = os.path.join(directory, "copy.txt")
    entries = entries + [("cp", False, None)]
    series = {name: Series() for name, _, _ in entries}
    expected, expected_size, mismatched = None, None, []
    for run in range(runs):
        order = entries[:] if run % 2 == 0 else entries[::-1]
        for name, slow, argv in order:
            if slow and run >= slow_runs:
                continue
            if name == "cp":
                if os.path.exists(copy_target):
                    os.unlink(copy_target)
                if disk:
                    os.sync()
                r = timed(["cp", original, copy_target], directory)
                os.unlink(copy_target)
            else:
                fresh_copy(original, work)
                if disk:
                    os.sync()
                r = timed(argv("work.txt"), directory)
                if run == 0:
                    # The floor writes as many bytes as huecoat, not the same.
                    d = os.path.getsize(work) if name == "floor" else digest(work)
                    if name == "huecoat":
                        expected, expected_size = d, os.path.getsize(work)
                    elif d != (expected_size if name == "floor" else expected):
                        mismatched.append(name)
            series[name].add(r)
    if os.path.exists(work):
        os.unlink(work)
    return series, mismatched


def pair_ratios(a, b):
    """a / b round by round, over the rounds that both ran in (and where b
    is not 0: the kernel splits a run's time into user and system by where
    its clock ticks fell, so a short run may show no user time at all)."""
    n = min(len(a), len(b))
    return [a[i] / b[i] for i in range(n) if b[i] > 0]


def case_table(title, series, mismatched):
    h = series["huecoat"].wall
    say("\n" + title + "\n")
    say("| tool | wall | user | system | peak RSS | / huecoat | huecoat / it |")
    say("|---|---|---|---|---|---|---|")
    for name, s in series.items():
        own = "huecoat" if name == "huecoat" else name
        note = " (NOT huecoat's bytes)" if name in mismatched else ""
        say(
            "| %s%s | %s | %s | %s | %d KiB | %s | %s |"
            % (
                own,
                note,
                spread(s.wall),
                spread(s.user),
                spread(s.system),
                max(s.rss),
                "1" if name == "huecoat" else ratio_spread(pair_ratios(s.wall, h)),
                "1" if name == "huecoat" else ratio_spread(pair_ratios(h, s.wall)),
            )
        )


# --------------------------------------------------------------------------
# The flush to stable storage


def strace_calls(directory, argv, names, env_extra=None):
    """Per system call in `names`: (calls, seconds in them), from strace -T
    tracing only those calls (seccomp filtered, so the rest runs at speed)."""
    log = os.path.join(directory, "strace.log")
    timed(
        ["strace", "-f", "--seccomp-bpf", "-T", "-e", "trace=" + ",".join(names), "-o", log] + argv,
        directory,
        env_extra=env_extra,
    )
    found = {n: [0, 0.0] for n in names}
    with open(log) as f:
        for line in f:
            m = re.search(r"\b(\w+)\(.*<([0-9.]+)>\s*$", line)
            if m and m.group(1) in found:
                found[m.group(1)][0] += 1
                found[m.group(1)][1] += float(m.group(2))
    os.unlink(log)
    return found


def flush_cost(directory, original, runs, huecoat, no_fsync, attribute):
    """The share of the flush: huecoat as it is against huecoat with fsync
    made a no-op (preloaded), interleaved, each from a clean page cache
    (sync first); and strace -T's time inside the calls themselves."""
    work = os.path.join(directory, "work.txt")
    normal, without = Series(), Series()
    for run in range(runs):
        for kind in ((0, 1) if run % 2 == 0 else (1, 0)):
            fresh_copy(original, work)
            os.sync()
            env = {"LD_PRELOAD": no_fsync} if kind else None
            (without if kind else normal).add(timed([huecoat, "work.txt", attribute], directory, env_extra=env))
    os.sync()
    names = ["fsync", "fdatasync", "sync_file_range"]
    inside = []
    counts = None
    for _ in range(min(runs, 3)):
        fresh_copy(original, work)
        os.sync()
        found = strace_calls(directory, [huecoat, "work.txt", attribute], names)
        counts = {n: c for n, (c, _) in found.items()}
        inside.append(found["fsync"][1] + found["fdatasync"][1])
    fresh_copy(original, work)
    os.sync()
    shim = strace_calls(directory, [huecoat, "work.txt", attribute], ["fsync", "fdatasync"], {"LD_PRELOAD": no_fsync})
    shim_works = shim["fsync"][0] + shim["fdatasync"][0] == 0
    os.unlink(work)
    os.sync()
    shares = [(n - w) / n for n, w in zip(normal.wall, without.wall)]
    return normal, without, shares, inside, counts, shim_works


# --------------------------------------------------------------------------
# A bulletin, redirected and on a terminal


def make_bulletin(path):
    lines = []
    rnd = random.Random(20000)
    words = [
        w.encode() for w in "the board will be down for the upgrade on friday night; new files in the ANSI area".split()
    ]
    for _ in range(20000):
        line = b""
        target = rnd.randrange(80)
        while len(line) + 1 < target:
            line += rnd.choice(words) + b" "
        lines.append(line[:79] + b"\r\n")
    with open(path, "wb") as f:
        f.write(b"".join(lines))
    return len(lines)


def on_terminal(argv, cwd):
    """Wall time of a run whose standard output (and controlling terminal)
    is a pseudo-terminal drained as fast as it fills; the bytes it sent."""
    import fcntl
    import termios

    master, slave = pty.openpty()
    drained = []

    def drain():
        while True:
            try:
                b = os.read(master, 1 << 16)
            except OSError:
                return
            if not b:
                return
            drained.append(b)

    def controlling():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    # The reader starts after the fork: a thread running during it could
    # leave the child stuck on a lock.
    reader = threading.Thread(target=drain, daemon=True)
    full, result = launched(argv, cwd)
    p = subprocess.Popen(
        full,
        cwd=cwd,
        stdin=slave,
        stdout=slave,
        stderr=slave,
        start_new_session=True,
        preexec_fn=controlling,
        env=dict(os.environ, LC_ALL="C", TERM="xterm"),
    )
    reader.start()
    # An error would wait for a key on this terminal: a run is given a minute.
    guard = threading.Timer(60, p.kill)
    guard.start()
    p.wait()
    guard.cancel()
    os.close(slave)
    reader.join(timeout=10)
    os.close(master)
    wall = read_launched(result, argv)[0]
    return wall, b"".join(drained)


def vterm_cost(data):
    """Seconds that libvterm (a terminal emulator's parser and screen, no
    drawing) takes for `data` on an 80x25 screen; None without libvterm."""
    try:
        lib = ctypes.CDLL("libvterm.so.0")
    except OSError:
        return None
    lib.vterm_new.restype = ctypes.c_void_p
    lib.vterm_new.argtypes = [ctypes.c_int, ctypes.c_int]
    lib.vterm_obtain_screen.restype = ctypes.c_void_p
    lib.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
    lib.vterm_screen_reset.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.vterm_input_write.restype = ctypes.c_size_t
    lib.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.vterm_free.argtypes = [ctypes.c_void_p]
    vt = lib.vterm_new(25, 80)
    lib.vterm_screen_reset(lib.vterm_obtain_screen(vt), 1)
    pieces = [data[i : i + 4096] for i in range(0, len(data), 4096)]
    start = time.perf_counter()
    for piece in pieces:
        lib.vterm_input_write(vt, piece, len(piece))
    spent = time.perf_counter() - start
    lib.vterm_free(vt)
    return spent


def start_up(directory, argv, prepare):
    """System calls (strace -c) and the dynamic loader's own statistics and
    libraries (LD_DEBUG) of one run."""
    log = os.path.join(directory, "startup.log")
    prepare()
    timed(["strace", "-f", "-c", "-o", log] + argv, directory)
    with open(log) as f:
        text = f.read()
    os.unlink(log)
    total = re.search(r"^\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?total\s*$", text, re.M)
    calls = int(total.group(1)) if total else None
    prepare()
    timed(argv, directory, env_extra={"LD_DEBUG": "statistics,libs", "LD_DEBUG_OUTPUT": log})
    stats = ""
    for name in os.listdir(directory):
        if name.startswith("startup.log"):
            with open(os.path.join(directory, name), errors="replace") as f:
                stats += f.read()
            os.unlink(os.path.join(directory, name))
    libraries = sorted(set(re.findall(r"calling init: (\S+)", stats)))
    cycles = re.search(r"total startup time in dynamic loader:\s*(\d+)", stats)
    relocations = re.search(r"number of relocations:\s*(\d+)", stats)
    return (
        calls,
        [os.path.basename(l) for l in libraries],
        int(cycles.group(1)) if cycles else None,
        int(relocations.group(1)) if relocations else None,
    )


def bulletin(directory, runs, terminal_runs, huecoat, reference, attribute):
    original = os.path.join(directory, "bulletin.orig")
    lines = make_bulletin(original)
    work = os.path.join(directory, "bulletin.txt")
    copy_target = os.path.join(directory, "bulletin.copy")
    # The decorated text that cat writes to the terminal: huecoat's result.
    echo = os.path.join(directory, "bulletin.echo")
    fresh_copy(original, work)
    timed([huecoat, "bulletin.txt", attribute], directory)
    os.replace(work, echo)
    decorated = os.path.getsize(echo)

    redirected = {"huecoat": Series(), "reference": Series(), "cp": Series()}
    for run in range(runs):
        order = ["huecoat", "reference", "cp"]
        for name in order if run % 2 == 0 else order[::-1]:
            if name == "cp":
                if os.path.exists(copy_target):
                    os.unlink(copy_target)
                redirected[name].add(timed(["cp", "bulletin.orig", "bulletin.copy"], directory))
            else:
                fresh_copy(original, work)
                program = huecoat if name == "huecoat" else reference
                redirected[name].add(timed([program, "bulletin.txt", attribute], directory))
    os.unlink(copy_target)

    terminal = {"huecoat": [], "cat": []}
    emulator, sent = [], None
    for run in range(terminal_runs):
        for name in ("huecoat", "cat") if run % 2 == 0 else ("cat", "huecoat"):
            if name == "cat":
                terminal["cat"].append(on_terminal(["cat", "bulletin.echo"], directory)[0])
            else:
                fresh_copy(original, work)
                wall, shown = on_terminal([huecoat, "bulletin.txt", attribute], directory)
                terminal["huecoat"].append(wall)
                sent = shown
    cost = vterm_cost(sent)
    if cost is not None:
        emulator.append(cost)
    fresh_copy(original, work)
    writes = None
    log = os.path.join(directory, "writes.log")
    try:
        # The write calls of one terminal run (strace -c of write alone).
        wall, _ = on_terminal(["strace", "-f", "-c", "-e", "trace=write,writev", "-o", log, huecoat, "bulletin.txt", attribute], directory)
        with open(log) as f:
            writes = sum(int(m.group(1)) for m in re.finditer(r"^\s*\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?(?:write|writev)\s*$", f.read(), re.M))
        os.unlink(log)
    except (Failed, OSError):
        pass

    startup = start_up(directory, [huecoat, "bulletin.txt", attribute], lambda: fresh_copy(original, work))
    cp_startup = start_up(
        directory,
        ["cp", "bulletin.orig", "bulletin.copy"],
        lambda: os.path.exists(copy_target) and os.unlink(copy_target),
    )
    os.unlink(copy_target)
    for p in (original, work, echo):
        os.unlink(p)
    return lines, decorated, redirected, terminal, emulator, sent, writes, startup, cp_startup



# --------------------------------------------------------------------------
# Instructions a line by function (callgrind: no hardware counters needed)


def callgrind_by_function(directory, program, original, attribute, lines):
    """Instructions a line of one run, in all and by function (the C
    library's routines by their own names, the inlined steps under the
    function they were inlined into), and the branches a line that
    callgrind's model of a branch predictor gets wrong."""
    work = os.path.join(directory, "cg.txt")
    out = os.path.join(directory, "cg.out")
    fresh_copy(original, work)
    if os.path.exists(os.path.join(directory, "temp")):
        os.unlink(os.path.join(directory, "temp"))
    with open("/dev/null", "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", "--branch-sim=yes", "--callgrind-out-file=" + out,
                        program, "cg.txt", attribute],
                       cwd=directory, stdout=null, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True)
    text = subprocess.run(["callgrind_annotate", "--inclusive=no", "--auto=no", "--show=Ir", out],
                          capture_output=True, text=True, check=True).stdout
    # The totals of every event: "events: Ir Bc Bcm Bi Bim", "summary: ...".
    with open(out) as f:
        head = dict(l.rstrip("\n").split(": ", 1) for l in f if l.startswith(("events:", "summary:")))
    events = dict(zip(head["events"].split(), (int(v) for v in head["summary"].split())))
    mispredicted = (events.get("Bcm", 0) + events.get("Bim", 0)) / lines
    os.unlink(out)
    os.unlink(work)
    total, by = 0, {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$", line)
        if not m:
            continue
        n = int(m.group(1).replace(",", ""))
        where = re.sub(r" \[[^\]]*\]$", "", m.group(2))
        if "PROGRAM TOTALS" in where:
            total = n
            continue
        source, name = where.split(":", 1) if ":" in where else ("", where)
        name = name.replace("(anonymous namespace)::", "").replace("huecoat::", "")
        name = re.sub(r"^void ", "", re.sub(r"\(.*", "", name))
        # The steps inlined into the flow, by the source they come from.
        if name in ("run_command_flow", "start_program", "whole_run"):
            name = "flow: " + os.path.basename(source)
        name = re.sub(r"^step_site<.*", "the step markers", name)
        name = re.sub(r"^__(mem\w+?)_.*", r"C library \1", name)
        by[name] = by.get(name, 0) + n
    return total / lines, {k: v / lines for k, v in by.items()}, mispredicted


def callgrind_table(directory, huecoat, before, reference):
    """The table of instructions a line by function, for the program as it
    is, the one given as before it, and the reference loop, both attributes."""
    if not shutil.which("valgrind"):
        say("\n(valgrind not found: no instruction counts.)")
        return
    original = os.path.join(directory, "cg-input.txt")
    generate(original, 16 * MIB, seed=16)
    with open(original, "rb") as f:
        lines = f.read().count(b"\n")
    say("\n## Instructions a line by function (callgrind, 16 MiB, %d lines)\n" % lines)
    say("The steps that the host program compiles in line with the flow are counted under \"flow:\" by")
    say("the source they come from (text_files.cpp: reading, writing and the records; byte_scan.h: the")
    say("search and copies; decoration.cpp; echo.cpp; screen.cpp; ...). A branch that the processor")
    say("foretells wrongly costs it many times what an instruction does, and lines of random length")
    say("make many; the row under \"all\" counts them as callgrind's simple model of a predictor does,")
    say("which ranks the programs but is not the processor's own count.\n")
    programs = [("huecoat", huecoat)]
    if before:
        programs.insert(0, ("before", before))
    programs.append(("reference", reference))
    counts = {}
    for case, attribute in (("31", "31"), ("33;44", "33;44")):
        for name, program in programs:
            counts[(name, case)] = callgrind_by_function(directory, program, original, attribute, lines)
    os.unlink(original)
    columns = [(name, case) for case in ("31", "33;44") for name, _ in programs]
    say("| function | " + " | ".join("%s `%s`" % c for c in columns) + " |")
    say("|---" * (len(columns) + 1) + "|")
    say("| all | " + " | ".join("%.0f" % counts[c][0] for c in columns) + " |")
    say("| branches mispredicted (callgrind's model) | " + " | ".join("%.2f" % counts[c][2] for c in columns) + " |")
    names = set()
    for c in columns:
        names |= {k for k, v in counts[c][1].items() if v >= 1.0}
    for name in sorted(names, key=lambda k: -max(counts[c][1].get(k, 0) for c in columns)):
        say("| %s | %s |" % (name, " | ".join("%.1f" % counts[c][1].get(name, 0) for c in columns)))
    if before:
        say("\n\"before\": %s." % before_label)


before_label = ""


# --------------------------------------------------------------------------
# Lines all of one length: where a processor foretells every branch


ONE_LENGTHS = [("40 bytes", 40), ("79 bytes", 79), ("200 bytes", 200), ("random, 0-79 bytes", None)]


def callgrind_line_counts(directory, program, original, attribute, lines):
    """Instructions and mispredicted branches (callgrind's model) a line."""
    total, _, mispredicted = callgrind_by_function(directory, program, original, attribute, lines)
    return total, mispredicted


def one_length(directory, huecoat, before, reference, size, runs, callgrind):
    """huecoat, the build given as before it and the reference loop on lines
    all of one length (and random ones), attribute 31, interleaved rounds:
    user time and wall, ratios round by round; instructions and mispredicted
    branches a line on 16 MiB of the same lines. Gives the goals."""
    programs = [("huecoat", huecoat)] + ([("before", before)] if before else []) + [("reference", reference)]
    say("\n## Lines all of one length (tmpfs, attribute `31`, %d MiB, %d rounds)\n" % (size, runs))
    say("User time and wall: median (min-max) of the rounds; the ratios to the reference loop taken round by")
    say("round. The kernel splits a run's time into user and system time by where its clock ticks fell, so")
    say("the user time of a run that spends most of it in the kernel is coarse; beside it, the wall time")
    say("beyond the floor's (bench/floor_loop.c: the same reads and writes, no work a line), which is the")
    say("program's own work measured by the clock. Instructions and branches mispredicted (callgrind's")
    say("model) a line: one run of 16 MiB of the same lines.\n")
    header = ["lines"] + ["%s user" % n for n, _ in programs] + \
        ["%s / reference, user" % n for n, _ in programs[:-1]] + ["huecoat / reference, wall"] + \
        ["%s / reference, wall beyond the floor" % n for n, _ in programs[:-1]] + \
        ["instructions a line (%s)" % ", ".join(n for n, _ in programs),
         "mispredicted a line (%s)" % ", ".join(n for n, _ in programs)]
    say("| " + " | ".join(header) + " |")
    say("|---" * len(header) + "|")
    goals = []
    work = os.path.join(directory, "work.txt")
    for label, length in ONE_LENGTHS:
        original = os.path.join(directory, "one-length-%s.txt" % (length or "random"))
        generate(original, size * MIB, seed=size + (length or 0), line_length=length)
        floor_result = decorated_result(directory, original, huecoat, "31")
        runs_of = programs + [("floor", None)]
        series = {n: Series() for n, _ in runs_of}
        expected, mismatched = None, []
        for run in range(runs):
            for name, program in (runs_of if run % 2 == 0 else runs_of[::-1]):
                fresh_copy(original, work)
                argv = [FLOOR, "work.txt", floor_result] if program is None else [program, "work.txt", "31"]
                series[name].add(timed(argv, directory))
                if run == 0 and program is not None:
                    d = digest(work)
                    if expected is None:
                        expected = d
                    elif d != expected:
                        mismatched.append(name)
        os.unlink(original)
        os.unlink(floor_result)
        beyond = {n: [w - f for w, f in zip(series[n].wall, series["floor"].wall)] for n, _ in programs}
        counts = {}
        if callgrind:
            small = os.path.join(directory, "one-length-cg.txt")
            generate(small, 16 * MIB, seed=16 + (length or 0), line_length=length)
            with open(small, "rb") as f:
                lines = f.read().count(b"\n")
            for name, program in programs:
                counts[name] = callgrind_line_counts(directory, program, small, "31", lines)
            os.unlink(small)
        ref = series["reference"]
        user_ratios = {n: pair_ratios(series[n].user, ref.user) for n, _ in programs[:-1]}
        row = [label + (" (NOT the same bytes: %s)" % ", ".join(mismatched) if mismatched else "")]
        row += [spread(series[n].user) for n, _ in programs]
        row += [ratio_spread(user_ratios[n]) for n, _ in programs[:-1]]
        row += [ratio_spread(pair_ratios(series["huecoat"].wall, ref.wall))]
        row += [ratio_spread(pair_ratios(beyond[n], beyond["reference"])) for n, _ in programs[:-1]]
        row += [" / ".join("%.0f" % counts[n][0] for n, _ in programs) if counts else "-",
                " / ".join("%.2f" % counts[n][1] for n, _ in programs) if counts else "-"]
        say("| " + " | ".join(row) + " |")
        what = "lines of " + label if length else "lines of random length"
        goals.append(("%s, %d MiB: huecoat / reference loop, user time" % (what, size),
                      user_ratios["huecoat"], GOAL_ONE_LENGTH_USER,
                      pair_ratios(series["before"].user, ref.user) if before else None))
        goals.append(("%s, %d MiB: huecoat / reference loop, wall beyond the floor" % (what, size),
                      pair_ratios(beyond["huecoat"], beyond["reference"]), GOAL_ONE_LENGTH_USER,
                      pair_ratios(beyond["before"], beyond["reference"]) if before else None))
    if before:
        say("\n\"before\": %s." % before_label)
    if os.path.exists(work):
        os.unlink(work)
    return goals


# --------------------------------------------------------------------------
# The small run a sysop makes most


def bulletin_of(path, size):
    """The first lines of the bulletin, about `size` bytes: its line count."""
    make_bulletin(path)
    with open(path, "rb") as f:
        data = f.read()
    cut = data.rfind(b"\n", 0, size) + 1
    with open(path, "wb") as f:
        f.write(data[:cut])
    return data[:cut].count(b"\n")


def system_calls(directory, argv, prepare, terminal=False):
    """System calls of one run (strace -f -c), on a terminal if asked."""
    log = os.path.join(directory, "calls.log")
    prepare()
    traced = ["strace", "-f", "-c", "-o", log] + argv
    if terminal:
        on_terminal(traced, directory)
    else:
        timed(traced, directory)
    with open(log) as f:
        text = f.read()
    os.unlink(log)
    total = re.search(r"^\S+\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?total\s*$", text, re.M)
    return int(total.group(1)) if total else None


def instructions_of_run(directory, argv, prepare):
    """Every instruction of one run, the dynamic loader's among them (callgrind)."""
    out = os.path.join(directory, "small.cg")
    prepare()
    with open("/dev/null", "wb") as null:
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv, cwd=directory,
                       stdout=null, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, check=True)
    with open(out) as f:
        head = dict(l.rstrip("\n").split(": ", 1) for l in f if l.startswith(("events:", "summary:")))
    os.unlink(out)
    return dict(zip(head["events"].split(), (int(v) for v in head["summary"].split())))["Ir"]


def small_runs(directory, huecoat, before, reference, runs, terminal_runs, callgrind):
    """The 2 KiB and 20 KiB bulletin, redirected and on a terminal: wall
    time against the reference loop, round by round; system calls and
    instructions of one run. Gives the goals."""
    programs = [("huecoat", huecoat)] + ([("before", before)] if before else []) + [("reference", reference)]
    say("\n## The small run: a 2 KiB and a 20 KiB bulletin, attribute `33;44`, tmpfs\n")
    say("Wall from fork to reaped (bench/timed_run.c), median (min-max) of %d rounds redirected (echo to" % runs)
    say("/dev/null) and %d on a pseudo-terminal drained as fast as it fills; ratios to the reference" % terminal_runs)
    say("loop round by round. System calls: strace -f -c of one run; instructions: callgrind of one")
    say("redirected run, the dynamic loader's included.\n")
    say("| bulletin | program | redirected | / reference | on a terminal | / reference | system calls redirected | on a terminal | instructions |")
    say("|---|---|---|---|---|---|---|---|---|")
    goals = []
    original = os.path.join(directory, "small.orig")
    work = os.path.join(directory, "small.txt")
    prepare = lambda: fresh_copy(original, work)
    for label, size in (("2 KiB", 2048), ("20 KiB", 20480)):
        lines = bulletin_of(original, size)
        walls = {n: [] for n, _ in programs}
        shown = {n: [] for n, _ in programs}
        for run in range(runs):
            for name, program in (programs if run % 2 == 0 else programs[::-1]):
                prepare()
                walls[name].append(timed([program, "small.txt", "33;44"], directory)[0])
        for run in range(terminal_runs):
            for name, program in (programs if run % 2 == 0 else programs[::-1]):
                prepare()
                shown[name].append(on_terminal([program, "small.txt", "33;44"], directory)[0])
        for name, program in programs:
            argv = [program, "small.txt", "33;44"]
            calls = system_calls(directory, argv, prepare)
            calls_terminal = system_calls(directory, argv, prepare, terminal=True)
            ir = instructions_of_run(directory, argv, prepare) if callgrind else None
            say("| %s (%d lines) | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                label, lines, name, spread(walls[name], digits=4),
                ratio_spread(pair_ratios(walls[name], walls["reference"])) if name != "reference" else "1",
                spread(shown[name], digits=4),
                ratio_spread(pair_ratios(shown[name], shown["reference"])) if name != "reference" else "1",
                calls, calls_terminal, "{:,}".format(ir) if ir else "-"))
            if name == "huecoat":
                goals.append(("%s bulletin redirected: huecoat / reference loop, wall" % label,
                              pair_ratios(walls[name], walls["reference"]), GOAL_SMALL_TO_REFERENCE,
                              pair_ratios(walls["before"], walls["reference"]) if before else None))
                goals.append(("%s bulletin on a terminal: huecoat / reference loop, wall" % label,
                              pair_ratios(shown[name], shown["reference"]), GOAL_SMALL_TO_REFERENCE,
                              pair_ratios(shown["before"], shown["reference"]) if before else None))
                goals.append(("%s bulletin: system calls (redirected %s, terminal %s) <= %d" % (
                    label, calls, calls_terminal, GOAL_SMALL_CALLS), None,
                    calls is not None and calls_terminal is not None and max(calls, calls_terminal) <= GOAL_SMALL_CALLS,
                    None))
    for p in (original, work):
        if os.path.exists(p):
            os.unlink(p)
    if before:
        say("\n\"before\": %s." % before_label)
    return goals


# --------------------------------------------------------------------------
# The Windows program under wine, beside a Windows reference loop


def wine_section(directory, exe, before_exe, sizes, runs, small_runs_count):
    """huecoat.exe and bench/reference_loop_win.c (mingw) under wine, side
    by side, interleaved: 16 and 256 MiB and the 2 KiB bulletin, wall from
    fork to reaped (the start of wine's process counted). Gives the goals."""
    wine64 = shutil.which("wine64") or next((p for p in ("/usr/lib/wine/wine64", "/usr/lib64/wine/wine64")
                                              if os.access(p, os.X_OK)), None)
    wineserver = shutil.which("wineserver")
    mingw = shutil.which("x86_64-w64-mingw32-gcc")
    say("\n## The Windows program under wine (tmpfs, attribute `31`)\n")
    if not (wine64 and wineserver and mingw and os.access(exe, os.R_OK)):
        say("(wine64, wineserver, x86_64-w64-mingw32-gcc or %s not found: not measured.)" % exe)
        return []
    reference = os.path.join(directory, "reference_loop_win.exe")
    subprocess.run([mingw, "-O2", "-o", reference, os.path.join(BENCH, "reference_loop_win.c")], check=True)
    prefix = os.path.join(directory, "wine-prefix")
    env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "LC_ALL": "C.UTF-8",
           "DISPLAY": ""}
    wenv = dict(os.environ, **env)
    wenv.pop("DISPLAY")
    arch = os.uname().machine
    # The layout without randomness, as the tests run wine (see tests/wine).
    wine = ["setarch", arch, "-R", wine64]
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(wine + ["wineboot", "-i"], env=wenv, check=True, **quiet)
    # One server for every run, started before them: wineboot's own server
    # ends first (a persistent one asked for while it is up is refused, and
    # every run would then pay for a server of its own), and a first program
    # on the new one starts wine's services, which keep that program's
    # standard handles, not a measured run's.
    subprocess.run([wineserver, "-w"], env=wenv, check=True)
    subprocess.run([wineserver, "-p"], env=wenv, check=True, **quiet)
    subprocess.run(wine + ["cmd", "/c", "exit"], env=wenv, check=True, **quiet)
    programs = [("huecoat.exe", exe)] + ([("before", before_exe)] if before_exe else []) + [("reference", reference)]
    say("Wall from fork to reaped, median (min-max) of the rounds; ratios round by round; wine's server")
    say("started before the runs and kept. The reference loop: bench/reference_loop_win.c (ReadFile,")
    say("WriteFile, FlushFileBuffers, MoveFileEx; memchr and memcpy in 1 MiB blocks).\n")
    say("| input | rounds | " + " | ".join(n for n, _ in programs) + " | huecoat.exe / reference |" +
        (" before / reference |" if before_exe else ""))
    say("|---" * (len(programs) + 3 + (1 if before_exe else 0)) + "|")
    goals = []
    work = os.path.join(directory, "work.txt")
    cases = [("%d MiB" % size, size * MIB, runs) for size in sizes] + [("2 KiB bulletin", None, small_runs_count)]
    try:
        for label, size, rounds in cases:
            original = os.path.join(directory, "wine-input.txt")
            if size is None:
                bulletin_of(original, 2048)
            else:
                generate(original, size, seed=size)
            walls = {n: [] for n, _ in programs}
            expected, mismatched = None, []
            for run in range(rounds):
                for name, program in (programs if run % 2 == 0 else programs[::-1]):
                    fresh_copy(original, work)
                    walls[name].append(timed(wine + [program, "work.txt", "31"], directory, env_extra=env)[0])
                    if run == 0:
                        d = digest(work)
                        if expected is None:
                            expected = d
                        elif d != expected:
                            mismatched.append(name)
            os.unlink(original)
            ratio = pair_ratios(walls["huecoat.exe"], walls["reference"])
            say("| %s%s | %d | %s | %s |%s" % (
                label, " (NOT the same bytes: %s)" % ", ".join(mismatched) if mismatched else "", rounds,
                " | ".join(spread(walls[n], digits=3) for n, _ in programs), ratio_spread(ratio),
                (" %s |" % ratio_spread(pair_ratios(walls["before"], walls["reference"]))) if before_exe else ""))
            goals.append(("wine %s: huecoat.exe / Windows reference loop, wall" % label, ratio,
                          GOAL_WINE_TO_REFERENCE, pair_ratios(walls["before"], walls["reference"]) if before_exe else None))
    finally:
        subprocess.run([wineserver, "-k"], env=wenv)
        subprocess.run([wineserver, "-w"], env=wenv)
        shutil.rmtree(prefix, ignore_errors=True)
        if os.path.exists(work):
            os.unlink(work)
    if before_exe:
        say("\n\"before\": %s." % before_exe)
    return goals


# --------------------------------------------------------------------------
# The DOS program in DOSBox, beside a DOS reference loop


DOSBOX_CONF = """[sdl]
fullscreen=false
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cycles=fixed %d
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[dos]
xms=false
ems=false
umb=false
[autoexec]
@echo off
mount c %s
c:
CALL C:\\RUN.BAT
exit
"""


def dos_section(directory, com, refloop, before_com, rounds, cycles):
    """HUECOAT.COM and the DOS reference loop (bench/dos_reference_loop.cpp,
    REFLOOP.COM) in DOSBox on a 200 KiB bulletin, its echo on the screen, at
    two fixed cycle counts: DOSBox then runs that many instructions a
    millisecond, so the difference of the two times gives the emulated
    instructions of a run (an empty run's taken off). Gives the goal."""
    dosbox = shutil.which("dosbox") or (os.access("/usr/games/dosbox", os.X_OK) and "/usr/games/dosbox")
    if not os.access(refloop, os.R_OK):
        # No default build makes it: the build it lies in (build/dos/REFLOOP.COM) makes it here.
        subprocess.run(["cmake", "--build", os.path.dirname(os.path.dirname(refloop)), "--target",
                        "dos_reference_loop"], capture_output=True)
    say("\n## The DOS program in DOSBox (a 200 KiB bulletin, attribute `31`, echo on the screen)\n")
    if not (dosbox and os.access(com, os.R_OK) and os.access(refloop, os.R_OK)):
        say("(dosbox, %s or %s not found: not measured.)" % (com, refloop))
        return []
    root = os.path.join(directory, "dosbox")
    drive = os.path.join(root, "c")
    os.makedirs(drive, exist_ok=True)
    os.makedirs(os.path.join(root, "home"), exist_ok=True)
    original = os.path.join(root, "bulletin.txt")
    lines = bulletin_of(original, 200 * 1024)
    programs = [("HUECOAT.COM", com)] + ([("before", before_com)] if before_com else []) + [("reference", refloop)]
    for i, (_, path) in enumerate(programs):
        shutil.copyfile(path, os.path.join(drive, "PROG%d.COM" % i))
    env = {"HOME": os.path.join(root, "home"), "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
    runs = [("empty", None)] + [(n, i) for i, (n, _) in enumerate(programs)]
    times = {(n, c): [] for n, _ in runs for c in cycles}
    results = {}
    for run in range(rounds):
        for c in (cycles if run % 2 == 0 else cycles[::-1]):
            for name, index in (runs if run % 2 == 0 else runs[::-1]):
                target = os.path.join(drive, "BULLETIN.TXT")
                shutil.copyfile(original, target)
                if os.path.exists(os.path.join(drive, "TEMP")):
                    os.unlink(os.path.join(drive, "TEMP"))
                command = "REM" if index is None else "PROG%d BULLETIN.TXT 31" % index
                with open(os.path.join(drive, "RUN.BAT"), "w", newline="") as f:
                    f.write("@ECHO OFF\r\n%s\r\nEXIT\r\n" % command)
                with open(os.path.join(root, "dosbox.conf"), "w") as f:
                    f.write(DOSBOX_CONF % (c, drive))
                times[(name, c)].append(timed(["timeout", "-s", "KILL", "300", dosbox, "-conf", "dosbox.conf"], root,
                                              env_extra=env)[0])
                if index is not None and run == 0:
                    results[name] = digest(target)
    shutil.rmtree(root)
    low, high = cycles
    per_ms = 1.0 / low - 1.0 / high

    def instructions(name):
        return (median(times[(name, low)]) - median(times[(name, high)])) * 1000 / per_ms

    empty = instructions("empty")
    say("DOSBox's wall time from fork to reaped, median (min-max) of %d rounds at each fixed cycle count;" % rounds)
    say("emulated instructions = (T at %d - T at %d) / (1/%d - 1/%d ms), an empty run's (%.2f million) taken" % (
        low, high, low, high, empty / 1e6))
    say("off. The reference loop: INT 21h reads and writes in 8 KiB blocks, each line's text straight into")
    say("the text video memory, the text rows scrolled with the video BIOS at the last one.\n")
    mismatched = [n for n, _ in programs if results.get(n) != results.get(programs[0][0])]
    say("| program | at %d cycles | at %d cycles | emulated instructions | a line (%d lines) | / reference |" % (
        low, high, lines))
    say("|---|---|---|---|---|---|")
    per_line = {n: (instructions(n) - empty) / lines for n, _ in programs}
    for name, _ in programs:
        say("| %s%s | %s | %s | %.1f million | %.0f | %s |" % (
            name, " (NOT the same bytes)" if name in mismatched else "", spread(times[(name, low)]),
            spread(times[(name, high)]), (instructions(name) - empty) / 1e6, per_line[name],
            "%.2f" % (per_line[name] / per_line["reference"]) if name != "reference" else "1"))
    say("\nThe time beyond the emulated instructions (T at %d cycles less their share, less the empty run's):" % high)
    for name, _ in programs:
        rest = median(times[(name, high)]) - (instructions(name) - empty) / high / 1000 - median(times[("empty", high)])
        say("%s %.3f s;" % (name, rest))
    goal = [("DOS, 200 KiB bulletin: HUECOAT.COM / DOS reference loop, emulated instructions a line",
             [per_line[programs[0][0]] / per_line["reference"]], GOAL_DOS_INSTRUCTIONS,
             [per_line["before"] / per_line["reference"]] if before_com else None)]
    return goal


# --------------------------------------------------------------------------
# Time against file size, drawn


def picture(directory, huecoat, reference, peer, path, runs):
    """Wall time of huecoat, the reference loop, cp and the fastest peer at
    16 MiB to 1 GiB on tmpfs, attribute 31, interleaved; drawn into `path`."""
    sizes = [16, 64, 256, 1024]
    names = ["huecoat", "reference", "cp"] + ([peer[0]] if peer else [])
    walls = {n: [] for n in names}
    for size in sizes:
        original = os.path.join(directory, "picture-%dM.txt" % size)
        generate(original, size * MIB, seed=size)
        entries = [("huecoat", False, lambda f: [huecoat, f, "31"]), ("reference", False, lambda f: [reference, f, "31"])]
        if peer:
            entries.append((peer[0], False, peer[1]))
        series, _ = bench_case(directory, original, runs, runs, entries, False)
        for n in names:
            walls[n].append(median(series[n].wall))
        os.unlink(original)
    say("\n## Time against file size (tmpfs, attribute `31`, median of %d rounds)\n" % runs)
    say("| MiB | " + " | ".join(names) + " |")
    say("|---" * (len(names) + 1) + "|")
    for i, size in enumerate(sizes):
        say("| %d | %s |" % (size, " | ".join("%.3f s" % walls[n][i] for n in names)))
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        say("\n(matplotlib not found: no picture; on Debian: apt-get install python3-matplotlib.)")
        return
    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=110)
    styles = {"huecoat": ("o-", 2.6), "reference": ("s--", 1.6), "cp": ("^:", 1.6)}
    for n in names:
        style, width = styles.get(n, ("d-.", 1.6))
        label = {"reference": "reference loop (bench/reference_loop.cpp)"}.get(n, n)
        ax.plot(sizes, walls[n], style, linewidth=width, label=label)
    ax.set_xscale("log", base=2)
    ax.set_yscale("log")
    ax.set_xticks(sizes)
    ax.set_xticklabels(["16 MiB", "64 MiB", "256 MiB", "1 GiB"])
    ax.set_ylabel("wall time, seconds (log)")
    ax.set_xlabel("file size (log), lines of 0-79 bytes, attribute 31, tmpfs")
    ax.set_title("Colouring a file in place: time against size")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path)
    say("\n![Wall time against file size](%s)" % os.path.relpath(path, BENCH))


# --------------------------------------------------------------------------


def write_results(path):
    with open(path) as f:
        text = f.read()
    if BEGIN_MARK not in text or END_MARK not in text:
        sys.exit("%s lacks the marks of the measured part" % path)
    head = text.split(BEGIN_MARK)[0]
    tail = text.split(END_MARK, 1)[1]
    with open(path + ".new", "w") as f:
        f.write(head + BEGIN_MARK + "\n" + "\n".join(OUT) + "\n" + END_MARK + tail)
    os.replace(path + ".new", path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--huecoat", default=os.path.join(REPO, "build", "huecoat"))
    ap.add_argument("--sizes", default="256", help="tmpfs input sizes in MiB, comma-separated (e.g. 256,1024)")
    ap.add_argument("--runs", type=int, default=5, help="rounds of huecoat, the reference loop and cp")
    ap.add_argument("--slow-runs", type=int, default=3, help="rounds that sed, mawk and perl take part in")
    ap.add_argument("--disk-sizes", default=None, help="MiB on the disk-backed directory, comma-separated (default: --sizes)")
    ap.add_argument("--before", default=None, help="an earlier huecoat binary, for the instruction counts before")
    ap.add_argument("--before-label", default="", help="what --before was built from (a commit)")
    ap.add_argument("--no-callgrind", action="store_true", help="no instruction counts")
    ap.add_argument("--picture", default=None,
                    help="draw time against size into this PNG (with --write-results: docs/time-by-size.png)")
    ap.add_argument("--picture-runs", type=int, default=3, help="rounds at each size of the picture")
    ap.add_argument("--bulletin-runs", type=int, default=100, help="rounds of the redirected bulletin")
    ap.add_argument("--terminal-runs", type=int, default=10, help="rounds of the bulletin on a terminal")
    ap.add_argument("--tmpfs-dir", default="/dev/shm/huecoat-bench")
    ap.add_argument("--disk-dir", default="/var/tmp/huecoat-bench", help="a disk-backed directory")
    ap.add_argument("--no-disk", action="store_true", help="tmpfs only")
    ap.add_argument("--keep", action="store_true", help="keep the generated inputs")
    ap.add_argument("--only", default="main,one-length,small,wine,dos",
                    help="the parts to measure, comma-separated: main (the tables by size, the bulletin, the "
                         "callgrind table, the picture), one-length, small, wine, dos")
    ap.add_argument("--one-length-size", type=int, default=1024, help="MiB of lines all of one length")
    ap.add_argument("--one-length-runs", type=int, default=7, help="rounds of the lines of one length")
    ap.add_argument("--small-runs", type=int, default=100, help="rounds of the 2 and 20 KiB runs, redirected")
    ap.add_argument("--small-terminal-runs", type=int, default=20, help="rounds of the small runs on a terminal")
    ap.add_argument("--exe", default=os.path.join(REPO, "build", "win32", "huecoat.exe"), help="huecoat.exe")
    ap.add_argument("--before-exe", default=None, help="an earlier huecoat.exe")
    ap.add_argument("--wine-sizes", default="16,256", help="MiB under wine, comma-separated")
    ap.add_argument("--wine-runs", type=int, default=5, help="rounds under wine at each size")
    ap.add_argument("--wine-small-runs", type=int, default=20, help="rounds of the 2 KiB bulletin under wine")
    ap.add_argument("--com", default=os.path.join(REPO, "build", "dos", "HUECOAT.COM"), help="HUECOAT.COM")
    ap.add_argument("--refloop", default=os.path.join(REPO, "build", "dos", "REFLOOP.COM"),
                    help="the DOS reference loop (bench.py builds the target dos_reference_loop when it is missing)")
    ap.add_argument("--before-com", default=None, help="an earlier HUECOAT.COM")
    ap.add_argument("--dos-rounds", type=int, default=3, help="rounds in DOSBox at each cycle count")
    ap.add_argument("--dos-cycles", default="20000,60000", help="the two fixed cycle counts of DOSBox")
    ap.add_argument(
        "--write-results",
        action="store_true",
        help="put this run's figures into bench/RESULTS.md (between its marks)",
    )
    args = ap.parse_args()

    huecoat = os.path.abspath(args.huecoat)
    if not os.access(huecoat, os.X_OK):
        sys.exit("no huecoat binary at %s (build it, or pass --huecoat)" % huecoat)
    for tool in ("g++", "cc", "strace", "cp", "sed", "perl"):
        if not shutil.which(tool):
            sys.exit("%s is needed" % tool)
    sizes = [int(s) for s in args.sizes.split(",")]
    disk_sizes = [int(s) for s in (args.disk_sizes or args.sizes).split(",")]
    if args.write_results and not args.picture:
        args.picture = os.path.join(REPO, "docs", "time-by-size.png")
    global before_label
    before_label = "%s%s" % (args.before, " (" + args.before_label + ")" if args.before_label else "")
    peers = {}
    places = [("tmpfs", args.tmpfs_dir, False)]
    if not args.no_disk:
        places.append(("disk", args.disk_dir, True))
    for _, d, _ in places:
        os.makedirs(d, exist_ok=True)
        # A run cut short leaves its scratch file, which huecoat will not
        # overwrite.
        if os.path.exists(os.path.join(d, "temp")):
            os.unlink(os.path.join(d, "temp"))
    reference, no_fsync = build_helpers(args.tmpfs_dir)
    started = time.time()

    commit = subprocess.run(
        ["git", "-C", REPO, "describe", "--always", "--dirty"], capture_output=True, text=True
    ).stdout.strip()
    say("`bench/bench.py %s` on %s (commit %s), %s" % (
        " ".join(a for a in sys.argv[1:] if a != "--write-results"),
        time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        commit or "?",
        os.path.relpath(huecoat, REPO) if huecoat.startswith(REPO) else huecoat,
    ))
    say()
    # Taken from the affinity this script was started with (taskset -c N):
    # every tool runs on the same processors.
    cpus = sorted(os.sched_getaffinity(0))
    pinned = "" if len(cpus) == os.cpu_count() else "; every run on processor%s %s" % (
        "s" if len(cpus) > 1 else "", ",".join(str(c) for c in cpus))
    say("Machine: %d CPUs, Linux %s%s; load at the start %.2f %.2f %.2f." % (
        (os.cpu_count(), os.uname().release, pinned) + os.getloadavg()))
    say("Figures: median (min-max) of the rounds; ratios taken round by round. Echo to /dev/null.")
    cases = [("no padding", "31", False), ("padding", "33;44", True)]
    goals = []
    floor_goals = []  # (label, ratios, goal or None, the reference loop's ratios)
    rss_seen = []

    parts = set(args.only.split(","))
    before = args.before and os.path.abspath(args.before)
    for label, directory, disk in places if "main" in parts else []:
        say("\n## %s: %s (%s)" % (label, directory, fs_type(directory)))
        for size in (sizes if not disk else disk_sizes):
            original = os.path.join(directory, "input-%dM.txt" % size)
            generate(original, size * MIB, seed=size)
            for case, attribute, pad in cases:
                if disk and pad:
                    continue
                floor_result = decorated_result(directory, original, huecoat, attribute)
                entries = tools(huecoat, reference, attribute, pad, floor_result)
                if disk:
                    entries = [e for e in entries if not e[1]]
                same_echo = check_echo(directory, original, huecoat, reference, attribute) if not disk else True
                series, mismatched = bench_case(directory, original, args.runs, args.slow_runs, entries, disk)
                if not same_echo:
                    mismatched.append("reference")
                title = "%d MiB, %s (attribute `%s`), %d rounds" % (size, case, attribute, args.runs)
                if not disk:
                    title += " (sed, mawk, perl: %d)" % min(args.runs, args.slow_runs)
                case_table(title, series, mismatched)
                h = series["huecoat"]
                rss_seen.append(max(h.rss))
                where = "disk" if disk else "tmpfs"
                goals.append(("%s %d MiB %s: huecoat / reference loop, wall" % (where, size, case),
                              pair_ratios(h.wall, series["reference"].wall), GOAL_TO_REFERENCE, None, "wall"))
                floor_goals.append(("%s %d MiB %s: huecoat / floor, wall" % (where, size, case),
                                    pair_ratios(h.wall, series["floor"].wall),
                                    GOAL_TO_FLOOR if not disk else None,
                                    pair_ratios(series["reference"].wall, series["floor"].wall)))
                os.unlink(floor_result)
                if not disk:
                    goals.append(("%s %d MiB %s: huecoat / reference loop, user time a line" % (where, size, case),
                                  pair_ratios(h.user, series["reference"].user), GOAL_USER_TO_REFERENCE, None, "user"))
                    if not pad and size == sizes[0]:
                        for name, _, argv in entries:
                            if name not in ("huecoat", "reference", "floor") and series[name].wall:
                                peers[name] = (median(series[name].wall), argv)
                    if not pad:
                        goals.append(("%d MiB %s: huecoat / cp" % (size, case),
                                      pair_ratios(h.wall, series["cp"].wall), GOAL_TO_CP_UNPADDED,
                                      pair_ratios(series["reference"].wall, series["cp"].wall)))
                if mismatched:
                    say("\nWARNING: not huecoat's bytes: %s" % ", ".join(mismatched))
            if disk and size == disk_sizes[0]:
                normal, without, shares, inside, counts, shim_works = flush_cost(
                    directory, original, args.runs, huecoat, no_fsync, "31")
                say("\nThe flush, %d MiB, no padding, %d rounds, each from a clean page cache:\n" % (size, args.runs))
                say("| run | wall | system |")
                say("|---|---|---|")
                say("| huecoat | %s | %s |" % (spread(normal.wall), spread(normal.system)))
                say("| huecoat, fsync a no-op (preloaded) | %s | %s |" % (spread(without.wall), spread(without.system)))
                say("\nShare of the run that the flush costs (1 - without/with, round by round): %s %%." % spread(
                    [100 * s for s in shares], unit="", digits=1))
                say("Inside fsync itself (strace -T): %s; calls per run: %s." % (
                    spread(inside), ", ".join("%s %d" % kv for kv in counts.items())))
                if not shim_works:
                    say("(The preload did not take: the no-op figures are not the flush's.)")
                goals.append(("disk: final fsync kept", None, counts["fsync"] + counts["fdatasync"] >= 2))
                goals.append(("disk: write-back started while copying (sync_file_range)", None,
                              counts["sync_file_range"] > 0))
            if not args.keep:
                os.unlink(original)

    directory = args.tmpfs_dir
    if "main" in parts:
        say("\n## Peak RSS of huecoat, tmpfs (the kernel's maximum resident set)\n")
        say("| input | no padding | padding |")
        say("|---|---|---|")
        for label, size, length in [("1 MiB", MIB, None), ("64 MiB of 30,000-byte lines", 64 * MIB, 30000)]:
            original = os.path.join(directory, "rss.orig")
            generate(original, size, seed=7, line_length=length)
            row = []
            for case, attribute, pad in cases:
                if pad and length is not None:
                    row.append("(error 5 by rule)")
                    continue
                fresh_copy(original, os.path.join(directory, "rss.txt"))
                try:
                    rss = timed([huecoat, "rss.txt", attribute], directory)[3]
                except Failed:
                    rss = 0
                rss_seen.append(rss)
                row.append("%d KiB" % rss)
            say("| %s | %s |" % (label, " | ".join(row)))
            os.unlink(original)
            os.unlink(os.path.join(directory, "rss.txt"))
        say("\n(For the benchmark sizes, the peak RSS of every tool is in the tables above.)")
        goals.append(("peak RSS < 4 MiB (largest seen: %d KiB)" % max(rss_seen), None, max(rss_seen) < GOAL_RSS_KIB))

        say("\n## A 20,000-line bulletin, attribute `33;44` (padding), tmpfs\n")
        lines, decorated, redirected, terminal, emulator, sent, writes, startup, cp_startup = bulletin(
            directory, args.bulletin_runs, args.terminal_runs, huecoat, reference, "33;44")
        say("Redirected (echo to /dev/null), %d rounds, each started and timed by bench/timed_run.c (fork to reaped):\n" % args.bulletin_runs)
        say("| program | wall | user + system | peak RSS | huecoat / it |")
        say("|---|---|---|---|---|")
        h = redirected["huecoat"]
        for name, s in redirected.items():
            say("| %s | %s | %s | %d KiB | %s |" % (
                name if name != "cp" else "cp of the bulletin",
                spread(s.wall, digits=4),
                spread([u + y for u, y in zip(s.user, s.system)], digits=4),
                max(s.rss),
                "1" if s is h else ratio_spread(pair_ratios(h.wall, s.wall))))
        goals.append(("bulletin redirected: huecoat / cp", pair_ratios(h.wall, redirected["cp"].wall), GOAL_BULLETIN_TO_CP,
                      pair_ratios(redirected["reference"].wall, redirected["cp"].wall)))

        extra = len(sent) - decorated if sent is not None else 0
        say("\nOn a pseudo-terminal drained as fast as it fills, %d rounds:\n" % args.terminal_runs)
        say("| run | wall | huecoat / it |")
        say("|---|---|---|")
        say("| huecoat | %s | 1 |" % spread(terminal["huecoat"], digits=4))
        say("| cat of the decorated text (%d bytes) | %s | %s |" % (
            decorated, spread(terminal["cat"], digits=4), ratio_spread(pair_ratios(terminal["huecoat"], terminal["cat"]))))
        if emulator:
            say("| libvterm parsing the bytes huecoat sent (no drawing) | %s | |" % spread(emulator, digits=4))
        say("\nhuecoat sent %d bytes to the terminal: %d beyond the decorated text, %.1f a line break; %s write calls." % (
            len(sent or b""), extra, extra / lines, writes if writes is not None else "?"))
        goals.append(("terminal: huecoat / cat", pair_ratios(terminal["huecoat"], terminal["cat"]), GOAL_TERMINAL_TO_CAT))

        say("\nStart-up (one run of the bulletin; cp of it beside):\n")
        say("| | system calls (strace -c) | libraries initialised (LD_DEBUG=libs) | ld.so start-up cycles | relocations |")
        say("|---|---|---|---|---|")
        for name, (calls, libs, cycles, relocs) in (("huecoat", startup), ("cp", cp_startup)):
            say("| %s | %s | %s | %s | %s |" % (name, calls, ", ".join(libs) or "-", cycles, relocs))

        if not args.no_callgrind:
            callgrind_table(args.tmpfs_dir, huecoat, before, reference)
        if args.picture:
            fastest = min(peers.items(), key=lambda kv: kv[1][0]) if peers else None
            picture(args.tmpfs_dir, huecoat, reference, (fastest[0], fastest[1][1]) if fastest else None,
                    os.path.abspath(args.picture), args.picture_runs)

    new_goals = []
    if "one-length" in parts:
        new_goals += one_length(directory, huecoat, before, reference, args.one_length_size, args.one_length_runs,
                                not args.no_callgrind and shutil.which("valgrind"))
    if "small" in parts:
        new_goals += small_runs(directory, huecoat, before, reference, args.small_runs, args.small_terminal_runs,
                                not args.no_callgrind and shutil.which("valgrind"))
    if "wine" in parts:
        new_goals += wine_section(directory, os.path.abspath(args.exe), args.before_exe and os.path.abspath(args.before_exe),
                                  [int(x) for x in args.wine_sizes.split(",")], args.wine_runs, args.wine_small_runs)
    if "dos" in parts:
        new_goals += dos_section(directory, os.path.abspath(args.com), os.path.abspath(args.refloop),
                                 args.before_com and os.path.abspath(args.before_com), args.dos_rounds,
                                 [int(x) for x in args.dos_cycles.split(",")])

    if floor_goals or new_goals:
        say("\n## Goals at the floor\n")
        say("| goal | measured | verdict | beside it |")
        say("|---|---|---|---|")
        for label, values, goal, beside in floor_goals + new_goals:
            note = ""
            if beside:
                note = ("the reference loop's own: " if "huecoat / floor" in label else "before: ") + \
                    ratio_spread(beside)
            if values is None:
                say("| %s | | %s | |" % (label, "met" if goal else "NOT met"))
            elif not values:
                say("| %s | (not measured: no user time counted) | | %s |" % (label, note))
            elif goal is None:
                say("| %s | %s | (no goal) | %s |" % (label, ratio_spread(values), note))
            else:
                m = median(values)
                verdict = "met" if m <= goal else "NOT met: %.2f over (%.0f %%)" % (m - goal, 100 * (m / goal - 1))
                say("| %s <= %.2f | %s | %s | %s |" % (label, goal, ratio_spread(values), verdict, note))

    if not goals:
        say("\nLoad at the end %.2f %.2f %.2f; the run took %.0f s." % (os.getloadavg() + (time.time() - started,)))
        if args.write_results:
            write_results(os.path.join(BENCH, "RESULTS.md"))
            print("\nwritten into bench/RESULTS.md")
        return
    say("\n## Goals\n")
    say("| goal | measured | verdict | the reference loop's own ratio |")
    say("|---|---|---|---|")
    main_goals = {"wall": [], "user": []}
    for label, values, goal, *rest in goals:
        floor = rest[0] if rest else None
        if values is None:
            say("| %s | | %s | |" % (label, "met" if goal else "NOT met"))
            continue
        m = median(values)
        if len(rest) > 1:
            main_goals[rest[1]].append(m <= goal)
        verdict = "met" if m <= goal else "NOT met: %.2f over (%.0f %%)" % (m - goal, 100 * (m / goal - 1))
        say("| %s <= %.2f | %s | %s | %s |" % (label, goal, ratio_spread(values), verdict,
                                               ratio_spread(floor) if floor else ""))
    say()
    for kind, text in (("user", "user time a line <= %.2f x the reference loop's, both attributes, every size (tmpfs)"
                        % GOAL_USER_TO_REFERENCE),
                       ("wall", "whole run <= %.2f x the reference loop, every size, tmpfs and disk" % GOAL_TO_REFERENCE)):
        verdicts = main_goals[kind]
        say("Goal: %s: %s (%d of %d cases)." % (
            text, "MET" if verdicts and all(verdicts) else "NOT met", sum(verdicts), len(verdicts)))
    say("\nLoad at the end %.2f %.2f %.2f; the run took %.0f s." % (os.getloadavg() + (time.time() - started,)))

    if args.write_results:
        write_results(os.path.join(BENCH, "RESULTS.md"))
        print("\nwritten into bench/RESULTS.md")


if __name__ == "__main__":
    main()
