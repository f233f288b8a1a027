#!/usr/bin/env python3
"""The launcher's end-to-end scenarios, run against one build:

    launcher_scenarios.py linux --jwlaunch PATH --installer SCRIPT
    launcher_scenarios.py wine --jwlaunch EXE --installer EXE --z9mode EXE
                               --wine wine_prefix.sh --template DIR

linux runs build/launcher/jwlaunch over platform/win32 with the sample
installer script; wine runs jwlaunch.exe with the native Z9INST32.EXE in a
fresh Wine prefix per scenario, drives C: and D: mapped to the scenario's
folders. Both start from the same display: Wine's six modes, 1024x768x32@60
shown. One table gives, per scenario, the expected output lines, exit code,
files left on C:, log line and display mode; where the real Win32 behaves
differently from the stand-in the table says so for that build, and
docs/native.md says why. Prints one line per scenario; exits with 1 when any
fails. --only NAME runs one scenario.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

MODES = ["640x480x32@60", "800x600x32@60", "1024x768x32@60",
         "640x480x16@60", "800x600x16@60", "1024x768x16@60"]
ORIGINAL = "1024x768x32@60"
INSTALLER_MODE = "800x600x16@60"
VERSION_ID = b"2003.1\n6.14.10.0042\n"

# OS versions: the Wine version name and the stand-in's variables.
OS = {
    "nt40": ("nt40", {"Z9_OS_VERSION": "4.0.1381"}),
    "win2k": ("win2k", {"Z9_OS_VERSION": "5.0.2195"}),
    "winxp": ("winxp", {"Z9_OS_VERSION": "5.1.2600"}),
    "win2003": ("win2003", {"Z9_OS_VERSION": "5.2.3790"}),
    "win98": ("win98", {"Z9_OS_VERSION": "4.10.2222", "Z9_OS_PLATFORM": "windows"}),
    "vista": ("vista", {"Z9_OS_VERSION": "6.0.6002"}),
    "datacenter": (None, {"Z9_OS_VERSION": "5.0.2195", "Z9_OS_SUITE": "0x80",
                          "Z9_OS_PRODUCT": "3"}),
}

WORKING = "Vesk thinks this is the problem. Working dir = "
LONG = "L" * 110  # two of these and the update's own folders fit MAX_PATH, three do not


def scenario(name, **kw):
    s = dict(name=name, args=["D:\\UPDATE"], cwd="D:\\", os="win2k", update=True,
             installer=True, fail=False, version=VERSION_ID, log_folder=None, old_log=None,
             free=None, builds=("linux", "wine"), output=None, exit=0, mode=ORIGINAL,
             log=None, staging="empty", differs={})
    s.update(kw)
    return s


# Output lines: {staging} is the staging folder, {cd} the current folder.
STAGED_OK = [WORKING + "{staging}", "Trying to remove: {staging}"]
IN_PLACE = [WORKING + "D:\\UPDATE"]
LOG_OK = "Update=2003.1,New=6.14.10.0042,Status=Success,ReturnCode=0"
LOG_FAIL = "Update=2003.1,New=6.14.10.0042,Status=Unknown,ReturnCode=1"

SCENARIOS = [
    scenario("staged run from a CD folder", output=STAGED_OK),
    scenario("run in place", args=[], cwd="D:\\UPDATE", output=IN_PLACE, staging=None,
             log=LOG_OK),
    scenario("two arguments run in place", args=["A", "B"], cwd="D:\\UPDATE", output=IN_PLACE,
             staging=None, log=LOG_OK),
    scenario("installer leaves z9inst.err, staged", fail=True, output=STAGED_OK, exit=1,
             mode=INSTALLER_MODE),
    scenario("installer leaves z9inst.err, in place", fail=True, args=[], cwd="D:\\UPDATE",
             output=IN_PLACE, exit=1, mode=INSTALLER_MODE, staging=None, log=LOG_FAIL),
    scenario("installer missing", installer=False, args=[], cwd="D:\\UPDATE",
             output=["Unable to start the installer Z9INST32.EXE (error 2).", IN_PLACE[0]],
             exit=1, staging=None, log=LOG_FAIL),
    # An installer that is there but is no program: the stand-in carries out
    # "cmd /c" itself and fails the process creation; the real command
    # interpreter starts, reports the program it cannot run and ends, and the
    # launcher cannot tell that from an installer that ran.
    scenario("installer that is no program", installer=b"not a program\n", args=[],
             cwd="D:\\UPDATE", output=["Unable to start the installer Z9INST32.EXE (error 193).",
                                        IN_PLACE[0]],
             exit=1, staging=None, log=LOG_FAIL,
             differs={"wine": dict(output=[IN_PLACE[0]], exit=0, log=LOG_OK)}),
    scenario("source that cannot be entered", args=["D:\\NOSUCH"],
             output=["Unable to open the source folder D:\\NOSUCH",
                     "Copying update files to the hard drive failed."], exit=1, staging=None),
    scenario("source containing the staging folder", args=["C:\\"],
             output=["The source folder C:\\ holds the temporary folder {staging}; "
                     "give the folder of the update files.",
                     "Copying update files to the hard drive failed."],
             exit=1, staging="named"),
    scenario("free space just below the limit", free="1999999", builds=("linux",),
             output=["Not enough disk space to copy necessary files.",
                     "Copying update files to the hard drive failed."], exit=1, staging=None),
    scenario("free space at the limit", free="2000000", builds=("linux",), output=STAGED_OK),
    scenario("NT 4.0 runs the installer", os="nt40", fail=True, output=STAGED_OK, exit=1,
             mode=INSTALLER_MODE),
    scenario("NT 5.2 runs the installer", os="win2003", fail=True, output=STAGED_OK, exit=1,
             mode=INSTALLER_MODE),
    scenario("NT 5.1 does not run the installer", os="winxp", fail=True, output=STAGED_OK),
    scenario("Windows 98 does not run the installer", os="win98", fail=True, output=STAGED_OK),
    scenario("NT 6.0 does not run the installer", os="vista", fail=True, output=STAGED_OK),
    scenario("Windows 2000 Datacenter does not run the installer", os="datacenter", fail=True,
             builds=("linux",), output=STAGED_OK),
    scenario("existing log folder and log", args=[], cwd="D:\\UPDATE", output=IN_PLACE,
             staging=None, log_folder=True, old_log=b"old line \r\n", log=LOG_OK),
    scenario("empty log folder", args=[], cwd="D:\\UPDATE", output=IN_PLACE, staging=None,
             log_folder=True, log=LOG_OK),
    scenario("version file with control bytes, CR LF and a long line", args=[],
             cwd="D:\\UPDATE", output=IN_PLACE, staging=None,
             version=b"20\x01" + b"9" * 200 + b"\r\nNEW\tX\r\n",
             log="Update=20?" + "9" * 124 + ",New=NEW?X,Status=Success,ReturnCode=0"),
    scenario("version file with one line and no line feed", args=[], cwd="D:\\UPDATE",
             output=IN_PLACE, staging=None, version=b"ONLY",
             log="Update=ONLY,New=,Status=Success,ReturnCode=0"),
    # The C runtime's text mode ends a file at a Ctrl-Z byte.
    scenario("version file with a Ctrl-Z byte", args=[], cwd="D:\\UPDATE", output=IN_PLACE,
             staging=None, version=b"AB\x1aCD\nNEW\n",
             log="Update=AB,New=,Status=Success,ReturnCode=0"),
    scenario("no version file", args=[], cwd="D:\\UPDATE", version=None,
             output=[IN_PLACE[0], "jwLogger: Cannot Read Version.id file"], staging=None),
    scenario("long source path", args=["D:\\" + LONG + "\\" + LONG],
             output=STAGED_OK, update=LONG + "/" + LONG),
    scenario("source path beyond MAX_PATH", args=["D:\\" + LONG + "\\" + LONG + "\\" + LONG],
             update=LONG + "/" + LONG + "/" + LONG,
             output=["Unable to open the source folder D:\\" + LONG + "\\" + LONG + "\\" + LONG,
                     "Copying update files to the hard drive failed."], exit=1, staging=None),
]


class World:
    """Host folders for drives C: and D: of one scenario."""

    def __init__(self, root):
        self.root = root
        self.c = os.path.join(root, "c")
        self.d = os.path.join(root, "d")
        os.makedirs(self.c)
        os.makedirs(self.d)

    def host(self, win_path):
        drive, rest = win_path[0].lower(), win_path[3:]
        base = self.c if drive == "c" else self.d
        return os.path.join(base, *[p for p in rest.split("\\") if p])


def prepare(s, w, build, installer):
    if s["update"]:
        folder = os.path.join(w.d, "UPDATE" if s["update"] is True else s["update"])
        os.makedirs(os.path.join(folder, "drivers", "win2k"))
        if s["version"] is not None:
            with open(os.path.join(folder, "version.id"), "wb") as f:
                f.write(s["version"])
        ro = os.path.join(folder, "drivers", "win2k", "z9tarvex.dll")
        with open(ro, "wb") as f:
            f.write(b"driver")
        os.chmod(ro, 0o444)
        target = os.path.join(folder, "Z9INST32.EXE")
        if isinstance(s["installer"], bytes):
            with open(target, "wb") as f:
                f.write(s["installer"])
            os.chmod(target, 0o755)
        elif s["installer"]:
            shutil.copy(installer, target)
            os.chmod(target, 0o755)
    if s["log_folder"]:
        os.makedirs(os.path.join(w.c, "JWLOG"))
        if s["old_log"]:
            with open(os.path.join(w.c, "JWLOG", "JW.log"), "wb") as f:
                f.write(s["old_log"])


def staging_folders(w):
    # The stand-in names them JWT<HEX>.TMP; Wine writes lower-case hex digits
    # and .tmp. The file system ignores the case either way.
    return sorted(n for n in os.listdir(w.c) if re.fullmatch(r"JWT[0-9A-F]+\.TMP", n, re.I))


def run_linux(s, w, opts):
    display = os.path.join(w.root, "display.txt")
    with open(display, "w") as f:
        f.write("current %s\n" % ORIGINAL + "".join("mode %s\n" % m for m in MODES))
    env = {k: v for k, v in os.environ.items() if not k.startswith("Z9")}
    env.update(Z9_DRIVE_C=w.c, Z9_DRIVE_D=w.d, Z9_DISPLAY_SETTINGS=display, Z9_SLEEP_MS="0",
               Z9INST_MODE=INSTALLER_MODE, HOME=w.root)
    env.update(OS[s["os"]][1])
    if s["free"]:
        env["Z9_DRIVE_C_FREE"] = s["free"]
    if s["fail"]:
        env["Z9INST_RESULT"] = "fail"
    p = subprocess.run([opts.jwlaunch] + s["args"], cwd=w.host(s["cwd"]), env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    mode = re.search(r"^current (\S+)", open(display).read(), re.M).group(1)
    return p.returncode, p.stdout.decode("latin-1"), mode


def run_wine(s, w, opts):
    mode_file = os.path.join(w.root, "mode.txt")
    env = dict(os.environ, Z9INST_MODE=INSTALLER_MODE)
    env.pop("Z9INST_RESULT", None)
    if s["fail"]:
        env["Z9INST_RESULT"] = "fail"
    cmd = [opts.wine, "run", opts.template, "--drive", "C=" + w.c, "--drive", "D=" + w.d,
           "--version", OS[s["os"]][0], "--cd", w.host(s["cwd"]), "--mode-after", opts.z9mode, mode_file,
           "--", opts.jwlaunch] + s["args"]
    p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       timeout=180)
    mode = open(mode_file).read().strip() if os.path.exists(mode_file) else "?"
    return p.returncode, p.stdout.decode("latin-1"), mode


def check(s, build, w, result):
    """Returns the faults of one run, as text lines."""
    exp = dict(s)
    exp.update(s["differs"].get(build, {}))
    code, out, mode = result
    faults = []
    found = staging_folders(w)
    # The staging folder by its name when it is still there, else any name
    # of its form (a refused source leaves none).
    staging = (re.escape("C:\\" + found[0] + "\\") if found
               else r"C:\\JWT[0-9A-Fa-f]+\.(?:TMP|tmp)\\")
    # The installer's own lines are not the launcher's.
    lines = [l for l in out.splitlines() if not l.startswith("Z9INST32:")]
    want = [re.escape(l).replace(re.escape("{staging}"), staging) for l in exp["output"]]
    if len(lines) != len(want) or not all(re.fullmatch(p, l) for p, l in zip(want, lines)):
        faults.append("output %r, expected %r" % (lines, exp["output"]))
    if code != exp["exit"]:
        faults.append("exit code %d, expected %d" % (code, exp["exit"]))
    if mode != exp["mode"]:
        faults.append("display %s, expected %s" % (mode, exp["mode"]))
    if exp["staging"] == "empty":
        if len(found) != 1 or os.listdir(os.path.join(w.c, found[0])):
            faults.append("staging folders %r, expected one, empty" % found)
    elif exp["staging"] == "named" or exp["staging"] is None:
        if found:
            faults.append("staging folders %r left, expected none" % found)
    log_path = os.path.join(w.c, "JWLOG", "JW.log")
    log = open(log_path, "rb").read() if os.path.exists(log_path) else None
    if exp["log"] is None:
        if log != (s["old_log"] if s["log_folder"] else None):
            faults.append("log %r, expected none written" % log)
    else:
        # Text mode: the line feed is written as CR LF.
        end = b"\r\n"
        prefix = s["old_log"] or b""
        pattern = (re.escape(prefix) + rb"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d," +
                   re.escape(exp["log"].encode("latin-1")) + rb" " + re.escape(end))
        if log is None or not re.fullmatch(pattern, log):
            faults.append("log %r, expected ...%s%r" % (log, exp["log"], end))
    return faults


def run_one(s, build, opts):
    root = tempfile.mkdtemp(prefix="z9scenario.")
    try:
        w = World(root)
        prepare(s, w, build, opts.installer)
        result = (run_linux if build == "linux" else run_wine)(s, w, opts)
        return check(s, build, w, result)
    finally:
        subprocess.run(["chmod", "-R", "u+w", root])
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", choices=["linux", "wine"])
    parser.add_argument("--jwlaunch", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--z9mode")
    parser.add_argument("--wine")
    parser.add_argument("--template")
    parser.add_argument("--only")
    parser.add_argument("--jobs", type=int, default=min(16, os.cpu_count() or 1))
    opts = parser.parse_args()
    for key in ("jwlaunch", "installer", "z9mode", "wine", "template"):
        if getattr(opts, key):
            setattr(opts, key, os.path.abspath(getattr(opts, key)))
    chosen = [s for s in SCENARIOS
              if opts.build in s["builds"] and (not opts.only or s["name"] == opts.only)]
    if not chosen:
        print("no such scenario for this build")
        return 2
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        results = list(pool.map(lambda s: run_one(s, opts.build, opts), chosen))
    failed = 0
    for s, faults in zip(chosen, results):
        note = " (the real Win32 differs here)" if opts.build in s["differs"] else ""
        print("%-4s %s%s" % ("ok" if not faults else "FAIL", s["name"], note))
        for f in faults:
            print("       " + f)
        failed += bool(faults)
    skipped = [s["name"] for s in SCENARIOS if opts.build not in s["builds"]]
    if skipped:
        print("not run on %s: %s" % (opts.build, "; ".join(skipped)))
    print("%d passed, %d failed" % (len(chosen) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
