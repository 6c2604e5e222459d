#!/usr/bin/python3
"""Timed runs of the toolkit's programs against their floors and peers, side by side.

Every case sets programs against a reference that does the least the job
needs: the I/O floor (reads the same inputs, writes files of the same sizes,
or reads the records a re-run finds), ecCodes or netCDF-C used alone by a
minimal program (whole process against whole process), or another form of the
same command. In each case:

  - every timed run is pinned to one CPU (the last, or --cpu) and starts from
    a settled file system with its inputs in the page cache;
  - one untimed warm-up round runs every program once;
  - then ROUNDS rounds, the programs in a rotating order, and every ratio is
    taken within its round (a slow spell of the machine weighs on both sides);
  - it prints for each program the minimum, median and maximum of its CPU
    (user + system) and wall-clock ratios to the reference, its median CPU
    time and its peak resident memory.

The batches come from the real drops of the shared data folder (--data, else
$XBT_DATA, else ../shared/data beside the repository or its main checkout): COUNT .prf files and
COUNT EDF exports, each file a drop's rows less a few (a level count of its
own) under a header of its own (bench/make_batch.cpp), and the records
written from them.

With --baseline BUILD_DIR, every program of this build also runs as built
there, in the same rounds, and the outputs of both are compared first (records
and text byte for byte, BUFR by bufr_compare where the bytes differ, netCDF
by ncdump): the "before" and "after" of a change measured in one run.

  bench/harness.py [-B BUILD_DIR] [--baseline BUILD_DIR] [-n COUNT] [-r ROUNDS]
                   [--cpu N] [--keep] [CASE...]

CASE is any of: self convert rerun edf edf-rerun convert-qc qc-background bufr
bufr-large netcdf correct correct-wod soundspeed bathy qc wod bufr-read decode
python python-open (default: all; the python cases need the build's Python
module, and run Debian's /usr/bin/python3). `self` sets the floor against
itself, the harness's check of its own noise: every ratio 1.00 within it.
Build the programs first (a Release build; bench/ and tools/ targets).
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A year of WOD XBT casts: as many as an archive holds of a busy year's
# ships of opportunity.
WOD_YEAR = 6000
SHIP = ["--ship", "RV INVESTIGATOR", "--call-sign", "VLMJ", "--imo", "9616888"]
# Exports that give no position get one, so that every drop makes a record.
POSITION = ["--latitude", "-38.5", "--longitude", "157.9"]


class Program:
    """One timed program: its command, where it runs, what it writes."""

    def __init__(self, label, argv, cwd, stdout=None, before=None):
        self.label = label
        self.argv = argv
        self.cwd = cwd
        self.stdout = stdout
        self.before = before  # called before each run: clears what the run writes


class Harness:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.baseline = os.path.abspath(args.baseline) if args.baseline else None
        self.cpu = args.cpu if args.cpu is not None else os.cpu_count() - 1
        self.work = tempfile.mkdtemp(prefix="xbt_harness.", dir=os.environ.get("TMPDIR", "/tmp"))
        self.rusage = self.bench("xbt_rusage_run")
        self.failures = []

    # ---- programs and files -------------------------------------------------
    def bench(self, name, build=None):
        return os.path.join(build or self.build, "bench", name)

    def xbt(self, build=None):
        return os.path.join(build or self.build, "tools", "xbt")

    def converter(self, build=None):
        return os.path.join(build or self.build, "converter", "OVRAConverter")

    def builds(self):
        """(suffix, build directory): this build, then the baseline's."""
        yield "", self.build
        if self.baseline:
            yield " (before)", self.baseline

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def run(self, argv, **kwargs):
        result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
        if result.returncode not in (0, 1):
            sys.exit("harness: %s failed (%d): %s" % (argv[0], result.returncode, result.stderr[-2000:]))
        return result

    @staticmethod
    def settle(files):
        """Deletions and writes of the run before on disk, inputs in the page cache."""
        os.sync()
        for name in files:
            with open(name, "rb") as f:
                while f.read(1 << 20):
                    pass

    @staticmethod
    def clear(pattern):
        for name in glob.glob(pattern):
            os.remove(name)

    # ---- batches ------------------------------------------------------------
    def real_drops(self):
        # Beside the repository, or beside the main checkout of a git worktree.
        common = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute", "--git-common-dir"],
                                capture_output=True, text=True).stdout.strip()
        places = [self.args.data, os.environ.get("XBT_DATA"), os.path.join(os.path.dirname(REPO), "shared", "data")]
        if common:
            places.append(os.path.join(os.path.dirname(os.path.dirname(common)), "shared", "data"))
        for data in filter(None, places):
            drops = sorted(glob.glob(os.path.join(data, "xbt", "edf_mk21", "*")))
            if drops:
                return drops
        sys.exit("harness: no real drops in xbt/edf_mk21 of %s (give --data)" % ", ".join(filter(None, places)))

    def batch(self, kind):
        """The COUNT files of one kind (prf, edf), made once."""
        folder = self.path("batch-" + kind)
        if not os.path.isdir(folder):
            os.mkdir(folder)
            made = self.run([self.bench("xbt_make_batch"), kind, folder, str(self.args.count)] + self.real_drops())
            print("  %s batch: %s" % (kind, made.stdout.strip()))
        return folder, sorted(n for n in os.listdir(folder) if n.lower().endswith("." + kind))

    def records(self):
        """Records of the EDF batch, written once by this build's xbt convert."""
        folder = self.path("records")
        if not os.path.isdir(folder):
            source, _ = self.batch("edf")
            os.mkdir(folder)
            self.run([self.xbt(), "convert", "--output-dir", folder] + SHIP + POSITION + [source])
            self.clear(os.path.join(folder, "Logfile.txt"))
        names = sorted(n for n in os.listdir(folder) if n.endswith(".bin") and os.path.getsize(os.path.join(folder, n)) > 0)
        return folder, names

    # ---- timing -------------------------------------------------------------
    def time_one(self, program):
        if program.before:
            program.before()
        argv = [self.rusage, "-c", str(self.cpu)]
        if program.stdout:
            argv += ["-o", program.stdout]
        argv += program.argv
        with open(self.path("stderr.txt"), "w") as err:
            result = subprocess.run(argv, cwd=program.cwd, stdout=subprocess.PIPE, stderr=err, text=True)
        line = result.stdout.strip().splitlines()
        if result.returncode not in (0, 1) or not line:
            sys.exit("harness: %s exited %d; see %s" % (program.label, result.returncode, self.path("stderr.txt")))
        cpu, rss, wall = (int(v) for v in line[-1].split())
        return cpu / 1e6, wall / 1e6, rss / 1024.0

    def measure(self, title, programs, per=None):
        """Rounds of the programs, the first the reference; prints the table."""
        rounds = self.args.rounds
        for program in programs:  # the warm-up round
            self.time_one(program)
        times = {p.label: [] for p in programs}
        for r in range(rounds):
            order = programs[r % len(programs):] + programs[:r % len(programs)]
            for program in order:
                times[program.label].append(self.time_one(program))
        reference = programs[0].label
        print("\n%s, %d rounds, pinned to CPU %d" % (title, rounds, self.cpu))
        unit = ("  %s/%s" % ("ms", per[1])) if per else ""
        print("  %-36s %8s %22s %22s %9s%s" % ("program", "CPU s", "CPU ratio (min-max)", "wall ratio (min-max)", "peak MB", unit))
        for program in programs:
            mine = times[program.label]
            cpu = [m[0] / ref[0] for m, ref in zip(mine, times[reference])]
            wall = [m[1] / ref[1] for m, ref in zip(mine, times[reference])]
            median_cpu = statistics.median(m[0] for m in mine)
            extra = "  %8.2f" % (1000 * median_cpu / per[0]) if per else ""
            print("  %-36s %8.3f %8.2f (%5.2f-%5.2f) %8.2f (%5.2f-%5.2f) %9.1f%s" % (
                program.label, median_cpu, statistics.median(cpu), min(cpu), max(cpu),
                statistics.median(wall), min(wall), max(wall), max(m[2] for m in mine), extra))
        sys.stdout.flush()

    # ---- same outputs before and after --------------------------------------
    def same(self, what, first, second, kind="bytes"):
        """Compares two output files or folders; notes a difference."""
        pairs = []
        if os.path.isdir(first):
            names = sorted(set(os.listdir(first)) | set(os.listdir(second)))
            pairs = [(os.path.join(first, n), os.path.join(second, n)) for n in names]
        else:
            pairs = [(first, second)]
        differ = []
        for a, b in pairs:
            if not (os.path.exists(a) and os.path.exists(b)):
                differ.append(os.path.basename(a))
            elif kind == "netcdf":
                dumps = [self.run(["ncdump", x]).stdout.splitlines() for x in (a, b)]
                dumps = [[l for l in d[1:] if "date_created" not in l and ":history" not in l] for d in dumps]
                if dumps[0] != dumps[1]:
                    differ.append(os.path.basename(a))
            elif subprocess.run(["cmp", "-s", a, b]).returncode != 0:
                if kind == "bufr" and subprocess.run(["bufr_compare", a, b], capture_output=True).returncode == 0:
                    continue
                differ.append(os.path.basename(a))
        if differ:
            self.failures.append("%s: %d of %d outputs differ (%s)" % (what, len(differ), len(pairs), ", ".join(differ[:5])))
            print("  %s: %d of %d outputs DIFFER before and after: %s" % (what, len(differ), len(pairs), ", ".join(differ[:5])))
        else:
            print("  %s: the same %d output%s before and after" % (what, len(pairs), "" if len(pairs) == 1 else "s"))

    def snapshot(self, program, outputs, name):
        """Runs the program once and keeps what it wrote (a folder or a file) under `name`."""
        self.time_one(program)
        kept = self.path("check", name)
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        if os.path.isdir(kept):
            shutil.rmtree(kept)
        if isinstance(outputs, str) and not any(c in outputs for c in "*?"):
            shutil.copy(outputs, kept)
        else:
            os.mkdir(kept)
            for f in glob.glob(outputs):
                shutil.copy(f, kept)
        return kept

    def check(self, what, make, outputs, kind="bytes"):
        """make(build) gives the program of a build; compares this build's outputs with the baseline's."""
        if not self.baseline:
            return
        after = self.snapshot(make(self.build), outputs, what + ".after")
        before = self.snapshot(make(self.baseline), outputs, what + ".before")
        self.same(what, before, after, kind)

    # ---- cases --------------------------------------------------------------
    def manifest(self, name, lines):
        path = self.path(name + ".manifest")
        with open(path, "w") as f:
            f.write("".join(l + "\n" for l in lines))
        return path

    def floor(self, label, manifest):
        return Program(label, [self.bench("xbt_io_floor"), manifest], self.work)

    def case_self(self):
        folder, names = self.batch("prf")
        inputs = [os.path.join(folder, n) for n in names]
        out = self.path("self")
        os.makedirs(out, exist_ok=True)
        manifest = self.manifest("self", ["R " + n for n in inputs] +
                                 ["W %s/%s.bin 2000" % (out, n) for n in names])
        before = lambda: (self.clear(out + "/*"), self.settle(inputs))
        self.measure("self-check: the floor against itself (every ratio 1.00 within the noise)",
                     [Program("floor", [self.bench("xbt_io_floor"), manifest], self.work, before=before),
                      Program("the same floor again", [self.bench("xbt_io_floor"), manifest], self.work, before=before)])

    def prf_conversion(self):
        folder, names = self.batch("prf")
        inputs = [os.path.join(folder, n) for n in names]
        out = self.path("convert-xbt")
        os.makedirs(out, exist_ok=True)

        def ovra(build):
            return Program("OVRAConverter", [self.converter(build), "-s", "RV INVESTIGATOR", "-w", "VLMJ",
                                              "-l", "9616888", "-d", folder, "-y", "yyyy"], self.work)

        def convert(build):
            return Program("xbt convert", [self.xbt(build), "convert", "--year-format", "yyyy",
                                            "--output-dir", out] + SHIP + [folder], self.work)
        return folder, inputs, out, ovra, convert

    def case_convert(self):
        folder, inputs, out, ovra, convert = self.prf_conversion()
        fresh_ovra = lambda: (self.clear(folder + "/*.bin"), self.clear(folder + "/Logfile.txt"), self.settle(inputs))
        fresh_xbt = lambda: (self.clear(out + "/*"), self.settle(inputs))
        self.check("OVRAConverter records", lambda b: self.with_before(ovra(b), fresh_ovra), folder + "/*.bin")
        self.check("xbt convert records", lambda b: self.with_before(convert(b), fresh_xbt), out + "/*")
        self.time_one(self.with_before(ovra(None), fresh_ovra))
        lines = ["R " + n for n in inputs]
        lines += ["W %s %d" % (b, os.path.getsize(b)) for b in sorted(glob.glob(folder + "/*.bin"))]
        programs = [Program("floor (read, write records)", [self.bench("xbt_io_floor"), self.manifest("convert", lines)],
                            self.work, before=fresh_ovra)]
        for suffix, build in self.builds():
            programs.append(self.with_before(ovra(build), fresh_ovra, suffix))
            programs.append(self.with_before(convert(build), fresh_xbt, suffix))
        self.measure("%d .prf exports converted into a fresh directory" % len(inputs), programs)

    def case_rerun(self):
        folder, inputs, out, ovra, convert = self.prf_conversion()
        log = lambda: (self.clear(folder + "/Logfile.txt"), self.clear(out + "/Logfile.txt"), self.settle(inputs))
        self.time_one(self.with_before(ovra(None), log))
        self.time_one(self.with_before(convert(None), log))
        records = sorted(glob.glob(folder + "/*.bin"))
        lines = ["R " + n for n in inputs] + ["R " + b for b in records]
        programs = [Program("re-run floor (read exports, records)", [self.bench("xbt_io_floor"), self.manifest("rerun", lines)],
                            self.work, before=log)]
        for suffix, build in self.builds():
            programs.append(self.with_before(ovra(build), log, suffix))
            programs.append(self.with_before(convert(build), log, suffix))
        self.measure("%d .prf exports converted again over their records" % len(inputs), programs)

    def with_before(self, program, before, suffix=""):
        program.before = before
        program.label += suffix
        return program

    def edf_conversion(self):
        folder, names = self.batch("edf")
        inputs = [os.path.join(folder, n) for n in names]
        out = self.path("convert-edf")
        os.makedirs(out, exist_ok=True)

        def convert(build, *more):
            return Program("xbt convert" + "".join(" " + m for m in more),
                           [self.xbt(build), "convert", "--output-dir", out] + list(more) + SHIP + POSITION + [folder],
                           self.work)
        return inputs, out, convert

    def case_edf(self):
        inputs, out, convert = self.edf_conversion()
        fresh = lambda: (self.clear(out + "/*"), self.settle(inputs))
        self.check("xbt convert records of EDF exports", lambda b: self.with_before(convert(b), fresh), out + "/*")
        self.time_one(self.with_before(convert(None), fresh))
        lines = ["R " + n for n in inputs]
        lines += ["W %s %d" % (b, os.path.getsize(b)) for b in sorted(glob.glob(out + "/*.bin"))]
        programs = [Program("EDF floor (read, write records)", [self.bench("xbt_io_floor"), self.manifest("edf", lines)],
                            self.work, before=fresh)]
        for suffix, build in self.builds():
            programs.append(self.with_before(convert(build), fresh, suffix))
        self.measure("%d EDF exports (both layouts) converted into a fresh directory" % len(inputs), programs)

    def case_edf_rerun(self):
        inputs, out, convert = self.edf_conversion()
        log = lambda: (self.clear(out + "/Logfile.txt"), self.settle(inputs))
        self.time_one(self.with_before(convert(None), log))
        lines = ["R " + n for n in inputs] + ["R " + b for b in sorted(glob.glob(out + "/*.bin"))]
        programs = [Program("EDF re-run floor", [self.bench("xbt_io_floor"), self.manifest("edf-rerun", lines)],
                            self.work, before=log)]
        for suffix, build in self.builds():
            programs.append(self.with_before(convert(build), log, suffix))
        self.measure("%d EDF exports converted again over their records" % len(inputs), programs)

    def case_convert_qc(self):
        inputs, out, convert = self.edf_conversion()
        fresh = lambda: (self.clear(out + "/*"), self.settle(inputs))
        programs = []
        for suffix, build in self.builds():
            programs.append(self.with_before(convert(build), fresh, suffix))
            programs.append(self.with_before(convert(build, "--qc"), fresh, suffix))
        self.measure("what quality control adds to converting %d EDF exports" % len(inputs), programs)

    def case_qc_background(self):
        # The climatology and sea floor, loaded once per run, against quality
        # control without them; the goal: at most 1.3 times its CPU.
        inputs, out, convert = self.edf_conversion()
        fresh = lambda: (self.clear(out + "/*"), self.settle(inputs))
        folder = os.environ.get("XBT_CLIMATOLOGY", "/usr/share/ferret-vis/data")
        if not os.path.exists(os.path.join(folder, "etopo5.cdf")):
            sys.exit("harness: no background in %s (Debian's ferret-datasets)" % folder)
        without = self.with_before(convert(None, "--qc", "--climatology", "none"), fresh)
        without.label = "xbt convert --qc, no background"
        background = self.with_before(convert(None, "--qc", "--climatology", folder), fresh)
        background.label = "xbt convert --qc, background"
        self.measure("what the background adds to the quality control of %d EDF exports" % len(inputs),
                     [without, background])

    def record_inputs(self):
        folder, names = self.records()
        return folder, names, lambda: self.settle([os.path.join(folder, n) for n in names])

    def bufr_case(self, title, folder, names, settle):
        peer_values = self.path("bufr-values-%d.txt" % len(names))
        mine = self.path("out.bufr")
        peer_out = self.path("peer.bufr")

        def bufr(build):
            return Program("xbt bufr", [self.xbt(build), "bufr", "-o", mine] + names, folder, before=settle)
        self.check("xbt bufr messages " + title, bufr, mine, "bufr")
        self.time_one(bufr(None))
        self.run([self.bench("xbt_bufr_peer"), "dump", mine, peer_values])
        peer = Program("ecCodes peer (same messages)", [self.bench("xbt_bufr_peer"), "write", peer_values, peer_out],
                       self.work, before=lambda: self.settle([peer_values]))
        self.time_one(peer)
        print("  the peer's messages and xbt bufr's: %s" % (
            "the same bytes" if subprocess.run(["cmp", "-s", mine, peer_out]).returncode == 0 else
            "the same values" if subprocess.run(["bufr_compare", mine, peer_out], capture_output=True).returncode == 0
            else "DIFFER"))
        programs = [peer]
        for suffix, build in self.builds():
            programs.append(self.with_before(bufr(build), settle, suffix))
        self.measure(title, programs, per=(len(names), "record"))

    def case_bufr(self):
        folder, names, settle = self.record_inputs()
        self.bufr_case("xbt bufr of %d records of real drops" % len(names), folder, names, settle)

    def case_bufr_large(self):
        """One drop of 60,000 levels: memory bounded whatever the level count."""
        folder = self.path("large")
        if not os.path.isdir(folder):
            os.mkdir(folder)
            source, names = self.batch("prf")
            with open(os.path.join(source, names[0]), newline="") as f:
                text = f.read()
            head, rows = text.split("// Data\r\n", 1)
            rows = rows.splitlines()
            lines = [rows[i % len(rows)].split("\t")[1] for i in range(60000)]
            with open(os.path.join(folder, "LONG.prf"), "w", newline="") as f:
                f.write(head + "// Data\r\n" + "".join("%.1f\t%s\r\n" % (0.65 * i, t) for i, t in enumerate(lines)))
            self.run([self.xbt(), "convert", "--year-format", "yyyy", "--probe", "52"] + SHIP + [folder])
        settle = lambda: self.settle([os.path.join(folder, "LONG.bin")])
        self.bufr_case("xbt bufr of one record of 60,000 levels", folder, ["LONG.bin"], settle)

    def case_netcdf(self):
        folder, names, settle = self.record_inputs()
        out = self.path("cruise.nc")
        arrays = self.path("cruise.arrays")

        def netcdf(build):
            return Program("xbt netcdf", [self.xbt(build), "netcdf", "-o", out] + names, folder, before=settle)
        self.check("xbt netcdf cruise file", netcdf, out, "netcdf")
        self.time_one(netcdf(None))
        self.run([self.bench("xbt_netcdf_floor"), "dump", out, arrays])
        programs = [Program("netCDF-C writer (same arrays)", [self.bench("xbt_netcdf_floor"), "write", arrays, self.path("floor.nc")],
                            self.work, before=lambda: self.settle([arrays]))]
        for suffix, build in self.builds():
            programs.append(self.with_before(netcdf(build), settle, suffix))
        self.measure("xbt netcdf of %d records into one cruise file" % len(names), programs)

    def case_correct(self):
        """Correcting records against reading and writing them alone, into the same layout."""
        folder, names, settle = self.record_inputs()
        out = self.path("corrected.nc")

        def batch(build, scheme, records):
            label = "reading and writing alone (none)" if scheme == "none" else "correcting by " + scheme
            return Program(label, [self.bench("xbt_correct_batch", build), scheme, out] + records, folder,
                           before=settle)

        def netcdf(build, *more):
            return Program(" ".join(["xbt netcdf"] + list(more)), [self.xbt(build), "netcdf"] + list(more) +
                           ["-o", out] + names, folder, before=settle)
        for more in [("--correct", "h95"), ("--correct", "ch14")]:
            self.check("xbt netcdf %s cruise file" % " ".join(more), lambda b: netcdf(b, *more), out, "netcdf")
        for scheme in ["h95", "h95-linear", "ch14"]:
            # The records the scheme corrects, so that both sides write every
            # drop with its raw columns and state.
            records = self.run([self.bench("xbt_correct_batch"), "--applies", scheme] + names,
                               cwd=folder).stdout.split()
            programs = []
            for suffix, build in self.builds():
                programs.append(self.with_before(batch(build, "none", records), settle, suffix))
                programs.append(self.with_before(batch(build, scheme, records), settle, suffix))
            self.measure("%s: %d of %d records it corrects, against reading and writing them alone into "
                         "the same layout (depth_raw, temperature_raw, the state)" % (scheme, len(records), len(names)),
                         programs)
        programs = []
        for suffix, build in self.builds():
            programs.append(self.with_before(netcdf(build), settle, suffix))
            for scheme in ["h95", "ch14"]:
                programs.append(self.with_before(netcdf(build, "--correct", scheme), settle, suffix))
        self.measure("xbt netcdf --correct against xbt netcdf, %d records: the corrections and the raw "
                     "columns they add to the file" % len(names), programs)

    def case_correct_wod(self):
        """Correcting WOD casts (the quota subset, a year of casts) against reading and writing them alone."""
        quota = os.path.join(os.path.dirname(os.path.dirname(self.real_drops()[0])), "..", "wod",
                             "autoqc__quota_subset.dat")
        year = self.wod_file(WOD_YEAR)
        out = self.path("corrected-wod.nc")
        # The quota subset is 150 casts: read 200 times over in one run, so
        # that the casts, not the start of the program, are timed.
        inputs = [("the quota subset (150 casts) read 200 times", [os.path.abspath(quota)] * 200),
                  ("a year of WOD casts (%d)" % WOD_YEAR, [year])]
        for title, files in inputs:
            if not os.path.exists(files[0]):
                print("  %s: not there, skipped" % files[0])
                continue
            settle = lambda files=files: self.settle(sorted(set(files)))
            programs = []
            for suffix, build in self.builds():
                for scheme in ["none", "h95", "h95-linear", "ch14"]:
                    label = "reading and writing alone (none)" if scheme == "none" else "correcting by " + scheme
                    programs.append(Program(label + suffix, [self.bench("xbt_correct_batch", build), "--any", scheme,
                                                             out] + files, self.work, before=settle))
            self.measure("%s, against reading and writing them alone, every cast into the corrected layout"
                         % title, programs)

    def text_case(self, title, name, command, folder, names, settle, reference=None):
        """A command writing one text to standard output, against the floor writing as many bytes."""
        out = self.path(name + ".txt")

        def program(build, *more):
            label = " ".join(["xbt", command[0]] + list(more))
            return Program(label, [self.xbt(build)] + command + list(more) + names, folder, stdout=out, before=settle)
        variants = [()] if reference is None else [(), reference]
        for more in variants:
            self.check(" ".join(["xbt"] + command + list(more)) + " output", lambda b: program(b, *more), out)
        self.time_one(program(None, *variants[-1]))
        lines = ["R " + os.path.join(folder, n) for n in names] + ["W %s %d" % (out, os.path.getsize(out))]
        floor = self.floor("floor (read, write as many bytes)", self.manifest(name, lines))
        floor.before = settle
        programs = [floor] if reference is None else []
        for suffix, build in self.builds():
            for more in variants:
                programs.append(self.with_before(program(build, *more), settle, suffix))
        if reference is not None:
            programs.append(floor)
        self.measure(title, programs)

    def case_bathy(self):
        folder, names, settle = self.record_inputs()
        self.text_case("xbt bathy of %d records" % len(names), "bathy", ["bathy"], folder, names, settle)

    def case_qc(self):
        folder, names, settle = self.record_inputs()
        self.text_case("xbt qc --levels against xbt qc, %d records" % len(names), "qc", ["qc"], folder, names,
                       settle, reference=("--levels",))

    def case_soundspeed(self):
        folder, names, settle = self.record_inputs()
        out = self.path("soundspeed")
        os.makedirs(out, exist_ok=True)
        fresh = lambda: (self.clear(out + "/*"), settle())

        def soundspeed(build):
            return Program("xbt soundspeed", [self.xbt(build), "soundspeed", "--thin", "0.01", "--format", "asvp",
                                               "--output-dir", out] + names, folder, before=fresh)
        self.check("xbt soundspeed files", soundspeed, out + "/*")
        self.time_one(soundspeed(None))
        lines = ["R " + os.path.join(folder, n) for n in names]
        lines += ["W %s %d" % (f, os.path.getsize(f)) for f in sorted(glob.glob(out + "/*"))]
        programs = [Program("floor (read, write as many bytes)", [self.bench("xbt_io_floor"), self.manifest("soundspeed", lines)],
                            self.work, before=fresh)]
        for suffix, build in self.builds():
            programs.append(self.with_before(soundspeed(build), fresh, suffix))
        self.measure("xbt soundspeed --thin 0.01 --format asvp of %d records" % len(names), programs)

    def case_decode(self):
        """xbt decode of one line of whole messages, 1, 4 and 16 MiB: CPU in proportion to the size.

        The 1 MiB line is the reference, so a linear decoder shows CPU ratios of 4 and 16. The
        baseline is left out: a decoder quadratic in the line's length takes about 40 minutes
        for the 16 MiB line."""
        message = "JJVV 21034 2207/ 747188 032505 88888 04206 02124 99901 67118 99904 44100 VLMJ="
        programs = []
        for mib in (1, 4, 16):
            line = self.path("line-%d.txt" % mib)
            with open(line, "w") as f:
                f.write(message * ((mib << 20) // len(message)))
            settle = (lambda name: lambda: self.settle([name]))(line)
            programs.append(Program("xbt decode --json, %d MiB" % mib,
                                    [self.xbt(), "decode", "--json", line], self.work,
                                    stdout=os.devnull, before=settle))
        self.measure("xbt decode of one line of messages (linear: CPU ratios 4 and 16)", programs)


    # ---- outside formats read ------------------------------------------------
    def wod_file(self, count):
        """COUNT casts of a year as gzip-compressed WOD native ASCII, written once."""
        path = self.path("year-%d.wod.gz" % count)
        if not os.path.exists(path):
            made = self.run([self.bench("xbt_cast_read"), "make-wod", path, str(count)])
            print("  WOD file of %s, %.1f MB compressed" % (made.stdout.strip(), os.path.getsize(path) / 1e6))
        return path

    def case_wod(self):
        # A year of WOD casts read, quality-controlled and written into one CF
        # cruise file, against the floor that decompresses and scans the same
        # bytes and writes the same arrays with netCDF-C alone (the goal:
        # within 3 times its CPU); reading alone, and reading with quality
        # control, against decompressing and scanning; then a quarter of the
        # year against the year: the same peak memory, the largest cast's (and
        # the writer's blocks), whatever the file.
        year = self.wod_file(WOD_YEAR)
        quarter = self.wod_file(WOD_YEAR // 4)
        tool = self.bench("xbt_cast_read")
        cruise, floor_out, arrays = self.path("year.nc"), self.path("floor.nc"), self.path("year.arrays")

        def fresh(*paths):
            return lambda: (self.clear(floor_out), self.clear(cruise), self.clear(self.path("quarter.nc")),
                            self.settle(list(paths)))
        self.run([tool, "wod-cf", year, cruise])
        self.run([self.bench("xbt_netcdf_floor"), "dump", cruise, arrays])
        self.measure("a year of WOD casts (%d) read, quality-controlled and written into one CF file" % WOD_YEAR,
                     [Program("floor (decompress, scan; netCDF-C writes the same arrays)",
                              [self.bench("xbt_netcdf_floor"), "write", arrays, floor_out, year], self.work,
                              before=fresh(year, arrays)),
                      Program("WOD reader, quality control, CF writer", [tool, "wod-cf", year, cruise], self.work,
                              before=fresh(year))],
                     per=(WOD_YEAR, "cast"))
        read = lambda mode, path, label: Program(label, [tool, mode, path], self.work,
                                                 before=lambda: self.settle([path]))
        self.measure("the same casts read, against decompressing and scanning them",
                     [read("inflate", year, "floor (decompress, scan the bytes)"),
                      read("wod", year, "WOD reader"),
                      read("wod-qc", year, "WOD reader and quality control")],
                     per=(WOD_YEAR, "cast"))
        self.measure("memory: a quarter of the year (%d casts) and the year" % (WOD_YEAR // 4),
                     [read("wod", quarter, "WOD reader, a quarter of the year"),
                      read("wod", year, "WOD reader, the year"),
                      Program("read, checked, written: a quarter", [tool, "wod-cf", quarter, self.path("quarter.nc")],
                              self.work, before=fresh(quarter)),
                      Program("read, checked, written: the year", [tool, "wod-cf", year, cruise], self.work,
                              before=fresh(year))])

    def case_bufr_read(self):
        # Reading 3 15 004 messages into casts against ecCodes decoding the
        # same messages alone; the goal: within 1.2 times its CPU.
        messages = self.path("read.bufr")
        if not os.path.exists(messages):
            made = self.run([self.bench("xbt_cast_read"), "make-bufr", messages, self.wod_file(WOD_YEAR), "2000"])
            print("  BUFR file of %s, %.1f MB" % (made.stdout.strip(), os.path.getsize(messages) / 1e6))
        settle = lambda: self.settle([messages])
        self.measure("2000 BUFR messages of a year's casts read, against ecCodes decoding them alone",
                     [Program("ecCodes peer (unpack, get the levels)", [self.bench("xbt_bufr_peer"), "read", messages],
                              self.work, before=settle),
                      Program("BUFR reader (casts)", [self.bench("xbt_cast_read"), "bufr", messages], self.work,
                              before=settle)],
                     per=(2000, "message"))



    def python_module(self):
        package = os.path.join(self.build, "python")
        if not os.path.isfile(os.path.join(package, "xbt", "__init__.py")):
            sys.exit("harness: %s has no Python module (XBT_BUILD_PYTHON)" % self.build)
        os.environ["PYTHONPATH"] = package
        return ["/usr/bin/python3", os.path.join(REPO, "bench", "python_read.py")]

    def case_python(self):
        """xbt.read of the EDF batch into numpy against the module's C++ reading alone."""
        script = self.python_module()
        folder, names = self.batch("edf")
        settle = lambda: self.settle([os.path.join(folder, n) for n in names])
        reading = Program("C++ reading into casts", [self.bench("xbt_cast_reading")] + names, folder,
                          before=settle)
        python = Program("xbt.read into numpy (process)", script + names, folder, before=settle)
        said = [self.run(p.argv, cwd=folder).stdout.strip() for p in (reading, python)]
        print("  C++ reading: %s; xbt.read: %s" % tuple(said))
        self.measure("%d EDF exports read into casts, in C++ and through xbt.read" % len(names),
                     [reading, python], per=(len(names), "drop"))
        # The reading loops alone, each timed inside its process (no start-up,
        # no import of numpy), pinned, in rotating rounds.
        ratios = []
        for r in range(self.args.rounds):
            took = {}
            for program in ([reading, python] if r % 2 == 0 else [python, reading]):
                settle()
                out = self.run(["taskset", "-c", str(self.cpu)] + program.argv, cwd=folder).stdout
                took[program.label] = float(out.rsplit("reading ", 1)[1].split()[0])
            ratios.append(took[python.label] / took[reading.label])
        print("  the reading loops alone: xbt.read / C++ %.2f (%.2f-%.2f) over %d rounds" % (
            statistics.median(ratios), min(ratios), max(ratios), len(ratios)))

    def case_python_open(self):
        """xarray.open_dataset of one real drop, timed inside the interpreter."""
        script = self.python_module()
        folder, names = self.batch("edf")
        drop = os.path.join(folder, names[0])
        for _ in range(self.args.rounds):
            result = self.run(["taskset", "-c", str(self.cpu)] + script + ["--open", "50", drop])
            print("  %s" % result.stdout.strip())


CASES = ["self", "convert", "rerun", "edf", "edf-rerun", "convert-qc", "qc-background", "bufr", "bufr-large",
         "netcdf", "correct", "correct-wod", "soundspeed", "bathy", "qc", "wod", "bufr-read", "decode",
         "python", "python-open"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-B", "--build", default=os.path.join(REPO, "build"), help="build directory (build)")
    parser.add_argument("--baseline", help="a build of the revision before, timed and compared in the same rounds")
    parser.add_argument("-n", "--count", type=int, default=2000, help="files in each batch (2000)")
    parser.add_argument("-r", "--rounds", type=int, default=5, help="timed rounds (5)")
    parser.add_argument("--cpu", type=int, help="the CPU every timed run is pinned to (the last)")
    parser.add_argument("--data", help="the shared data folder holding xbt/edf_mk21")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("cases", nargs="*", metavar="CASE", help="any of: " + " ".join(CASES))
    args = parser.parse_args()
    for case in args.cases:
        if case not in CASES:
            parser.error("no case %s (cases: %s)" % (case, " ".join(CASES)))
    harness = Harness(args)
    try:
        print("work folder %s; build %s%s" % (harness.work, harness.build,
                                              "; before: " + harness.baseline if harness.baseline else ""))
        for case in args.cases or CASES:
            getattr(harness, "case_" + case.replace("-", "_"))()
    finally:
        if args.keep:
            print("kept %s" % harness.work)
        else:
            shutil.rmtree(harness.work, ignore_errors=True)
    if harness.failures:
        print("\noutputs that differ before and after:\n  " + "\n  ".join(harness.failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
