#!/usr/bin/env python3
"""Checks the packages scripts/package.sh made, as a user installs them.

    packages_test.py [--only deb|win] [PACKAGES_FOLDER]   (default build/packages)

The .deb: lintian has nothing to say (no error, no warning); its desktop entry
and AppStream metadata validate; `apt-get install ./plimsar_<v>_amd64.deb`
installs it; `plimsar --version` answers the version; the installed program
starts on the X display of DISPLAY and, this machine being offline, shows the
"无网络：" box with the program's icon, goes on Return and ends with 0; purging
leaves none of its files and the machine's packages as they were. Needs root.

The installer, under Wine in a fresh prefix: `/S` installs the program, its
Start-menu shortcut and its uninstall entry; the installed plimsar.exe shows
the same box and ends with 0; the silent uninstaller removes the files and the
entry and keeps a value under HKCU\\software\\Zelvio. The zip holds the
portable program.

Screenshots go to PACKAGES_FOLDER/artifacts/.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
from e2e_support import Failure, check, wait_for  # noqa: E402

OFFLINE_TITLE = "无网络："
# The X tools print titles in UTF-8 only in a UTF-8 locale.
TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8")
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plimsar"
SETTINGS_KEY = r"HKCU\software\Zelvio"


def run(*args, env=None, check_code=True):
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env or TOOL_ENV)
    if check_code and done.returncode != 0:
        raise Failure("%s failed (%d): %s%s" % (" ".join(map(str, args)), done.returncode, done.stdout, done.stderr))
    return done.stdout


def project_version():
    text = open(os.path.join(TOP, "CMakeLists.txt"), encoding="utf-8").read()
    return re.search(r"project\(plimsar VERSION ([0-9.]+)", text).group(1)


def find_box():
    """The X window of the offline box (its title), or None."""
    found = run("xdotool", "search", "--onlyvisible", "--name", "^" + OFFLINE_TITLE, check_code=False).split()
    return found[0] if found else None


def geometry(window):
    info = run("xwininfo", "-id", window)
    value = {k: int(re.search(r"%s:\s+(-?\d+)" % label, info).group(1))
             for k, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                              ("w", "Width"), ("h", "Height"))}
    return value


def answer_box(program, artifacts, name):
    """Waits for the offline box, checks it by a screenshot, presses Return on it
    like a person and returns the program's exit code."""
    box = wait_for("the offline box of " + name, lambda: program.poll() is None and find_box()
                   or (program.poll() is not None and Failure("%s ended (%s) before its box showed"
                                                               % (name, program.returncode))), attempts=240)
    if isinstance(box, Failure):
        raise box
    g = wait_for("the box to have a size", lambda: (lambda g: g if g["w"] > 50 else None)(geometry(box)))
    shot = os.path.join(artifacts, name + "-offline.png")
    run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (g["w"], g["h"], g["x"], g["y"]), shot)
    # A drawn box has its text and its button: far more than one colour.
    colours = int(run("identify", "-format", "%k", shot))
    check(colours > 8, "%s's offline box looks empty (%d colours): %s" % (name, colours, shot))
    run("xdotool", "mousemove", g["x"] + 10, g["y"] + 10, "click", "1")
    for _ in range(20):
        run("xdotool", "key", "Return")
        try:
            return program.wait(timeout=1.5)
        except subprocess.TimeoutExpired:
            pass
    program.kill()
    program.wait()
    raise Failure("%s did not end after Return on its offline box" % name)


def installed_packages():
    return set(run("dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Status}\n").splitlines())


# --- The Debian package ---------------------------------------------------------

def check_deb(folder, version, artifacts):
    deb = os.path.join(folder, "plimsar_%s_amd64.deb" % version)
    check(os.path.isfile(deb), "no %s" % deb)
    lintian = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True, text=True)
    tags = [l for l in lintian.stdout.splitlines() if re.match(r"^[EW]: ", l)]
    check(lintian.returncode == 0 and not tags, "lintian: %s%s" % (lintian.stdout, lintian.stderr))

    contents = tempfile.mkdtemp(prefix="plimsar-deb-")
    try:
        run("dpkg-deb", "-x", deb, contents)
        # Every file and link the package holds, as installed paths.
        files = [re.search(r" \.(/\S+)(?: -> .*)?$", l).group(1) for l in run("dpkg-deb", "-c", deb).splitlines()
                 if not l.startswith("d")]
        desktop = os.path.join(contents, "usr/share/applications/io.github.plimsar.Plimsar.desktop")
        metainfo = os.path.join(contents, "usr/share/metainfo/io.github.plimsar.Plimsar.metainfo.xml")
        entry = open(desktop, encoding="utf-8").read()
        check("Exec=plimsar %u" in entry and "Icon=plimsar" in entry and "Name[zh_CN]=" in entry,
              "the desktop entry lacks its command, icon or Chinese name")
        run("desktop-file-validate", desktop)
        run("appstreamcli", "validate", "--no-net", metainfo)
        check(version in open(metainfo, encoding="utf-8").read(), "the metainfo lacks release %s" % version)
        for path in ["/usr/bin/plimsar", "/usr/share/plimsar/rules.toml", "/usr/share/man/man1/plimsar.1.gz",
                     "/usr/share/doc/plimsar/copyright", "/usr/share/icons/hicolor/scalable/apps/plimsar.svg"] + \
                ["/usr/share/icons/hicolor/%dx%d/apps/plimsar.png" % (s, s) for s in (16, 32, 48, 128, 256)]:
            check(path in files, "the package lacks " + path)
    finally:
        shutil.rmtree(contents)

    check(os.geteuid() == 0, "installing the .deb needs root: run the check as root")
    check("plimsar" not in run("dpkg-query", "-W", "-f", "${Package}\n", check_code=False).split(),
          "plimsar is installed already: purge it first")
    before = installed_packages()
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        run("apt-get", "install", "-y", "-qq", os.path.abspath(deb), env=env)
        try:
            answer = subprocess.run(["plimsar", "--version"], capture_output=True, text=True, timeout=30).stdout
        except subprocess.TimeoutExpired:
            raise Failure("plimsar --version did not answer (it started the program instead?)")
        check(version in answer, "plimsar --version answered %r, not %s" % (answer, version))

        home = tempfile.mkdtemp(prefix="plimsar-home-")
        try:
            program = subprocess.Popen(["/usr/bin/plimsar"], env=dict(os.environ, HOME=home,
                                       XDG_CONFIG_HOME=os.path.join(home, ".config")))
            box = wait_for("the installed program's offline box", find_box, attempts=240)
            # The installed icon theme's icon on the box (as on every window).
            icon = run("xprop", "-id", box, "-notype", "-f", "_NET_WM_ICON", "32c", " $0 x $1", "_NET_WM_ICON")
            check(re.search(r"_NET_WM_ICON \d\d+ x \d\d+", icon), "the installed program's box has no icon: " + icon)
            code = answer_box(program, artifacts, "deb")
            check(code == 0, "the installed program ended with %s offline" % code)
            check(not os.path.exists(os.path.join(home, ".config", "plimsar", "settings")),
                  "the offline start wrote settings")
        finally:
            shutil.rmtree(home)
    finally:
        run("apt-get", "purge", "-y", "-qq", "plimsar", env=env, check_code=False)
        # What came in with the package goes with it.
        brought = sorted(p.split(":")[0] for p in installed_packages() - before)
        if brought:
            run("apt-get", "purge", "-y", "-qq", *brought, env=env, check_code=False)
    left = [f for f in files if os.path.lexists(f)]
    check(not left, "purging left %s" % left)
    check(installed_packages() == before, "the machine's packages differ after the purge: %s"
          % sorted(installed_packages() ^ before))
    print("deb: lintian clean, entry and metainfo valid, installs, --version, offline box, purged")


# --- The Windows installer and the zip -------------------------------------------

def check_win(folder, version, artifacts):
    setup = os.path.join(folder, "plimsar-%s-setup.exe" % version)
    portable = os.path.join(folder, "plimsar-%s-win64.zip" % version)
    check(os.path.isfile(setup), "no " + setup)
    archive = zipfile.ZipFile(portable)
    for name in ("plimsar.exe", "rules.toml", "README.txt", "LICENSE"):
        check(name in archive.namelist(), "the zip lacks " + name)
    # The executable carries the program's icon and its version resource.
    exe = os.path.join(artifacts, "plimsar.exe")
    with open(exe, "wb") as f:
        f.write(archive.read("plimsar.exe"))
    resources = run("wrestool", "-l", exe)
    check("--type=14" in resources, "plimsar.exe has no icon: %s" % resources)
    info = subprocess.run(["wrestool", "-x", "--raw", "--type=16", exe], capture_output=True).stdout
    text = info[:len(info) // 2 * 2].decode("utf-16-le", errors="replace")
    check(re.search("FileVersion\0+%s\0" % re.escape(version), text),
          "plimsar.exe's version resource lacks FileVersion %s" % version)
    os.remove(exe)

    prefix = tempfile.mkdtemp(prefix="plimsar-wine-", dir=folder)
    env = dict(TOOL_ENV, WINEPREFIX=prefix, WINEDEBUG="-all", WINEARCH="win64",
               WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d")
    wine = os.path.join(TOP, "scripts", "wine-run.sh")
    drive = os.path.join(prefix, "drive_c")
    home = os.path.join(drive, "Program Files", "Plimsar")
    shortcut = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Plimsar.lnk")
    installed = ["plimsar.exe", "rules.toml", "README.txt", "LICENSE", "uninstall.exe"]

    def reg_values(key):
        done = subprocess.run([wine, "reg", "query", key], capture_output=True, text=True, env=env)
        if done.returncode != 0:
            return None
        return {m.group(1): m.group(3).strip() for m in
                re.finditer(r"^\s+(\S+)\s+(REG_\w+)\s+(.*)$", done.stdout, re.M)}

    try:
        run(wine, "reg", "add", SETTINGS_KEY, "/v", "kept", "/d", "yes", "/f", env=env)
        run(wine, setup, "/S", env=env)
        for name in installed:
            check(os.path.isfile(os.path.join(home, name)), "the installer did not install " + name)
        check(os.path.isfile(shortcut), "the installer made no Start-menu shortcut")
        entry = reg_values(UNINSTALL_KEY)
        check(entry is not None, "the installer made no uninstall entry")
        expected = {"DisplayName": "Plimsar", "DisplayVersion": version, "Publisher": "Zelvio",
                    "DisplayIcon": r"C:\Program Files\Plimsar\plimsar.exe,0",
                    "UninstallString": r'"C:\Program Files\Plimsar\uninstall.exe"'}
        for name, value in expected.items():
            check(entry.get(name) == value, "uninstall entry %s is %r, not %r" % (name, entry.get(name), value))
        check(int(entry.get("EstimatedSize", "0"), 16) > 100, "EstimatedSize is %r" % entry.get("EstimatedSize"))

        # Wine's own messages go to a log, which a failure shows.
        log_path = os.path.join(artifacts, "setup-wine.log")
        with open(log_path, "w") as log:
            program = subprocess.Popen([wine, os.path.join(home, "plimsar.exe")], env=env, cwd=drive,
                                       stdout=log, stderr=subprocess.STDOUT)
            try:
                code = answer_box(program, artifacts, "setup")
            except Failure as failure:
                log.flush()
                raise Failure("%s\n%s" % (failure, open(log_path, errors="replace").read()[-2000:]))
        check(code == 0, "the installed plimsar.exe ended with %s offline" % code)

        run(wine, os.path.join(home, "uninstall.exe"), "/S", env=env)
        # The uninstaller finishes from a copy of itself, after its own process ends.
        wait_for("the uninstaller to remove the files", lambda: not os.path.exists(home), attempts=120)
        check(not os.path.exists(shortcut), "the uninstaller left the shortcut")
        check(reg_values(UNINSTALL_KEY) is None, "the uninstaller left its uninstall entry")
        kept = reg_values(SETTINGS_KEY)
        check(kept is not None and kept.get("kept") == "yes", "the uninstaller removed the user's settings")
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
        # The Wine runner's lock beside the prefix.
        if os.path.exists(prefix + ".lock"):
            os.remove(prefix + ".lock")
    print("win: zip complete, silent install, shortcut and entry, offline box, silent uninstall kept settings")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", choices=("deb", "win"))
    parser.add_argument("folder", nargs="?", default=os.path.join(TOP, "build", "packages"))
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        print("packages_test: needs an X display (DISPLAY)", file=sys.stderr)
        return 1
    version = project_version()
    artifacts = os.path.join(args.folder, "artifacts")
    os.makedirs(artifacts, exist_ok=True)
    failed = False
    for kind, test in (("deb", check_deb), ("win", check_win)):
        if args.only not in (None, kind):
            continue
        try:
            test(args.folder, version, artifacts)
        except Failure as failure:
            print("%s: FAILED: %s" % (kind, failure), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
