#!/usr/bin/env python3
"""The demo lab: the FTP server that takes order uploads and serves
downloads, and the web server that takes the transfer notification and
answers the connectivity page (/Tessarine_api.aspx) that the program asks
before an order. /templatedownload lists the template packages in
<root>/templates as links the program fetches over FTP.

  lab.py --root DIR [--ftp-port N] [--http-port N] [--user U --password P]
         [--log FILE] [--drop-after N] [--drops K] [--size-offset N]
         [--stall SECONDS] [--throttle BYTES] [--notify-answer TEXT]
         [--notify-delay SECONDS]
         [--update-version V] [--installer NAME] [--update-key PEM]
         [--update-answer TEXT] [--no-update-info] [--price-ids IDS]
         [--price-version V] [--price-answer TEXT]

Port 0 picks free ports; the ports in use are printed as one line
"ftp=<port> http=<port>" once both servers listen. Fault switches, for
tests: --drop-after N cuts the control and data connections after N bytes
of a transfer (the first K transfers, default 1), --size-offset adds N to
every SIZE answer, --stall holds the first transfer that is not cut for
that many seconds, --throttle N takes and sends the data of every transfer
at N bytes a second (a slow lab),
--notify-answer replaces the "ok" of a good notification, --notify-delay
holds that answer back so many seconds, --update-answer
and --price-answer replace the update and price-list answers as they stand.

Updates: with --update-version the lab offers that version; its installer
(default "update.exe") lies in <root>/updates, made at start when missing,
and is signed there as <name>.sig with the lab's Ed25519 key (openssl).
Without it the answer is "error;". /update?type=updateinfo sends
<root>/updateinfo.zip when there is one, else a small page made here
(none with --no-update-info).
Price lists: /prices?id=<id>&hash=<md5> sends <root>/prices/prices<id>.dat
(made at start for --price-ids) unless the hash is that file's own, then
"noupdate".

The log file gets one line per FTP command that touches a file (SIZE,
REST, STOR, APPE, RETR) and per notification; passwords never appear.
"""

import argparse
import hashlib
import html
import io
import os
import re
import subprocess
import sys
import threading
import time
import urllib.parse
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import ThreadedFTPServer

args = None
lock = threading.Lock()
faults = {"drops": 0, "stalls": 0}


def log(line):
    if not args.log:
        return
    with lock, open(args.log, "a", encoding="utf-8") as f:
        f.write(line + "\n")


class FaultyFile:
    """A file of a transfer that may stall once or cut the connection."""

    def __init__(self, file, channel):
        self._file = file
        self._channel = channel
        self._count = 0
        self._drop = False
        self._stall = False
        with lock:
            if args.drop_after is not None and faults["drops"] < args.drops:
                faults["drops"] += 1
                self._drop = True
            if args.stall and faults["stalls"] == 0 and not self._drop:
                faults["stalls"] += 1
                self._stall = True

    def _hold(self):
        if self._stall:
            self._stall = False
            time.sleep(args.stall)

    def _cut(self):
        log("DROP after %d" % self._count)
        self._drop = False
        self._file.flush()
        self._channel.close()

    def write(self, data):
        self._hold()
        if self._drop:
            room = args.drop_after - self._count
            if room <= len(data):
                self._file.write(data[:max(room, 0)])
                self._count += max(room, 0)
                self._cut()
                return
        self._count += len(data)
        return self._file.write(data)

    def read(self, size=-1):
        self._hold()
        if self._drop and self._count >= args.drop_after:
            self._cut()
            return b""
        if self._drop:
            size = min(size if size >= 0 else args.drop_after, args.drop_after - self._count)
        data = self._file.read(size)
        self._count += len(data)
        return data

    def __getattr__(self, name):
        return getattr(self._file, name)


class LabFS(AbstractedFS):
    def open(self, filename, mode):
        return FaultyFile(super().open(filename, mode), self.cmd_channel)


class LabFtpHandler(FTPHandler):
    abstracted_fs = LabFS
    use_sendfile = False
    banner = "Volumbra demo lab"

    def pre_process_command(self, line, cmd, arg):
        if cmd in ("SIZE", "REST", "STOR", "APPE", "RETR"):
            log("%s %s" % (cmd, arg or ""))
        return super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if args.size_offset and self.fs.isfile(self.fs.realpath(path)):
            self.respond("213 %d" % (self.fs.getsize(path) + args.size_offset))
            return
        return super().ftp_SIZE(path)


class LabHttpHandler(BaseHTTPRequestHandler):
    def log_message(self, fmt, *a):
        pass

    def answer(self, body, status=200, kind="text/plain; charset=utf-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if url.path == "/transfer":
            self.transfer(query.get("zuo", ""), query.get("zuosize", ""))
        elif url.path == "/update":
            self.update(query.get("type", ""))
        elif url.path == "/prices":
            self.prices(query.get("id", ""), query.get("hash", ""))
        elif url.path == "/Tessarine_api.aspx":
            # The program's check that the lab can be reached before an order.
            log("PING")
            self.answer("ok")
        elif url.path == "/libdownload":
            self.libdownload(query.get("library", ""), query.get("language", ""))
        elif url.path == "/imagedownload":
            self.imagedownload(query.get("library", ""), query.get("language", ""))
        elif url.path == "/templatedownload":
            self.templatedownload(query.get("language", ""))
        else:
            self.answer("not found", 404)

    def transfer(self, name, size):
        # "error" for an empty or unknown report, "ok" only when the named
        # file arrived with that size.
        arrived = False
        if name and os.path.basename(name) == name and not name.startswith("."):
            path = os.path.join(args.root, name)
            arrived = size.isdigit() and os.path.isfile(path) and os.path.getsize(path) == int(size)
        log("NOTIFY %s %s %s" % (name, size, "ok" if arrived else "error"))
        if arrived and args.notify_delay:
            time.sleep(args.notify_delay)
        try:
            self.answer(args.notify_answer if arrived else "error")
        except (BrokenPipeError, ConnectionResetError):
            log("NOTIFY %s given up by the client" % name)

    def libdownload(self, library, language):
        # The page the template manager opens: the lab's template packages
        # of one group. The demo lab offers none yet.
        log("LIBDOWNLOAD %s %s" % (library, language))
        group = html.escape(library or "templates")
        if language.lower() == "hebrew":
            page = ('<html dir="rtl"><head><meta charset="utf-8"></head><body><h1>מעבדת לומן: %s</h1>'
                    "<p>אין עדיין חבילות להורדה.</p></body></html>" % group)
        else:
            page = ('<html><head><meta charset="utf-8"></head><body><h1>Lumen lab: %s</h1>'
                    "<p>No packages to download yet.</p></body></html>" % group)
        self.answer(page, kind="text/html; charset=utf-8")

    def imagedownload(self, library, language):
        # The page the explorer's picture download opens. The demo lab
        # offers no pictures yet.
        log("IMAGEDOWNLOAD %s %s" % (library, language))
        if language.lower() == "hebrew":
            page = ('<html dir="rtl"><head><meta charset="utf-8"></head><body><h1>מעבדת לומן: תמונות</h1>'
                    "<p>אין עדיין תמונות להורדה.</p></body></html>")
        else:
            page = ('<html><head><meta charset="utf-8"></head><body><h1>Lumen lab: pictures</h1>'
                    "<p>No pictures to download yet.</p></body></html>")
        self.answer(page, kind="text/html; charset=utf-8")

    def templatedownload(self, language):
        # The start assistant's download page: a link per template package
        # in <root>/templates, which the program fetches over FTP and opens.
        log("TEMPLATEDOWNLOAD %s" % language)
        folder = os.path.join(args.root, "templates")
        names = sorted(n for n in (os.listdir(folder) if os.path.isdir(folder) else [])
                       if n.lower().endswith(".vbk") and not n.startswith(".")
                       and os.path.isfile(os.path.join(folder, n)))
        hebrew = language.lower() == "hebrew"
        items = "".join('<li><a href="zuopen:%s">%s <small>(%d KB)</small></a></li>' % (
            html.escape(urllib.parse.quote(n), quote=True), html.escape(os.path.splitext(n)[0]),
            os.path.getsize(os.path.join(folder, n)) // 1024) for n in names)
        body = items and "<ul>%s</ul>" % items or "<p>%s</p>" % (
            "אין תבניות להורדה." if hebrew else "No template packages to download.")
        # Fixed sizes: one link a row of 40 pixels below a 48-pixel heading.
        style = ("body{margin:0;font:16px sans-serif}h1{margin:0;padding:0 16px;height:48px;line-height:48px;"
                 "font-size:20px}ul{margin:0;padding:0;list-style:none}a{display:block;height:40px;"
                 "line-height:40px;padding:0 16px}p{margin:0;padding:0 16px}")
        self.answer('<html%s><head><meta charset="utf-8"><style>%s</style></head><body><h1>%s</h1>%s</body></html>' % (
            ' dir="rtl"' if hebrew else "", style, "תבניות של מעבדת לומן" if hebrew else "Lumen lab: templates", body),
            kind="text/html; charset=utf-8")

    def update(self, kind):
        log("UPDATE %s" % kind)
        if kind == "updateinfo":
            zipped = os.path.join(args.root, "updateinfo.zip")
            if os.path.isfile(zipped):
                with open(zipped, "rb") as f:
                    self.answer(f.read(), kind="application/zip")
            elif args.update_version and not args.no_update_info:
                self.answer(update_info(), kind="application/zip")
            else:
                self.answer("not found", 404)
        elif args.update_answer is not None:
            self.answer(args.update_answer)
        elif args.update_version:
            self.answer("%s;%s" % (args.update_version, args.installer))
        else:
            self.answer("error;")

    def prices(self, ident, digest):
        if args.price_answer is not None:
            log("PRICES %s %s answer" % (ident, digest))
            self.answer(args.price_answer)
            return
        path = os.path.join(args.root, "prices", "prices%s.dat" % ident)
        if not re.fullmatch(r"[A-Za-z0-9_-]{1,32}", ident) or not os.path.isfile(path):
            log("PRICES %s %s unknown" % (ident, digest))
            self.answer("not found", 404)
            return
        with open(path, "rb") as f:
            data = f.read()
        same = hashlib.md5(data).hexdigest() == digest.lower()
        log("PRICES %s %s %s" % (ident, digest, "noupdate" if same else "sent"))
        self.answer("noupdate" if same else data, kind="application/octet-stream")


def update_info():
    page = ("<html><body><h2>Volumbra %s</h2>"
            "<p>A new version is ready at the Lumen demo lab.</p></body></html>" % args.update_version)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("index.html", page)
    return out.getvalue()


def prepare_update():
    # The demo installer and its signature; an installer already there is
    # signed as it is, so tests can put their own in place first.
    folder = os.path.join(args.root, "updates")
    os.makedirs(folder, exist_ok=True)
    installer = os.path.join(folder, args.installer or "update.exe")
    if not os.path.isfile(installer):
        with open(installer, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'Volumbra %s demo update: nothing to install.'\n" % args.update_version)
    subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", args.update_key,
                    "-in", installer, "-out", installer + ".sig"], check=True)


def prepare_prices():
    folder = os.path.join(args.root, "prices")
    os.makedirs(folder, exist_ok=True)
    for ident in args.price_ids.split(";"):
        path = os.path.join(folder, "prices%s.dat" % ident)
        if ident and not os.path.isfile(path):
            with open(path, "w", encoding="utf-8", newline="\r\n") as f:
                f.write("[common]\nversion=%s\nsource=Lumen demo lab\n"
                        "[unitprice%s]\nnolayflat=0\nmaxlayflat=60\n" % (args.price_version, ident))


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--ftp-port", type=int, default=0)
    p.add_argument("--http-port", type=int, default=0)
    p.add_argument("--user", default="lab")
    p.add_argument("--password", default="")
    p.add_argument("--log")
    p.add_argument("--drop-after", type=int)
    p.add_argument("--drops", type=int, default=1)
    p.add_argument("--size-offset", type=int, default=0)
    p.add_argument("--stall", type=float, default=0)
    p.add_argument("--throttle", type=int, default=0)
    p.add_argument("--notify-answer", default="ok")
    p.add_argument("--notify-delay", type=float, default=0)
    p.add_argument("--update-version")
    p.add_argument("--installer", default="update.exe")
    p.add_argument("--update-key", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        "demo_update_key.pem"))
    p.add_argument("--update-answer")
    p.add_argument("--no-update-info", action="store_true")
    p.add_argument("--price-ids", default="00")
    p.add_argument("--price-version", default="2024-1")
    p.add_argument("--price-answer")
    args = p.parse_args()
    args.root = os.path.abspath(args.root)
    if not args.password:
        args.password = os.environ.get("VOLUMBRA_LAB_PASSWORD", "")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    if args.update_version:
        prepare_update()
    prepare_prices()
    LabFtpHandler.authorizer = authorizer
    LabFtpHandler.passive_ports = None
    if args.throttle > 0:
        class SlowDTPHandler(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle
        LabFtpHandler.dtp_handler = SlowDTPHandler
    ftp = ThreadedFTPServer(("127.0.0.1", args.ftp_port), LabFtpHandler)
    http = ThreadingHTTPServer(("127.0.0.1", args.http_port), LabHttpHandler)
    http.daemon_threads = True
    threading.Thread(target=http.serve_forever, daemon=True).start()
    print("ftp=%d http=%d" % (ftp.address[1], http.server_address[1]), flush=True)
    try:
        ftp.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
