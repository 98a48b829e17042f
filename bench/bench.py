#!/usr/bin/env python3
"""Side-by-side benchmark of huecoat against the usual in-place tools.

Generates text files of random-length lines on tmpfs and on a disk-backed
directory, then runs huecoat, cp, sed -i, awk + mv (mawk, gawk) and perl -pi
on the same inputs, interleaved, several times each. Prints medians, the
ratios that the goals are stated in, peak memory (/usr/bin/time -v), the cost
of the flush to stable storage on the disk-backed directory, and the time of
a bulletin echoed to a terminal (a pseudo-terminal read as fast as it comes).

Every other tool's result is checked against huecoat's, byte for byte, so
that each of them really does the same job.

Not part of the tests: nothing here passes or fails a build.
"""

import argparse
import hashlib
import os
import pty
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ESC = "\x1b"
MIB = 1 << 20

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
            ["stat", "-f", "-c", "%T", path], capture_output=True, text=True, check=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "?"


# --------------------------------------------------------------------------
# The tools, each doing the same job on FILE in place


def tools(huecoat, attribute, pad):
    """(name, argv builder) pairs; each argv works in the file's directory."""
    prefix = ESC + "[1;" + attribute + "m"
    reset = ESC + "[0m"
    blanks = " " * 80
    result = [("huecoat", lambda f: [huecoat, f, attribute])]
    if pad:
        # Blanks to 80 columns without back references, which GNU sed is
        # slow at: 80 blanks in place of the CR, a cut after the 80th byte.
        sed_script = "s/\\r$/" + blanks + "/;s/^.\\{80\\}/" + prefix + "&" + reset + "\\r\\n/;s/\\n.*//"
        awk_program = '{sub(/\\r$/,""); printf "%s%-80s%s\\r\\n", p, $0, r}'
        perl_program = 's/\\r?\\n\\z//; $_ = sprintf("%s%-80s%s\\r\\n", $p, $_, $r)'
    else:
        sed_script = (
            "s/\\r$/" + reset + "\\r/;s/^/" + prefix + "/"
        )
        awk_program = '{sub(/\\r$/,""); printf "%s%s%s\\r\\n", p, $0, r}'
        perl_program = 's/\\r?\\n\\z//; $_ = "$p$_$r\\r\\n"'
    result.append(("sed -i", lambda f: ["sed", "-i", sed_script, f]))
    for awk in ("mawk", "gawk"):
        if shutil.which(awk):
            result.append(
                (
                    awk + "+mv",
                    lambda f, awk=awk: [
                        "sh",
                        "-c",
                        awk + ' -v p="$1" -v r="$2" \'' + awk_program + '\' "$3" > "$3.awk"'
                        ' && mv "$3.awk" "$3"',
                        "sh",
                        prefix,
                        reset,
                        f,
                    ],
                )
            )
    perl_begin = "BEGIN { $p = shift; $r = shift } "
    result.append(("perl -pi", lambda f: ["perl", "-pi", "-e", perl_begin + perl_program, prefix, reset, f]))
    return result


# --------------------------------------------------------------------------
# Running and timing


def timed(argv, cwd, stdout=subprocess.DEVNULL):
    """Wall time, user and system time of one run; raises on failure."""
    env = dict(os.environ, LC_ALL="C")
    start = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    if p.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(argv[:3]), p.returncode, err))
    return wall, usage.ru_utime, usage.ru_stime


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


def bench_case(directory, original, runs, huecoat, attribute, pad, disk):
    """Interleaved runs of every tool on one input; medians per tool."""
    work = os.path.join(directory, "work.txt")
    copy_target = os.path.join(directory, "copy.txt")
    entries = tools(huecoat, attribute, pad) + [("cp", None)]
    times = {name: [] for name, _ in entries}
    users = {name: [] for name, _ in entries}
    systems = {name: [] for name, _ in entries}
    expected = None
    mismatched = []
    for run in range(runs):
        order = entries[:] if run % 2 == 0 else entries[::-1]
        for name, argv in order:
            if name == "cp":
                if os.path.exists(copy_target):
                    os.unlink(copy_target)
                if disk:
                    os.sync()
                wall, user, system = timed(["cp", original, copy_target], directory)
                os.unlink(copy_target)
            else:
                fresh_copy(original, work)
                if disk:
                    os.sync()
                wall, user, system = timed(argv("work.txt"), directory)
                if run == 0:
                    d = digest(work)
                    if name == "huecoat":
                        expected = d
                    elif expected is not None and d != expected:
                        mismatched.append(name)
            times[name].append(wall)
            users[name].append(user)
            systems[name].append(system)
    for name in mismatched:
        print("  WARNING: %s did not produce huecoat's bytes" % name)
    if os.path.exists(work):
        os.unlink(work)
    return {n: statistics.median(t) for n, t in times.items()}, {
        n: (statistics.median(users[n]), statistics.median(systems[n])) for n in users
    }


# --------------------------------------------------------------------------
# Peak memory


def ensure_gnu_time():
    if os.path.exists("/usr/bin/time"):
        return "/usr/bin/time"
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env, stdin=subprocess.DEVNULL)
    subprocess.run(
        sudo + ["apt-get", "install", "-y", "-qq", "time"], check=True, env=env, stdin=subprocess.DEVNULL
    )
    return "/usr/bin/time"


def peak_rss_kib(gnu_time, argv, cwd):
    p = subprocess.run(
        [gnu_time, "-v"] + argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True
    )
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (argv, p.stderr[-500:]))
    for line in p.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    raise RuntimeError("no RSS in /usr/bin/time output")


# --------------------------------------------------------------------------
# The flush to stable storage


def fsync_cost(directory, original, runs, huecoat, attribute):
    """Time spent in fsync/fdatasync per run (strace -T, only those calls
    traced), beside the wall time of the same run without strace."""
    if not shutil.which("strace"):
        return None
    work = os.path.join(directory, "work.txt")
    log = os.path.join(directory, "strace.log")
    spent, walls = [], []
    for _ in range(runs):
        fresh_copy(original, work)
        os.sync()
        walls.append(timed([huecoat, "work.txt", attribute], directory)[0])
        fresh_copy(original, work)
        os.sync()
        timed(
            ["strace", "-f", "--seccomp-bpf", "-T", "-e", "trace=fsync,fdatasync", "-o", log]
            + [huecoat, "work.txt", attribute],
            directory,
        )
        total = 0.0
        calls = 0
        with open(log) as f:
            for line in f:
                if "<" in line and ("fsync(" in line or "fdatasync(" in line):
                    total += float(line.rsplit("<", 1)[1].rstrip(">\n"))
                    calls += 1
        spent.append(total)
    os.unlink(log)
    os.unlink(work)
    return statistics.median(walls), statistics.median(spent), calls


# --------------------------------------------------------------------------
# A bulletin on a terminal


def on_terminal(argv, cwd):
    """Wall, user and system time of a run whose standard output (and
    controlling terminal) is a pseudo-terminal drained as fast as it fills."""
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
    start = time.perf_counter()
    p = subprocess.Popen(
        argv,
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
    _, status, usage = os.wait4(p.pid, 0)
    guard.cancel()
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError("%s failed on the terminal (%d)" % (argv[0], p.returncode))
    os.close(slave)
    reader.join(timeout=10)
    os.close(master)
    return wall, usage.ru_utime, usage.ru_stime, b"".join(drained)


def vterm_cost(data):
    """Seconds that libvterm (a terminal emulator's parser and screen, no
    drawing) takes for `data` on an 80x25 screen; None without libvterm."""
    import ctypes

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
    # In pieces as a terminal reads them (and as this libvterm copes with).
    pieces = [data[i : i + 4096] for i in range(0, len(data), 4096)]
    start = time.perf_counter()
    for piece in pieces:
        lib.vterm_input_write(vt, piece, len(piece))
    spent = time.perf_counter() - start
    lib.vterm_free(vt)
    return spent


def bulletin(directory, runs, huecoat, attribute):
    original = os.path.join(directory, "bulletin.orig")
    lines = []
    rnd = random.Random(20000)
    words = [w.encode() for w in "the board will be down for the upgrade on friday night; new files in the ANSI area".split()]
    for _ in range(20000):
        line = b""
        target = rnd.randrange(80)
        while len(line) + 1 < target:
            line += rnd.choice(words) + b" "
        lines.append(line[:79] + b"\r\n")
    with open(original, "wb") as f:
        f.write(b"".join(lines))
    work = os.path.join(directory, "bulletin.txt")
    # What the terminal alone costs: the decorated lines, written by cat.
    echo = os.path.join(directory, "bulletin.echo")
    fresh_copy(original, work)
    timed([huecoat, "bulletin.txt", attribute], directory)
    os.replace(work, echo)
    results = {"huecoat, terminal": [], "cat, terminal": [], "huecoat, /dev/null": []}
    cpu = []
    emulator = []
    for _ in range(runs):
        fresh_copy(original, work)
        wall, user, system, shown = on_terminal([huecoat, "bulletin.txt", attribute], directory)
        results["huecoat, terminal"].append(wall)
        cpu.append(user + system)
        cost = vterm_cost(shown)
        if cost is not None:
            emulator.append(cost)
        results["cat, terminal"].append(on_terminal(["cat", "bulletin.echo"], directory)[0])
        fresh_copy(original, work)
        results["huecoat, /dev/null"].append(timed([huecoat, "bulletin.txt", attribute], directory)[0])
    for p in (original, work, echo):
        os.unlink(p)
    if emulator:
        results["libvterm, same bytes"] = emulator
    return {k: statistics.median(v) for k, v in results.items()}, statistics.median(cpu)


# --------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--huecoat", default=os.path.join(REPO, "build", "huecoat"))
    ap.add_argument("--sizes", default="256", help="input sizes in MiB, comma-separated (e.g. 256,1024)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--tmpfs-dir", default="/dev/shm/huecoat-bench")
    ap.add_argument("--disk-dir", default="/var/tmp/huecoat-bench", help="a disk-backed directory")
    ap.add_argument("--no-disk", action="store_true", help="tmpfs only")
    ap.add_argument("--keep", action="store_true", help="keep the generated inputs")
    args = ap.parse_args()

    huecoat = os.path.abspath(args.huecoat)
    if not os.access(huecoat, os.X_OK):
        sys.exit("no huecoat binary at %s (build it, or pass --huecoat)" % huecoat)
    sizes = [int(s) for s in args.sizes.split(",")]
    places = [("tmpfs", args.tmpfs_dir, False)]
    if not args.no_disk:
        places.append(("disk", args.disk_dir, True))
    for _, d, _ in places:
        os.makedirs(d, exist_ok=True)
        # A run cut short leaves its scratch file, which huecoat will not
        # overwrite.
        if os.path.exists(os.path.join(d, "temp")):
            os.unlink(os.path.join(d, "temp"))

    print("huecoat: %s" % huecoat)
    print("machine: %d CPUs, %s, load %.2f %.2f %.2f" % ((os.cpu_count(), os.uname().release) + os.getloadavg()))
    cases = [("no padding", "31", False), ("padding", "31;44", True)]
    goals = []
    for label, directory, disk in places:
        print("\n== %s: %s (%s) ==" % (label, directory, fs_type(directory)))
        for size in sizes:
            original = os.path.join(directory, "input-%dM.txt" % size)
            generate(original, size * MIB, seed=size)
            for case, attribute, pad in cases:
                medians, users = bench_case(directory, original, args.runs, huecoat, attribute, pad, disk)
                print("\n%d MiB, %s (attribute %s), median of %d runs:" % (size, case, attribute, args.runs))
                for name in medians:
                    print(
                        "  %-10s %7.3f s   (user %.3f s, system %.3f s)"
                        % (name, medians[name], users[name][0], users[name][1])
                    )
                h = medians["huecoat"]
                to_cp = h / medians["cp"]
                from_sed = medians["sed -i"] / h
                print("  huecoat / cp    = %.2f   (goal <= 4 on tmpfs)" % to_cp)
                print("  sed -i / huecoat = %.2f   (goal >= 3.5 on tmpfs)" % from_sed)
                for name in medians:
                    if name not in ("huecoat", "cp", "sed -i"):
                        print("  %s / huecoat = %.2f" % (name, medians[name] / h))
                if not disk:
                    goals.append((size, case, to_cp, from_sed))
            if not args.keep:
                os.unlink(original)
        if disk:
            original = os.path.join(directory, "input-fsync.txt")
            generate(original, sizes[0] * MIB, seed=sizes[0])
            r = fsync_cost(directory, original, args.runs, huecoat, "31")
            if r is not None:
                wall, spent, calls = r
                print(
                    "\nflush to stable storage, %d MiB, no padding: run %.3f s, of which "
                    "%.3f s in %d fsync calls (%.0f%%)" % (sizes[0], wall, spent, calls, 100 * spent / wall)
                )
            os.unlink(original)

    # Peak memory, on tmpfs.
    gnu_time = ensure_gnu_time()
    directory = args.tmpfs_dir
    print("\n== peak RSS (/usr/bin/time -v), tmpfs ==")
    rss_inputs = [("1 MiB", 1 * MIB, None)] + [("%d MiB" % s, s * MIB, None) for s in sizes]
    rss_inputs.append(("64 MiB of 30,000-byte lines", 64 * MIB, 30000))
    for label, size, length in rss_inputs:
        original = os.path.join(directory, "rss-%d-%s.orig" % (size, length))
        generate(original, size, seed=7, line_length=length)
        row = []
        for case, attribute, pad in cases:
            if pad and length is not None:
                continue  # such lines cannot be padded (error 5)
            fresh_copy(original, os.path.join(directory, "rss.txt"))
            row.append("%s %d KiB" % (case, peak_rss_kib(gnu_time, [huecoat, "rss.txt", attribute], directory)))
        print("  %-28s %s" % (label, ", ".join(row)))
        os.unlink(original)
        os.unlink(os.path.join(directory, "rss.txt"))

    print("\n== a 20,000-line bulletin, attribute 33;44 (padding), tmpfs ==")
    medians, cpu = bulletin(directory, args.runs, huecoat, "33;44")
    for name, t in medians.items():
        print("  %-20s %7.4f s" % (name, t))
    print("  huecoat CPU time on the terminal run (user+system): %.4f s" % cpu)
    print("  (libvterm: a terminal emulator's parsing and screen for the bytes huecoat sent,")
    print("   without any drawing; a real terminal draws on top of that)")

    print("\nload at the end: %.2f %.2f %.2f" % os.getloadavg())
    print("\n== goals on tmpfs ==")
    for size, case, to_cp, from_sed in goals:
        ok = to_cp <= 4 and from_sed >= 3.5
        print(
            "  %5d MiB %-11s huecoat/cp %.2f, sed/huecoat %.2f  %s"
            % (size, case, to_cp, from_sed, "met" if ok else "NOT met")
        )


if __name__ == "__main__":
    main()
