# SPDX-License-Identifier: Apache-2.0
"""Runs the program over includes that servers on the loopback address answer in all their ways."""
import gzip
import os
import subprocess
import sys
import tempfile
import time

from web_server import Server, make_certificate

TOOL = os.path.abspath(sys.argv[1])
failures = []


def landscape(*urls):
    entries = "".join(f'<Include url="{url}"/>' for url in urls)
    return f'<Landscape updated="1"><Includes>{entries}</Includes></Landscape>'


def text(status, body, **headers):
    return lambda handler: handler.send_text(status, body, **headers)


def redirect(to):
    return text(302, "", Location=to)


def endless(handler):
    handler.send_text(200, "<Landscape>", Content_Length=None)
    for _ in range(100):
        handler.wfile.write(b" " * 100000)


def trailers(handler):
    handler.wfile.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n")
    for _ in range(1000):
        handler.wfile.write(b"X: " + b"x" * 1000 + b"\r\n")


def slow(handler):
    time.sleep(3)
    handler.send_text(200, landscape())


def tagged(handler):
    if handler.headers.get("If-None-Match") == '"1"':
        handler.send_text(304, "", Location="/elsewhere")  # which is none to follow
    else:
        handler.send_text(200, landscape(), ETag='"1"')


def run(urls, *options, **environment):
    with open("main.xml", "w", encoding="utf-8") as main:
        main.write(landscape(*urls))
    base = {"PATH": os.environ["PATH"], "HOME": os.getcwd(), "XDG_CACHE_HOME": os.getcwd() + "/cache"}
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        if variable in os.environ:
            base[variable] = os.environ[variable]
    return subprocess.run([TOOL, "-o", "report", *options, "main.xml"], env={**base, **environment},
                          capture_output=True, text=True, timeout=60, check=False)


def expect(name, result, code, *texts):
    """A text with "!" in front must not be there."""
    output = result.stdout + result.stderr
    wrong = [t for t in texts if (t[1:] in output if t.startswith("!") else t not in output)]
    if result.returncode != code or wrong:
        failures.append(name)
        print(f"FAILED: {name}: exit {result.returncode}, wanted {code}; {wrong}\n{output}")


def answers(plain, secure):
    """By path: what the server does, further options, exit code, texts of the report."""
    big = "<Landscape>" + " " * 200000 + "</Landscape>"
    return {
        "/ok.xml": (text(200, landscape()), [], 0, ["Checked 2 files", "No findings."]),
        "/gone.xml": (text(410, landscape()), [], 1,
                      ["status 410.", "included by 'main.xml' in line 1"]),
        "/broken.xml": (text(200, "<Landscape"), [], 1, ["The file cannot be used", "!fetched"]),
        "/500.xml": (text(500, ""), [], 1, ["status 500, and the cache holds no copy"]),
        "/304.xml": (text(304, ""), [], 1, ["status 304"]),
        "/empty.xml": (text(200, ""), [], 1, ["/empty.xml\" is empty", "!fetched.xml"]),
        "/204.xml": (text(204, ""), [], 1, ["status 204"]),
        "/206.xml": (text(206, landscape()), [], 1, ["status 206"]),
        "/bad-redirect": (redirect("http://user:secret@host:999999/"), [], 1,
                          ["redirects to 'http://host:999999/'", "!secret"]),
        "/loop": (redirect("/loop"), [], 1, ["more than 5 redirects"]),
        "/relative": (redirect("deep/../ok.xml"), [], 0, ["Checked 2 files", "No findings."]),
        "/to-https": (redirect(secure.url("/ok.xml")), ["--remote-ca", "good.pem"], 0, ["No find"]),
        "/to-file": (redirect("file:///etc/passwd"), [], 1, ["redirects to 'file:", "!root:"]),
        "/length": (text(200, big), ["--remote-max-size", "100KB"], 1, ["limit of 102400 bytes"]),
        "/endless": (endless, ["--remote-max-size", "100KB"], 1, ["limit of 102400 bytes"]),
        "/fits": (text(200, big), ["--remote-max-size", "300KB"], 1, ["violation", "!limit"]),
        "/trailers": (trailers, [], 1, ["header, or a line of it, is too long"]),
        "/header": (text(200, "", X="x" * 200000), [], 1, ["header, or a line of it, is too long"]),
        "/slow": (slow, ["--remote-timeout", "1"], 1, ["Timeout was reached, and the cache holds no copy"]),
        "/bomb": (text(200, gzip.compress(b" " * 10000000), Content_Encoding="gzip"), [], 1,
                  ["content encoding 'gzip'"]),
        "/cut": (text(200, "<Landscape", Content_Length="1000"), [], 1, ["cache holds no copy"]),
        "/local": (text(200, landscape("file:///etc/passwd", "C:\\x.xml", "\\\\host\\share\\x.xml")),
                   [], 1, ["Checked 5 files", "may not name local files", "!root:"]),
        "/absolute": (text(200, landscape("/etc/passwd")), [], 1,
                      [plain.url("/etc/passwd"), "status 404", "!root:"]),
        "/sub/a.xml": (text(200, landscape("b.xml", "#x")), [], 0, ["Checked 3 files"]),
        "/sub/b.xml": (text(200, landscape("A/../a.xml", plain.url("/sub/a.xml#y").replace(
            "http", "HTTP"))), [], 0, ["Checked 3 files", "No findings."]),
    }


def check_answers(plain, secure):
    table = answers(plain, secure)
    plain.answers = {path: row[0] for path, row in table.items()}
    secure.answers = {"/ok.xml": text(200, landscape()), "/down": redirect(plain.url("/ok.xml"))}
    for path, (_, options, code, texts) in table.items():
        expect(path, run([plain.url(path)], "--remote-includes", *options), code, *texts)
    plain.requests.clear()
    expect("off", run([plain.url("/ok.xml")]), 0, "not followed", "--remote-includes", "in line 1")
    expect("redirect to a file of the run",
           run([plain.url("/relative"), plain.url("/ok.xml")], "--remote-includes"), 0,
           "Checked 3 files", "which is another file of this run")
    with_password = plain.url("/other").replace("//", "//user:secret@")
    plain.answers["/other"] = redirect(plain.url("/gone.xml").replace("127.0.0.1", "localhost"))
    expect("password", run([with_password], "--remote-includes"), 1, plain.url("/other"), "!secret")
    expect("password in no URL", run(["http://user:secret@host:999999/"], "--remote-includes"), 1,
           "http://host:999999/", "its URL is not valid", "!secret")
    sent = [path for path, headers in plain.requests if "Authorization" in headers]
    if sent != ["/other"]:
        failures.append("password")
        print(f"FAILED: the password went to {sent}")


def check_certificates(secure, wrong_host):
    for name, url, options, code, message in [
            ("trusted", secure.url("/ok.xml"), ["--remote-ca", "good.pem"], 0, "No findings."),
            ("unknown authority", secure.url("/ok.xml"), [], 1, "SSL certificate problem"),
            ("other host", wrong_host.url("/ok.xml"), ["--remote-ca", "wrong.pem"], 1, "SSL: no alter"),
            ("to http", secure.url("/down"), ["--remote-ca", "good.pem"], 1, "not followed from https"),
            ("no file", secure.url("/ok.xml"), ["--remote-ca", "none"], 2, "--remote-ca"),
            ("no certificates", secure.url("/ok.xml"), ["--remote-ca", "main.xml"], 2,
             "'main.xml' holds no certificate")]:
        expect(name, run([url], "--remote-includes", *options), code, message)


def check_cache(plain):
    copy = "The copy in the cache was read; it was fetched"
    stopped = Server()
    stopped.answers["/x"] = text(200, landscape())
    expect("fill", run([stopped.url("/x")], "--remote-includes"), 0, "No findings.")
    stopped.stop()
    expect("refused", run([stopped.url("/x")], "--remote-includes"), 0, copy, "Info(1)", "onnect")
    expect("other cache", run([stopped.url("/x")], "--remote-includes", "--remote-cache", "c2"), 1,
           "the cache holds no copy")
    # The age must not make a known finding new.
    run([stopped.url("/x")], "--remote-includes", "--write-baseline", "base.json", "--fail-on", "info")
    time.sleep(1.1)
    expect("known old copy", run([stopped.url("/x")], "--remote-includes", "--baseline", "base.json",
                                 "--fail-on", "info"), 0, "1 known finding")
    expect("without schema check", run([stopped.url("/x")], "--remote-includes", "--disable-rule",
                                       "schema"), 0, copy)
    expect("copy above the limit",
           run([stopped.url("/x")], "--remote-includes", "--remote-max-size", "9"), 1, "larger than")
    for name, later, options, code, message in [
            ("server fault", text(503, ""), [], 0, copy),
            ("time", slow, ["--remote-timeout", "1"], 0, copy),
            ("cut", text(200, "<Land", Content_Length="99"), [], 0, copy),
            ("not there", text(404, ""), [], 1, "status 404"),
            ("not modified", tagged, [], 0, "No findings."),
            ("redirect", redirect("file:///etc/passwd"), [], 1, "not followed")]:
        path = "/cached/" + name.replace(" ", "-")
        plain.answers[path] = tagged
        run([plain.url(path)], "--remote-includes")
        plain.answers[path] = later
        expect(name, run([plain.url(path)], "--remote-includes", *options), code, message)
    folder = "cache/landscape-validator"
    for entry in os.listdir(folder):  # an entry of another URL, and one that is cut
        with open(os.path.join(folder, entry), "r+", encoding="utf-8") as file:
            lines = file.read().split("\n", 2)
            file.seek(0)
            file.write("\n".join([lines[0], lines[1] + "x", lines[2]]))
    expect("hash of another URL", run([stopped.url("/x")], "--remote-includes"), 1, "holds no copy")
    open("no-folder", "w", encoding="utf-8").close()
    expect("no cache", run([plain.url("/ok.xml")], "--remote-includes", "--remote-cache", "no-folder"),
           0, "no copy could be kept")


def check_roots():
    for folder in ("mirror/deep", "other"):
        os.makedirs(folder)
    for path, body in {"mirror/a.xml": landscape("b%20c.xml", "deep/d.xml"), "mirror/b c.xml": landscape(),
                       "mirror/deep/d.xml": "<Landscape", "other/d.xml": landscape(),
                       "secret.xml": "<Landscape updated='secret'"}.items():
        with open(path, "w", encoding="utf-8") as file:
            file.write(body)
    root = "https://host.example/land=mirror"
    for url, options, code, message in [
            ("a.xml", [], 1, "Checked 4 files"),
            ("a.xml?v=1#x", ["https://host.example:443/land/deep/=other"], 0, "No findings."),
            ("none.xml", [], 1, "No such file or directory. It is included by 'main.xml'"),
            ("../secret.xml", [], 1, "leads out of the folder 'mirror'"),
            ("%2e%2e/secret.xml", [], 1, "leads out of the folder"),
            ("deep/..%2f..%2fsecret.xml", [], 1, "leads out of the folder"),
            ("..%5csecret.xml", [], 1, "leads out of the folder")]:
        given = [word for value in [root, *options] for word in ("--include-root", value)]
        expect(url, run(["HTTPS://HOST.example/land/" + url], *given), code, message, "!secret'")
    expect("part of a name", run(["https://host.example/landscape.xml"], "--include-root", root), 0,
           "not followed")
    for value in ("mirror", "x=mirror", "https://h/=none", "https://h/="):
        expect(value, run([], "--include-root", value), 2, "--include-root")


def main():
    with tempfile.TemporaryDirectory() as scratch:
        os.chdir(scratch)
        make_certificate("good.pem", "IP:127.0.0.1")
        make_certificate("wrong.pem", "DNS:other.example")
        plain, secure, wrong_host = Server(), Server("good.pem"), Server("wrong.pem")
        check_answers(plain, secure)
        check_certificates(secure, wrong_host)
        check_cache(plain)
        check_roots()
        for server in (plain, secure, wrong_host):
            server.stop()
        os.chdir("/")
    print(f"{len(failures)} failed")
    return 1 if failures else 0


sys.exit(main())
