#!/usr/bin/env python3
"""The status page of stblcheck --html, as a browser reads it: renders it in
headless Chromium, reads the figures back from the DOM and compares them
with stblcheck --json of the same run; hostile texts must arrive as text.

usage: check_page.py STBLC STBLCHECK
Exits 77 (skipped, said on standard output) when Chromium is missing."""

import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

HOSTILE = '<script>alert(1)</script> "&\' \x1b[31m'
EN = [("menu.title", "Main Menu"), ("count", "You carry %d items"),
      ("greeting", "Welcome back, {name}!"), ("hint", "<b>Warning:</b> out"),
      ("score", "Score: "), ("quit", "Quit"), ("ok", "OK"),
      ("odd", "Odd %s text")]
# Three translations, each worse in one way: the page lists them worst
# first (most errors, then most warnings, then least complete).
TRANSLATIONS = {
    "de.stbl": [("menu.title", "Hauptmenü"), ("count", "Du trägst %s"),
                ("greeting", "Hallo {nmae}!"), ("hint", "<b>Warnung: aus"),
                ("score", "Punkte:"), ("ok", "OK"), ("odd", HOSTILE + "%s"),
                ("load", "Laden")],
    # A hostile file name too.
    "fr\"&'<i>.stbl": [("menu.title", "Menu"), ("count", "%d objets"),
                       ("quit", "Quitter"), ("odd", "Texte %s")],
    # And one that is not ASCII.
    "español.stbl": [(k, t) for k, t in EN if k not in ("quit",)],
}


class Dom(html.parser.HTMLParser):
    """The elements of a page as (tag, attributes, text content), and
    whether it holds a script element."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements, self.open, self.scripts = [], [], 0

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        element = [tag, dict(attrs), ""]
        self.elements.append(element)
        if tag not in ("meta", "br", "link", "img", "input"):
            self.open.append(element)

    def handle_endtag(self, tag):
        while self.open:
            if self.open.pop()[0] == tag:
                break

    def handle_data(self, data):
        for element in self.open:
            element[2] += data


def page_figures(dom_text):
    """Per section (in page order): its file and figures as the DOM has
    them."""
    dom = Dom()
    dom.feed(dom_text)
    if dom.scripts:
        sys.exit("FAIL: the page holds a script element")
    sections, current, row_check = [], None, None
    for tag, attrs, text in dom.elements:
        cls = attrs.get("class", "")
        if tag == "section" and cls == "translation":
            current = {"file": attrs["data-file"], "checks": {}, "rows": {},
                       "texts": []}
            sections.append(current)
        elif current is None:
            continue
        elif tag == "span" and cls in ("translated", "missing", "extra",
                                       "unchanged", "errors", "warnings",
                                       "known"):
            current[cls] = int(text)
        elif tag == "tr" and "data-check" in attrs:
            row_check = attrs["data-check"]
            if cls in ("error", "warning"):
                key = (row_check, cls)
                current["rows"][key] = current["rows"].get(key, 0) + 1
        elif tag == "td" and cls in ("n error-count", "n warning-count"):
            severity = cls.split()[1].split("-")[0]
            if int(text):
                current["checks"][(row_check, severity)] = int(text)
        elif tag == "td" and cls == "text":
            current["texts"].append(text)
    return sections, dom


def shown(text):
    """A text as the page shows it: controls as visible escapes."""
    return "".join("\\x%02X" % ord(c) if ord(c) < 0x20 else c for c in text)


def compare(report, sections, problems):
    translations = report["translations"]
    files = [s["file"] for s in sections]
    # Worst first, ties in the order given.
    want = [t["file"] for t in sorted(
        translations, key=lambda t: (-t["errors"], -t["warnings"],
                                     t["translated"]))]
    if files != [shown(f) for f in want]:
        problems.append("sections in the order %r, expected %r"
                        % (files, want))
    by_file = {shown(t["file"]): t for t in translations}
    for section in sections:
        t = by_file.get(section["file"])
        if t is None:
            continue
        for figure in ("translated", "missing", "extra", "unchanged",
                       "errors", "warnings") + (
                           ("known",) if "known" in t else ()):
            if section.get(figure) != t[figure]:
                problems.append("%s: %s is %r on the page, %r in JSON"
                                % (t["file"], figure, section.get(figure),
                                   t[figure]))
        counts = {}
        for f in t["findings"]:
            key = (f["check"], f["severity"])
            counts[key] = counts.get(key, 0) + 1
        for name, got in (("the counts per check", section["checks"]),
                          ("the findings listed", section["rows"])):
            if got != counts:
                problems.append("%s: %s are %r on the page, %r in JSON"
                                % (t["file"], name, got, counts))


def run_chromium(chromium, page):
    with tempfile.TemporaryDirectory(prefix="stblc-chromium-") as profile:
        p = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu",
             "--user-data-dir=" + profile,
             "--run-all-compositor-stages-before-draw",
             "--virtual-time-budget=2000", "--dump-dom",
             "file://" + page],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if p.returncode != 0 or b"<section" not in p.stdout:
        sys.exit("FAIL: chromium gave status %d: %s"
                 % (p.returncode, p.stderr.decode(errors="replace")[-2000:]))
    return p.stdout.decode()


def main():
    stblc, stblcheck = (os.path.abspath(a) for a in sys.argv[1:3])
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP the status page in a browser: chromium is not installed "
              "(tools/install-deps tests installs it)")
        return SKIPPED
    problems = []
    with tempfile.TemporaryDirectory(prefix="stblc-page-") as d:
        def source(name, pairs):
            path = os.path.join(d, name)
            with open(path, "wb") as f:
                for key, text in pairs:
                    f.write(("<KEY>%s</KEY><STR>%s</STR>\n"
                             % (key, text)).encode())
            return path

        def compile(name, pairs):
            table = os.path.join(d, name)
            subprocess.run([stblc, "--encoding=utf-8",
                            source(name + ".txt", pairs), "-o", table],
                           check=True, stdout=subprocess.DEVNULL)
            return name

        tables = [compile("en.stbl", EN)] + [
            compile(name, pairs) for name, pairs in TRANSLATIONS.items()]
        keys = ["--keys"] + [t + ".txt" for t in tables]

        def check(*options):
            page = os.path.join(d, "page.html")
            argv = [stblcheck, "--warning=unchanged"] + list(options) + tables
            report = subprocess.run(argv + ["--json"] + keys, cwd=d,
                                    stdout=subprocess.PIPE)
            text = subprocess.run(argv + keys, cwd=d, stdout=subprocess.PIPE)
            paged = subprocess.run(argv + ["--html=" + page] + keys, cwd=d,
                                   stdout=subprocess.PIPE)
            if paged.stdout != text.stdout or \
                    paged.returncode != text.returncode:
                problems.append("--html changed the report or the status")
            return json.loads(report.stdout), run_chromium(chromium, page)

        report, dom_text = check()
        sections, dom = page_figures(dom_text)
        compare(report, sections, problems)
        texts = [t for s in sections for t in s["texts"]]
        if shown(HOSTILE + "%s") not in texts:
            problems.append("the hostile text is not shown as text")
        titles = [text for tag, _, text in dom.elements if tag == "h2"]
        if shown(next(iter(TRANSLATIONS))) not in titles or \
                "fr\"&'<i>.stbl" not in titles:
            problems.append("file names not shown as text: %r" % titles)
        if any(tag == "i" for tag, _, _ in dom.elements):
            problems.append("a file name made an element")

        # With a baseline: what it knew counted, the rest listed.
        baseline = os.path.join(d, "known.txt")
        subprocess.run([stblcheck, "--write-baseline=" + baseline] + tables,
                       cwd=d, stdout=subprocess.DEVNULL)
        compile("español.stbl", [(k, t) for k, t in EN if k != "ok"])
        report, dom_text = check("--baseline=" + baseline)
        sections, _ = page_figures(dom_text)
        compare(report, sections, problems)
        if not report["baseline"]["known"] or \
                not report["baseline"]["no_longer_occurring"]:
            problems.append("the baseline run knew nothing: %r"
                            % report["baseline"])
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print("ok: the status page's figures are the JSON report's, in "
              "Chromium's DOM; hostile texts and file names stay text")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
