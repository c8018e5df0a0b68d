#!/usr/bin/python3
"""A long random session on the sanitizer build (run by scripts/soak.sh).

The program's test driver (volumbra_startup_driver: the real program with a
command channel on standard input) runs in a copied demo installation with a
home of its own, on an Xvfb display of its own with openbox, and opens a copy
of the demo book. Random but valid user actions follow, sent with xdotool;
each is followed by a round trip on the command channel ("modal"), which
times the user-interface thread and tells which dialog or pop-up is open, so
that it can be answered (Escape or its default button).

Every --save-every actions the book is saved (Ctrl+S), the program closed and
started again on it; every --kill-every actions it is killed (SIGKILL) and
started again. Auto-save runs every minute.

The demo lab (edition/lab/lab.py) runs on free loopback ports, and the
installation's addresses point at it: the web pages the session opens (the
explorer's and the library's downloads, by button and pop-up menu) come from
there, and so do the price and update checks.

Checked: no sanitizer report, no crash, no answer slower than --stall
seconds, every reopened book equals its last save (project.dat and the list of
files in the archive; the elements and spreads the program shows), resident
memory at the end within 20 % of that after the first --kill-every actions
(both with the web engine loaded).
"""

import argparse
import configparser
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

# The program's archive password unless overridden (core/util/secrets.cpp).
ARCHIVE_PASSWORD = os.environb.get(b"VOLUMBRA_SECRET_ARCHIVE_PASSWORD") or b"mv406\xe41,.hux5ta8612j\xf6\xfc"

SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: AddressSanitizer")

# Menu items a user may pick at random: those that would start an order,
# reach the network, leave the book or end the program are left to the
# session's own steps.
MENU_ITEMS = {
    "mnuFile": ["mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "mnuFileBackup", "mnuFileRestore", "mnuFileSettings"],
    "mnuEdit": ["mnuEditUndo", "mnuEditRedo", "mnuEditEmptyPage", "mnuEditQuickAssistant", "mnuEditShare"],
    "mnuObject": ["mnuObjectEdit", "mnuObjectCut", "mnuObjectCopy", "mnuObjectPaste", "mnuObjectDelete",
                  "mnuObjectContentCopy", "mnuObjectContentPaste", "mnuObjectLock", "mnuObjectAspectRatio",
                  "mnuObjectImageInfo"],
    "mnuOrder": ["mnuOrderCheck", "mnuOrderPrice"],
    "mnuExtras": ["mnuExtrasCreateSnapshots", "mnuExtrasSaveAsContent", "mnuExtraImportProject",
                  "mnuExtraImportLayout"],
    "mnuView": ["mnuViewPreview", "mnuViewExtrasShowHide", "mnuViewGridAlign", "mnuViewCreativeMode"],
    "mnuWindow": ["mnuWindowExplorer", "mnuWindowToolsLib", "mnuWindowMagnifier"],
    "mnuHelp": ["mnuHelpHelp", "mnuHelpTutorial", "mnuHelpWebsite", "mnuHelpInfo"],
}
TOOL_BUTTONS = ["tbOpen", "tbSave", "tbUndo", "tbRedo", "tbQuickAssistant", "tbShare", "tbObject", "tbObjectCut",
                "tbObjectCopy", "tbObjectPaste", "tbObjectDelete", "tbPreview", "tbHelp", "imgLogo"]
KEYS = ["ctrl+z", "ctrl+y", "Left", "Right", "Up", "Down", "Delete", "Escape", "Tab", "Prior", "Next", "ctrl+c",
        "ctrl+v", "ctrl+x", "Return", "Home", "End"]
PANELS = ["Explorer", "Images", "Tools", "Lib"]
# Ways to a web page window: a download button, or the download item (its
# Tag) of the pop-up menu that a right click in the named widget opens.
WEB_PAGES = [("button", "Explorer/tbDownload"), ("button", "Lib/tbDownload"),
             ("popup", "Explorer/Tree", "Tag:259"), ("popup", "Lib/PageControl", "Tag:259")]
# The Window menu's items that show (or hide) those panels.
PANEL_ITEMS = {"Explorer": "mnuWindowExplorer", "Lib": "mnuWindowToolsLib"}
# The lab's log lines of those pages.
LAB_PAGE = re.compile(r"^(IMAGEDOWNLOAD|LIBDOWNLOAD) ", re.M)


class Fault(Exception):
    pass


def log(*parts):
    print(time.strftime("%H:%M:%S"), *parts, flush=True)


class Display:
    """An Xvfb server with openbox, ended with the session."""

    def __init__(self):
        r, w = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-dpi", "96",
                                        "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            raise Fault("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while time.time() < deadline:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTED"], env=self.env, capture_output=True).stdout
            if b"_NET_ACTIVE_WINDOW" in out:
                return
            time.sleep(0.1)
        raise Fault("openbox did not start")

    def xdo(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, timeout=60).returncode

    def key(self, window, keys):
        if self.xdo("windowactivate", "--sync", window) != 0:
            self.xdo("windowfocus", "--sync", window)
        self.xdo("key", "--clearmodifiers", keys)

    def click(self, window, x, y, button=1, repeat=1):
        self.xdo("mousemove", "--sync", "--window", window, x, y)
        self.xdo("click", "--repeat", repeat, button)

    def drag(self, x1, y1, x2, y2):
        self.xdo("mousemove", "--sync", x1, y1)
        self.xdo("mousedown", 1)
        for i in range(1, 6):
            self.xdo("mousemove", "--sync", x1 + (x2 - x1) * i // 5, y1 + (y2 - y1) * i // 5)
        self.xdo("mouseup", 1)

    def close(self):
        for p in (self.wm, self.server):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


class Program:
    """One run of the program: its output lines, its command channel."""

    def __init__(self, exe, book, env, stderr_path):
        self.stderr_path = stderr_path
        self.err = open(stderr_path, "ab")
        self.out = open(os.path.join(os.path.dirname(stderr_path), "stdout.log"), "a")
        self.proc = subprocess.Popen([exe, book], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, cwd=os.path.dirname(exe))
        self.lines = []
        self.cond = threading.Condition()
        self.taken = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.killed = False

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.out.write(line + "\n")
            self.out.flush()
            fields = line.split("\t")
            with self.cond:
                self.lines.append(fields)
                self.cond.notify_all()
        with self.cond:
            self.lines.append(["<end>"])
            self.cond.notify_all()

    def wait_line(self, first, timeout):
        """The next line (after those taken) starting with first, or None."""
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for i in range(self.taken, len(self.lines)):
                    if self.lines[i][0] == first:
                        self.taken = i + 1
                        return self.lines[i]
                    if self.lines[i][0] == "<end>":
                        return None
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def seen(self, first):
        with self.cond:
            return any(line[0] == first for line in self.lines)

    def ask(self, command, answer, timeout):
        """The answer to a command and how long it took (None if none came)."""
        with self.cond:
            self.taken = len(self.lines)
        start = time.time()
        try:
            self.proc.stdin.write((command + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            return None, 0.0
        fields = self.wait_line(answer, timeout)
        return fields, time.time() - start

    def alive(self):
        return self.proc.poll() is None

    def rss_kib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def kill(self):
        self.killed = True
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.err.close()

    def end(self, timeout=120):
        """Waits for the end of a run asked to end; its exit code."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Fault("the program did not end after Exit")
        self.err.close()
        return code


def archive_snapshot(path):
    """project.dat and the sorted list of files of a book."""
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        z.setpassword(ARCHIVE_PASSWORD)
        data = z.read("project.dat")
        bad = z.testzip()
    if bad:
        raise Fault(f"{path}: {bad} is damaged")
    return names, data


class Session:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.faults = []
        self.stall_max = 0.0
        self.last_action = "start"
        self.starts = 0
        self.kills = 0
        self.reopens = 0
        self.dialogs = 0
        self.autosaves = 0
        self.mem_base = None
        self.mem_end = None
        self.saved = None  # (names, project.dat, spreads, elements) of the last save
        self.folder = tempfile.mkdtemp(prefix="volumbra-soak-")
        self.display = None
        self.prog = None
        self.lab = None
        self.pages = 0
        self.pages_asked = 0
        self.engine_loaded = False

    # --- the installation -------------------------------------------------
    def start_lab(self, license_file):
        """The demo lab on free loopback ports, with the login the license names."""
        up = configparser.ConfigParser(interpolation=None, strict=False)
        up.read(license_file, encoding="utf-8")
        root = os.path.join(self.folder, "lab")
        os.makedirs(root)
        self.lab_log = os.path.join(self.folder, "lab.log")
        with open(os.path.join(self.folder, "lab.err"), "wb") as err:
            self.lab = subprocess.Popen([sys.executable, os.path.join(self.args.source, "edition/lab/lab.py"), "--root",
                                         root, "--user", up["upload"]["user"], "--log", self.lab_log],
                                        env=dict(os.environ, VOLUMBRA_LAB_PASSWORD=up["upload"]["password"]),
                                        stdout=subprocess.PIPE, stderr=err)
        m = re.match(rb"ftp=(\d+) http=(\d+)", self.lab.stdout.readline())
        if not m:
            raise Fault("the demo lab did not start (see lab.err)")
        return int(m.group(1)), int(m.group(2))

    def lab_pages(self):
        try:
            with open(self.lab_log, encoding="utf-8", errors="replace") as f:
                return len(LAB_PAGE.findall(f.read()))
        except OSError:
            return 0

    def install(self):
        bin_dir = os.path.join(self.args.build, "bin")
        inst = os.path.join(self.folder, "inst")
        os.makedirs(inst)
        for sub in ("data", "help", "lib"):
            if os.path.isdir(os.path.join(bin_dir, sub)):
                shutil.copytree(os.path.join(bin_dir, sub), os.path.join(inst, sub), symlinks=True)
        # The lab's addresses in the license: its fixed ports become the
        # session's own lab's.
        license_file = os.path.join(inst, "data/license.dat")
        ftp, http = self.start_lab(license_file)
        with open(license_file, "rb") as f:
            text = f.read()
        with open(license_file, "wb") as f:
            f.write(text.replace(b"127.0.0.1:8731", b"127.0.0.1:%d" % http)
                    .replace(b"127.0.0.1:8721", b"127.0.0.1:%d" % ftp))
        for name in os.listdir(bin_dir):
            if (name.startswith("volumbra") and name.endswith(".lng")) or name == "volumbra.ini":
                shutil.copy(os.path.join(bin_dir, name), inst)
        self.exe = os.path.join(inst, "volumbra")
        os.link(os.path.join(bin_dir, "volumbra_startup_driver"), self.exe)
        for sub in ("home/Documents", "home/.local/share", "home/.config", "home/.cache", "tmp", "run"):
            os.makedirs(os.path.join(self.folder, sub), exist_ok=True)
        os.chmod(os.path.join(self.folder, "run"), 0o700)
        # Auto-save every minute; no reminders that would only repeat.
        ini = os.path.join(inst, "volumbra.ini")
        for section, key, value in (("settings", "autosave", "257"), ("messages", "creativemode", "0"),
                                    ("messages", "zuoreminder", "0")):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True)
        self.book = os.path.join(self.folder, "home/Documents/Soak book.vbk")
        shutil.copy(os.path.join(inst, "data/projects/Demo book.vbk"), self.book)
        home = os.path.join(self.folder, "home")
        self.env = dict(self.display.env, HOME=home, XDG_DOCUMENTS_DIR=home + "/Documents",
                        XDG_DATA_HOME=home + "/.local/share", XDG_CONFIG_HOME=home + "/.config",
                        XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=os.path.join(self.folder, "run"),
                        TMPDIR=os.path.join(self.folder, "tmp"), VOLUMBRA_DRIVER_DIALOGS="real",
                        # The web engine frees objects of its own through a
                        # base of another size when a page window closes; no
                        # suppression reaches that report, so the program's
                        # runs go without the check (as app/asan_default_options.cpp
                        # does for the program itself).
                        ASAN_OPTIONS="detect_odr_violation=2:verify_asan_link_order=0:new_delete_type_mismatch=0",
                        LD_PRELOAD=self.args.keep_loaded,
                        UBSAN_OPTIONS="print_stacktrace=1",
                        LSAN_OPTIONS="suppressions=" + os.path.join(self.args.source, "tests/support/lsan.supp"))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.stderr_path = os.path.join(self.folder, "stderr.log")

    # --- the program --------------------------------------------------------
    def start(self):
        self.last_action = "start"
        self.starts += 1
        self.engine_loaded = False
        self.prog = Program(self.exe, self.book, self.env, self.stderr_path)
        main = self.prog.wait_line("window", 300)
        while main is not None and main[1] != "main":
            main = self.prog.wait_line("window", 300)
        if main is None:
            raise Fault("the main window did not come")
        self.main = main[2]
        # The book is opened; dialogs on the way (a recovery, a tip) are answered.
        deadline = time.time() + 300
        while time.time() < deadline:
            self.answer_dialogs()
            state = self.state()
            if state and state[1] == "1" and self.prog.seen("pageview"):
                break
            time.sleep(0.5)
        else:
            raise Fault("the book was not opened")
        self.answer_dialogs()

    def state(self):
        fields, _ = self.prog.ask("state", "state", 60)
        return fields

    def ping(self):
        """The open dialog or pop-up ("none"); times the round trip."""
        fields, took = self.prog.ask("modal", "modal", max(60, self.args.stall * 3))
        if fields is None:
            if self.prog.seen("<end>"):
                # Its output has ended: the process is about to.
                try:
                    self.prog.proc.wait(60)
                except subprocess.TimeoutExpired:
                    pass
            if not self.prog.alive():
                return None
            raise Fault(f"no answer from the program within {max(60, self.args.stall * 3)} s")
        self.stall_max = max(self.stall_max, took)
        if took > self.args.stall:
            self.fault(f"the user interface did not answer for {took:.1f} s (last action: {self.last_action}; "
                       f"open: {fields[1] if len(fields) > 1 else '?'})")
        return fields

    def answer_dialogs(self):
        for attempt in range(12):
            open_ = self.ping()
            if open_ is None or open_[1] == "none":
                return
            self.dialogs += 1
            name, window = open_[1], open_[2]
            if name == "MessageForm" and attempt < 4:
                keys = self.rng.choice(["Escape", "Return"])
            elif attempt < 6:
                keys = "Escape"
            elif attempt < 9:
                keys = "Return"
            else:
                keys = "alt+F4"
            self.display.key(window, keys)
            time.sleep(0.2)
        open_ = self.ping()
        if open_ and open_[1] != "none":
            self.fault(f"a window stays open: {open_[1]}")
            self.display.key(open_[2], "alt+F4")

    def geometry(self, name):
        fields, _ = self.prog.ask("geometry\t" + name, "geometry", 60)
        if not fields or len(fields) < 7:
            return None
        return [int(v) for v in fields[2:6]]

    def fault(self, text):
        log("FAULT", text)
        self.faults.append(text)

    def check_output(self):
        try:
            with open(self.stderr_path, errors="replace") as f:
                text = f.read()
        except OSError:
            return
        m = SANITIZER_REPORT.search(text)
        if m:
            start = max(0, m.start() - 200)
            raise Fault("sanitizer report:\n" + text[start:start + 6000])

    def check_alive(self):
        if self.prog.alive():
            return True
        code = self.prog.proc.returncode
        self.prog.err.close()
        self.check_output()
        if code < 0:
            raise Fault(f"the program died by signal {-code}")
        log("the program ended by itself with", code, "- started again")
        self.start()
        return False

    # --- actions ------------------------------------------------------------
    def act(self):
        kind = self.rng.choices(["key", "menu", "tool", "drag", "click", "element", "strip", "panel", "web"],
                                weights=[30, 15, 10, 12, 8, 10, 8, 7, 4])[0]
        self.last_action = kind
        if kind == "key":
            key = self.rng.choice(KEYS)
            self.last_action = "key " + key
            self.display.key(self.main, key)
        elif kind == "menu":
            menu = self.rng.choice(sorted(MENU_ITEMS))
            item = self.rng.choice(MENU_ITEMS[menu])
            self.last_action = "menu %s > %s" % (menu, item)
            self.pick(menu, item)
        elif kind == "tool":
            button = self.rng.choice(TOOL_BUTTONS)
            self.last_action = "tool " + button
            g = self.geometry(button)
            if g and g[2] > 0:
                self.display.click(self.main, g[0] + g[2] // 2, g[1] + g[3] // 2)
        elif kind in ("drag", "click"):
            fields, _ = self.prog.ask("pageview", "pageview", 60)
            if fields and len(fields) == 5:
                x, y, w, h = map(int, fields[1:5])
                r = self.rng
                x1, y1 = x + r.randrange(10, max(11, w - 10)), y + r.randrange(10, max(11, h - 10))
                if kind == "drag":
                    x2 = min(max(x1 + r.randint(-150, 150), x + 5), x + w - 5)
                    y2 = min(max(y1 + r.randint(-150, 150), y + 5), y + h - 5)
                    self.display.drag(x1, y1, x2, y2)
                else:
                    self.display.xdo("mousemove", "--sync", x1, y1)
                    self.display.xdo("click", "--repeat", r.choice([1, 1, 2]), r.choice([1, 1, 1, 3]))
        elif kind == "element":
            fields, _ = self.prog.ask("element\t" + str(self.rng.randrange(6)), "element", 60)
            if fields and len(fields) == 3 and int(fields[1]) >= 0:
                self.display.click(self.main, int(fields[1]), int(fields[2]))
                if self.rng.random() < 0.5:
                    self.display.key(self.main, self.rng.choice(KEYS))
        elif kind == "strip":
            g = self.geometry("Navigation")
            if g and g[2] > 20:
                self.display.click(self.main, g[0] + self.rng.randrange(5, g[2] - 5),
                                   g[1] + self.rng.randrange(5, max(6, g[3] - 5)))
        elif kind == "panel":
            panel = self.rng.choice(PANELS)
            self.last_action = "panel " + panel
            g = self.geometry(panel)
            if g and g[2] > 20 and g[3] > 20:
                self.display.click(self.main, g[0] + self.rng.randrange(5, g[2] - 5),
                                   g[1] + self.rng.randrange(5, g[3] - 5), repeat=self.rng.choice([1, 1, 2]))
        elif kind == "web":
            self.web_page(self.rng.choice(WEB_PAGES))
        return kind

    def pick(self, menu, item):
        """Clicks a menu of the menu bar, then its item."""
        fields, _ = self.prog.ask("menuitem\t" + menu, "menuitem", 60)
        if fields and len(fields) == 7:
            x, y, w, h, win = map(int, fields[2:7])
            self.display.click(win, x + w // 2, y + h // 2)
            time.sleep(0.2)
            fields, _ = self.prog.ask("menuitem\t" + item, "menuitem", 60)
            if fields and len(fields) == 7:
                x, y, w, h, win = map(int, fields[2:7])
                self.display.click(win, x + w // 2, y + h // 2)

    def memory_kib(self):
        """Resident memory with the web engine loaded: its hundreds of MiB
        count in both measurements, whichever run of the program opened a
        page before."""
        for way in WEB_PAGES:
            if self.engine_loaded:
                break
            self.web_page(way)
            self.answer_dialogs()
        return self.prog.rss_kib()

    def web_page(self, way):
        """Opens a web page window one way; it stays open a moment, then the
        session's answer to open windows (Escape) closes it."""
        self.last_action = "web page: %s %s" % (way[0], "/".join(way[1:]))
        # A panel the session hid is shown again first, as a user would.
        panel = way[1].split("/")[0]
        g = self.geometry(panel)
        if g and g[2] <= 0:
            self.pick("mnuWindow", PANEL_ITEMS[panel])
            self.answer_dialogs()
        g = self.geometry(way[1])
        if not g or g[0] < 0 or g[1] < 0 or g[2] < 10 or g[3] < 10:
            return
        if way[0] == "button":
            self.display.click(self.main, g[0] + g[2] // 2, g[1] + g[3] // 2)
        else:
            self.display.click(self.main, g[0] + self.rng.randrange(5, g[2] - 5),
                               g[1] + self.rng.randrange(5, g[3] - 5), button=3)
            time.sleep(0.3)
            fields, _ = self.prog.ask("menuitem\t" + way[2], "menuitem", 60)
            if not fields or len(fields) != 7:
                return
            x, y, w, h, win = map(int, fields[2:7])
            self.display.click(win, x + w // 2, y + h // 2)
        # The window comes, or nothing does (a disabled item, a click beside
        # the cells); the pop-up may still be closing meanwhile.
        deadline = time.time() + 10
        while True:
            open_ = self.ping()
            if open_ is None or open_[1] not in ("none", "Menu", "frmBrowser") or time.time() > deadline:
                return
            if open_[1] == "frmBrowser":
                break
            time.sleep(0.2)
        self.pages += 1
        self.engine_loaded = True
        # Closed at once, while loading, or after the page has come.
        time.sleep(self.rng.choice([0, 0.5, 2, 4]))

    # --- save, close, reopen; kill ----------------------------------------
    def save(self):
        self.last_action = "save"
        for _ in range(3):
            self.answer_dialogs()
            self.display.key(self.main, "ctrl+s")
            time.sleep(0.5)
            for attempt in range(20):
                open_ = self.ping()
                if open_ and open_[1] == "MessageForm":
                    # Confirmations on the way to saving take their default button.
                    self.display.key(open_[2], "Return")
                elif open_ and open_[1] != "none":
                    self.display.key(open_[2], "Escape")
                else:
                    break
                time.sleep(0.3)
            state = self.state()
            if state and state[2] == "0" and state[7] == self.book:
                names, data = archive_snapshot(self.book)
                self.saved = (names, data, state[3], state[5])
                self.book_stamp = os.stat(self.book).st_mtime_ns
                return True
        self.fault("the book could not be saved")
        return False

    def close_and_reopen(self):
        self.last_action = "close and reopen"
        if not self.save():
            return
        self.answer_dialogs()
        self.display.key(self.main, "alt+f")
        time.sleep(0.3)
        fields, _ = self.prog.ask("menuitem\tmnuFileExit", "menuitem", 60)
        if fields and len(fields) == 7:
            x, y, w, h, win = map(int, fields[2:7])
            self.display.click(win, x + w // 2, y + h // 2)
        deadline = time.time() + 120
        while self.prog.alive() and time.time() < deadline:
            open_ = self.ping()
            if open_ and open_[1] not in ("none", "mnuFile", "ProgressWindow"):
                # The book was saved just now: nothing should be asked.
                self.fault(f"Exit of a saved book showed {open_[1]}")
                self.display.key(open_[2], "Escape")
                break
            time.sleep(0.5)
        if self.prog.alive():
            self.fault("the program did not end after Exit")
            self.prog.kill()
        else:
            code = self.prog.end()
            if code != 0:
                self.fault(f"the program ended with {code} after Exit")
        self.check_output()
        self.reopens += 1
        self.start()
        self.compare_with_save("reopened")

    def compare_with_save(self, how):
        if self.saved is None:
            return
        names, data, spreads, elements = self.saved
        on_disk = archive_snapshot(self.book)
        if on_disk[0] != names:
            self.fault(f"{how}: the book's files differ from its last save")
        if on_disk[1] != data:
            self.fault(f"{how}: the book's project.dat differs from its last save")
        state = self.state()
        if state and spreads is not None and (state[3], state[5]) != (spreads, elements):
            self.fault(f"{how}: the program shows {state[3]} spreads, {state[5]} elements; "
                       f"saved were {spreads}, {elements}")

    def kill_and_restart(self):
        self.last_action = "kill and restart"
        self.answer_dialogs()
        # What was saved last (by the session or by auto-save) is on disk.
        # The book shown counts only when it has no changes since then.
        state = self.state()
        names, data = archive_snapshot(self.book)
        clean = state and state[2] == "0"
        self.saved = (names, data, state[3] if clean else None, state[5] if clean else None)
        self.prog.kill()
        self.kills += 1
        self.check_output()
        self.start()
        self.compare_with_save("restarted after kill")

    # --- the run ------------------------------------------------------------
    def run(self):
        a = self.args
        log(f"soak: seed {a.seed}, {a.actions} actions, folder {self.folder}")
        self.display = Display()
        self.install()
        self.start()
        began = time.time()
        base_at = min(a.kill_every, max(1, a.actions // 2))
        self.book_stamp = os.stat(self.book).st_mtime_ns
        for n in range(1, a.actions + 1):
            longest = self.stall_max
            self.stall_max = 0.0
            self.act()
            time.sleep(0.05)
            alive = self.check_alive()
            if alive:
                self.answer_dialogs()
            if a.trace:
                log(f"action {n}: {self.last_action}, longest answer {self.stall_max:.1f} s")
            self.stall_max = max(longest, self.stall_max)
            if not alive:
                continue
            if n % 25 == 0:
                self.check_output()
                # The book written since the session's own last save: auto-save
                # (or a Save picked at random).
                stamp = os.stat(self.book).st_mtime_ns
                if stamp != self.book_stamp:
                    self.autosaves += 1
                    self.book_stamp = stamp
            if n == base_at:
                self.mem_base = self.memory_kib()
                log(f"memory after {n} actions: {self.mem_base // 1024} MiB")
            if n % 100 == 0:
                log(f"{n} actions, {time.time() - began:.0f} s, longest answer {self.stall_max:.1f} s, "
                    f"{len(self.faults)} faults")
            if n == a.actions:
                break
            if n % a.kill_every == 0:
                self.kill_and_restart()
            elif n % a.save_every == 0:
                self.close_and_reopen()
        self.mem_end = self.memory_kib()
        self.close_and_reopen()
        self.check_output()
        self.elapsed = time.time() - began
        if self.mem_base and abs(self.mem_end - self.mem_base) > 0.2 * self.mem_base:
            self.fault(f"memory {self.mem_end // 1024} MiB at the end against {self.mem_base // 1024} MiB "
                       f"after {base_at} actions")

    def finish(self):
        if self.prog and self.prog.alive():
            self.prog.proc.stdin.close()
            try:
                self.prog.proc.wait(60)
            except subprocess.TimeoutExpired:
                self.prog.kill()
        if self.lab:
            self.pages_asked = self.lab_pages()
            self.lab.terminate()
            self.lab.wait(10)
        if self.display:
            self.display.close()
        if self.args.keep or self.faults:
            log("kept:", self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--actions", type=int, default=3000)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--build", required=True, help="the sanitizer build tree")
    p.add_argument("--source", required=True)
    p.add_argument("--keep-loaded", required=True, help="the preload library that keeps libraries loaded")
    p.add_argument("--save-every", type=int, default=200)
    p.add_argument("--kill-every", type=int, default=500)
    p.add_argument("--stall", type=float, default=10.0, help="longest answer allowed, seconds")
    p.add_argument("--keep", action="store_true", help="keep the session's folder")
    p.add_argument("--trace", action="store_true", help="print every action with its longest answer")
    a = p.parse_args()
    if a.seed is None:
        a.seed = random.SystemRandom().randrange(1, 2**31)
    # Ended from outside, the session still cleans up.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    s = Session(a)
    try:
        s.run()
    except Fault as f:
        s.fault(str(f))
    except KeyboardInterrupt:
        s.fault("interrupted")
    finally:
        s.finish()
    print(f"seed {a.seed}: {a.actions} actions, {s.starts} starts, {s.reopens} reopens, {s.kills} kills, "
          f"{s.dialogs} dialogs answered, {s.autosaves} other saves seen, "
          f"{s.pages} web pages opened ({s.pages_asked} asked of the lab), "
          f"time {getattr(s, 'elapsed', 0):.0f} s, longest answer {s.stall_max:.1f} s, "
          f"memory {(s.mem_base or 0) // 1024} -> {(s.mem_end or 0) // 1024} MiB")
    if s.faults:
        print(f"FAIL (seed {a.seed}):")
        for f in s.faults:
            print("  " + f)
        return 1
    print(f"PASS (seed {a.seed})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
