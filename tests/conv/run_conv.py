#!/usr/bin/env python3
"""End-to-end tests of stblconv.

Each case runs the real program in a fresh directory holding its input
files and compares standard output, standard error, the exit status and
the output's bytes exactly. Round trips go through the real program too and
are judged by a model of the tagged syntax written here, not by stblconv's
reader. Where an oracle tool (msgfmt, xmllint, translate-toolkit's
xliff2po) is installed, the PO and XLIFF written are shown to it; where one
is missing, the check says so and is skipped.

usage: run_conv.py STBLCONV --stblc STBLC --stbldump STBLDUMP
                   --version-string X.Y.Z [-k NAME]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
USAGE = b"usage: stblconv [options] INPUT... -o OUTPUT\n"
UNCHANGED = object()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def example(name):
    return read(os.path.join(EXAMPLES, name))


def fixture(name):
    return read(os.path.join(FIXTURES, name))


# --- A model of tagged sources ----------------------------------------------

def tagged_entries(data):
    """(key, text, note) of each pair of a well-formed tagged source: the
    pair rule's four tags searched in turn, the note the bytes before the
    <KEY> since the last </STR>, stripped, each line's CR and comment mark
    (# or //, after blanks, and one space) removed."""
    entries = []
    at = 0
    while True:
        k = data.find(b"<KEY>", at)
        if k < 0:
            return entries
        ke = data.find(b"</KEY>", k)
        s = data.find(b"<STR>", ke)
        se = data.find(b"</STR>", s)
        assert min(ke, s, se) >= 0, data
        lines = []
        for line in data[at:k].strip(b" \t\r\n\v\f").split(b"\n"):
            line = line[:-1] if line.endswith(b"\r") else line
            m = re.match(rb"[ \t]*(#|//) ?", line)
            lines.append(line[m.end():] if m else line)
        note = b"\n".join(lines) if data[at:k].strip() else b""
        entries.append((data[k + 5:ke], data[s + 5:se], note))
        at = se + 6


# --- Cases ------------------------------------------------------------------

CASES = []


def case(name, args, status=0, stdout=b"", stderr=b"", output=None,
         files=None, output_path="out.txt", check=None):
    CASES.append(dict(name=name, args=args, status=status, stdout=stdout,
                      stderr=stderr, output=output, files=files or {},
                      output_path=output_path, check=check))


MENU = example("menu.txt")
MENU_TAGGED = (
    b"# Main menu texts. Anything outside a key and text pair is a comment.\n"
    b"<KEY>menu.title</KEY>\n<STR>Main Menu</STR>\n\n"
    b"<KEY>menu.new_game</KEY>\n<STR>New Game</STR>\n\n"
    b"<KEY>menu.continue</KEY>\n<STR>Continue</STR>\n\n"
    b"<KEY>menu.options</KEY>\n<STR>Options</STR>\n\n"
    b"# Shown when the player quits; the line break is kept.\n"
    b"<KEY>menu.quit.confirm</KEY>\n"
    b"<STR>Quit the game?\nUnsaved progress will be lost.</STR>\n\n"
    b"<KEY>menu.quit</KEY>\n<STR>Quit</STR>\n")

case("tagged to tagged: notes as comments, one pair to an entry",
     ["menu.txt", "-o", "out.txt"], files={"menu.txt": MENU},
     stdout=b"6 entries converted from 'menu.txt' to 'out.txt'\n",
     output=MENU_TAGGED)

case("merged in order: a key again replaces its entry in its place",
     ["menu.txt", "dialog.txt", "--to=tagged", "-o", "out.po"],
     output_path="out.po",
     files={"menu.txt": MENU, "dialog.txt": example("dialog.txt")},
     stdout=b"8 entries converted from 2 files to 'out.po'\n",
     stderr=b"dialog.txt:11:1: warning: key 'MENU.QUIT' is defined again; "
            b"this entry replaces the one at menu.txt:13:1\n"
            b"  <KEY>MENU.QUIT</KEY>\n  ^\n",
     check=lambda out: [e[:2] for e in tagged_entries(out)] == [
         (b"menu.title", b"Main Menu"), (b"menu.new_game", b"New Game"),
         (b"menu.continue", b"Continue"), (b"menu.options", b"Options"),
         (b"menu.quit.confirm",
          b"Quit the game?\nUnsaved progress will be lost."),
         (b"menu.quit", b"Leave Game"),
         (b"dialog.greeting", b"Welcome back, traveller."),
         (b"dialog.farewell", b"Safe roads, friend.")])

# PO entries a table would take for one stay apart in a conversion: msgids
# that differ in the case of their letters, a msgctxt equal to another
# entry's msgid, an obsolete twin of a live entry.
TWINS_PO = (b'msgid "Remove"\nmsgstr "Entfernen"\n\n'
            b'msgid "remove"\nmsgstr "entfernen"\n\n'
            b'msgctxt "Remove"\nmsgid "x"\nmsgstr "y"\n\n'
            b'#~ msgid "Remove"\n#~ msgstr "Alt"\n')
case("PO entries that a table would take for one are all kept",
     ["twins.po", "--to=xliff20", "-o", "twins.xlf"], output_path="twins.xlf",
     files={"twins.po": TWINS_PO},
     stdout=b"4 entries converted from 'twins.po' to 'twins.xlf'\n",
     stderr=b"twins.po:7:1: warning: a second entry for the key 'Remove' "
            b"(its text replaces the first's)\n  msgctxt \"Remove\"\n"
            b"  ^\n",
     check=lambda out: out.count(b"<unit ") == 4)

case("a malformed pair is located as stblc locates it; nothing written",
     ["bad.txt", "-o", "out.txt"],
     files={"bad.txt": b"<KEY>a</KEY><STR>x</STR>\n<KEY>b<KEY>c</KEY>"},
     status=1,
     stderr=b"bad.txt:2:7: error: Bleeding key 'b' found!\n"
            b"  <KEY>b<KEY>c</KEY>\n        ^\n")

case("a PO file's error at its line and column",
     ["bad.po", "-o", "out.txt"], status=1,
     files={"bad.po": b'msgid "a"\nmsgstr "b"\n\nmsgid "c\nmsgstr "d"\n'},
     stderr=b"bad.po:4:7: error: unterminated string\n"
            b'  msgid "c\n        ^\n')

case("an XLIFF file's error at its line and column",
     ["bad.xlf", "-o", "out.txt"], status=1,
     files={"bad.xlf": b'<?xml version="1.0"?>\n<xliff version="1.2">\n'
                       b'<file><body><trans-unit id="a"><source>x</sourc>'
                       b'</trans-unit></body></file></xliff>\n'},
     stderr=b"bad.xlf:3:43: error: mismatched tag\n"
            b'  <file><body><trans-unit id="a"><source>x</sourc></trans-unit>'
            b"</body></file></xliff>\n"
            b"                                            ^\n")

case("a text the tagged syntax cannot hold names its key",
     ["in.po", "-o", "out.txt"],
     files={"in.po": b'msgctxt "k.one"\nmsgid "a"\nmsgstr "a"\n\n'
                     b'msgctxt "k.two"\nmsgid "b"\nmsgstr "b </STR> c"\n'},
     status=1,
     stderr=b"stblconv: error: the text of key 'k.two' holds '</STR>', "
            b"which would end it in a tagged source; 'out.txt' was not "
            b"written\n")

case("the output is an input: refused, nothing read or written",
     ["menu.txt", "-o", "./menu.txt"], files={"menu.txt": MENU},
     output_path="menu.txt", output=MENU, status=1,
     stderr=b"stblconv: error: the output './menu.txt' is the input "
            b"'menu.txt' (the same file); nothing was read or written\n")

case("a missing input", ["nothere.txt", "-o", "out.txt"], status=1,
     stderr=b"stblconv: error: cannot read 'nothere.txt': No such file or "
            b"directory\n")

case("an unknown option", ["--loud", "menu.txt", "-o", "out.txt"],
     files={"menu.txt": MENU}, status=1, stdout=USAGE,
     stderr=b"stblconv: unknown option '--loud'\n")

case("an unknown format", ["--to=csv", "menu.txt", "-o", "out.txt"],
     files={"menu.txt": MENU}, status=1, stdout=USAGE,
     stderr=b"stblconv: unknown format 'csv'; known: tagged, po, xliff12, "
            b"xliff20\n")

case("no output", ["menu.txt"], files={"menu.txt": MENU}, status=1,
     stdout=USAGE, stderr=b"stblconv: no output given (-o OUTPUT)\n")

case("an unknown pseudo-translation",
     ["--pseudo=accents,loud", "menu.txt", "-o", "out.txt"],
     files={"menu.txt": MENU}, status=1, stdout=USAGE,
     stderr=b"stblconv: unknown pseudo-translation 'loud'; known: accents, "
            b"expand=N, brackets, bidi\n")

case("a directory that cannot take the output",
     ["menu.txt", "-o", "nodir/out.txt"], files={"menu.txt": MENU},
     output_path="nodir/out.txt", status=1,
     stderr=b"stblconv: error: cannot write 'nodir/out.txt': cannot create "
            b"a file in 'nodir/': No such file or directory\n")

case("written through to a device, the summary on standard output",
     ["menu.txt", "-o", "/dev/null"], files={"menu.txt": MENU},
     output_path=None,
     stdout=b"6 entries converted from 'menu.txt' to '/dev/null'\n")

case("a write that fails is reported", ["menu.txt", "-o", "/dev/full"],
     files={"menu.txt": MENU}, output_path=None, status=1,
     stderr=b"stblconv: error: cannot write '/dev/full': No space left on "
            b"device\n")

MANY = b"".join(b"<KEY>k</KEY><STR>%d</STR>\n" % i for i in range(103))
case("past 100 warnings for a file, the rest are counted",
     ["many.txt", "-o", "out.txt"], files={"many.txt": MANY},
     stdout=b"1 entries converted from 'many.txt' to 'out.txt'\n",
     stderr=b"".join(
         b"many.txt:%d:1: warning: key 'k' is defined again; this entry "
         b"replaces the one at many.txt:%d:1\n  <KEY>k</KEY><STR>%d</STR>\n"
         b"  ^\n" % (line, line - 1, line - 1) for line in range(2, 102)) +
     b"stblconv: warning: 'many.txt': 2 more warnings like the above are "
     b"not shown\n",
     output=b"<KEY>k</KEY>\n<STR>102</STR>\n")

BASE = (b"<KEY>menu.title</KEY><STR>Main Menu</STR>\n"
        b"<KEY>menu.quit</KEY><STR>Quit</STR>\n"
        b"<KEY>menu.new</KEY><STR>New</STR>\n")
DE = (b"<KEY>menu.quit</KEY><STR>Beenden</STR>\n"
      b"<KEY>menu.extra</KEY><STR>Extra</STR>\n"
      b"<KEY>MENU.TITLE</KEY><STR>Hauptmen\xc3\xbc</STR>\n")
case("bilingual: the base's order and texts, keys only in the translation "
     "left out and named",
     ["--base=en.txt", "de.txt", "-o", "de.po"], output_path="de.po",
     files={"en.txt": BASE, "de.txt": DE},
     stdout=b"3 entries converted from 'de.txt' to 'de.po' with the base "
            b"'en.txt', 1 untranslated\n",
     stderr=b"de.txt:2:1: warning: key 'menu.extra' is not in the base "
            b"'en.txt'; left out\n"
            b"  <KEY>menu.extra</KEY><STR>Extra</STR>\n  ^\n"
            b"stblconv: warning: 1 key of the translation not in the base "
            b"'en.txt' left out\n",
     check=lambda out: all(s in out for s in [
         b'"Language: de\\n"', b'msgctxt "menu.title"\nmsgid "Main Menu"\n'
         b'msgstr "Hauptmen\xc3\xbc"',
         b'msgctxt "menu.quit"\nmsgid "Quit"\nmsgstr "Beenden"',
         b'msgctxt "menu.new"\nmsgid "New"\nmsgstr ""']) and
     out.index(b"menu.title") < out.index(b"menu.quit") <
     out.index(b"menu.new") and b"extra" not in out)

POT = (b'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
       b'#: menu.c:3\nmsgid "Quit"\nmsgstr ""\n\n'
       b'msgid "New"\nmsgstr ""\n')
case("a PO template as the base: its msgids kept, no msgctxt made up",
     ["--base=game.pot", "fr.txt", "-o", "fr.po"], output_path="fr.po",
     files={"game.pot": POT, "fr.txt": b"<KEY>Quit</KEY><STR>Quitter</STR>"},
     stdout=b"2 entries converted from 'fr.txt' to 'fr.po' with the base "
            b"'game.pot', 1 untranslated\n",
     check=lambda out: b'#: menu.c:3\nmsgid "Quit"\nmsgstr "Quitter"\n' in out
     and b'\nmsgid "New"\nmsgstr ""\n' in out and b"msgctxt" not in out
     and b'"Language: fr\\n"' in out)

# The pseudo-translation keeps placeholders, markup and message syntax.
case("pseudo-translation of the checked example",
     ["--pseudo", "en.txt", "-o", "qps-ploc.txt"],
     output_path="qps-ploc.txt", files={"en.txt": example("check/en.txt")},
     stdout=b"7 entries pseudo-translated from 'en.txt' to 'qps-ploc.txt'\n",
     output=(
         "<KEY>menu.title</KEY>\n<STR>[Ṁáîñ Ṁéñû ļöŕ]</STR>\n\n"
         "<KEY>inventory.count</KEY>\n"
         "<STR>[Ýöû çáŕŕý %d îţéɱš ļöŕéɱ]</STR>\n\n"
         "<KEY>dialog.greeting</KEY>\n"
         "<STR>[Ŵéļçöɱé ƀáçķ, {name}! ļöŕéɱ]</STR>\n\n"
         "<KEY>hint.warning</KEY>\n"
         "<STR>[<b>Ŵáŕñîñĝ:</b> ţĥé ƀŕîðĝé îš öûţ ļöŕéɱ îþšû]</STR>\n\n"
         "<KEY>label.score</KEY>\n<STR>[Šçöŕé: ļö ]</STR>\n\n"
         "<KEY>menu.quit</KEY>\n<STR>[Ǫûîţ ļö]</STR>\n\n"
         "<KEY>menu.ok</KEY>\n<STR>[ÖĶ ļö]</STR>\n").encode())


# --- Running ----------------------------------------------------------------

def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, NO_COLOR="1"))


def run_case(conv, c):
    problems = []
    with tempfile.TemporaryDirectory(prefix="stblconv-") as d:
        for name, data in c["files"].items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        before = set(os.listdir(d))
        p = run([conv] + c["args"], d)
        for what, got, want in [("status", p.returncode, c["status"]),
                                ("stdout", p.stdout, c["stdout"]),
                                ("stderr", p.stderr, c["stderr"])]:
            if got != want:
                problems.append("%s: got %r, want %r" % (what, got, want))
        path = c["output_path"] and os.path.join(d, c["output_path"])
        if path and c["status"] != 0 and c["output"] is None:
            if os.path.exists(path):
                problems.append("output written on failure")
        elif path:
            got = read(path) if os.path.exists(path) else None
            if c["output"] is not None and got != c["output"]:
                problems.append("output: got %r, want %r" % (got, c["output"]))
            if c["check"] and (got is None or not c["check"](got)):
                problems.append("output fails its check: %r" % (got,))
        left = set(os.listdir(d)) - before - {c["output_path"]}
        if any(".stblc-" in name for name in left):
            problems.append("temporary file left: %r" % left)
    return problems


def convert(conv, d, args):
    p = run([conv] + args, d)
    if p.returncode != 0:
        raise AssertionError("stblconv %s: %s" % (args, p.stderr.decode()))
    return p


ROUND_TRIP_INPUTS = [
    ("menu.txt", example("menu.txt")), ("dialog.txt", example("dialog.txt")),
    ("de.txt", example("de.txt")), ("check_en.txt", example("check/en.txt")),
    ("check_de.txt", example("check/de.txt")),
    ("messages_en.txt", example("messages/en.txt")),
    ("messages_ru.txt", example("messages/ru.txt")),
    ("messages_ar.txt", example("messages/ar.txt")),
    ("crlf_notes.txt", fixture("crlf_notes.txt")),
]


def round_trips(conv, skip):
    """tagged -> PO, XLIFF 1.2, XLIFF 2.0 -> tagged: the same keys, texts
    and notes, byte for byte; the PO and XLIFF shown to the oracles."""
    problems = []
    msgfmt = shutil.which("msgfmt")
    xmllint = shutil.which("xmllint")
    xliff2po = shutil.which("xliff2po")
    for tool, name in [(msgfmt, "msgfmt"), (xmllint, "xmllint"),
                       (xliff2po, "xliff2po")]:
        if not tool:
            skip("%s not installed: its check of the output is skipped" % name)
    with tempfile.TemporaryDirectory(prefix="stblconv-") as d:
        for name, data in ROUND_TRIP_INPUTS:
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
            want = tagged_entries(data)
            for middle, to in [("mid.po", "po"), ("mid.xlf", "xliff12"),
                               ("mid20.xlf", "xliff20")]:
                convert(conv, d, ["--to=" + to, name, "-o", middle])
                convert(conv, d, [middle, "-o", "back.txt"])
                got = tagged_entries(read(os.path.join(d, "back.txt")))
                if got != want:
                    problems.append("%s via %s: got %r, want %r" %
                                    (name, to, got, want))
                mid = os.path.join(d, middle)
                if to == "po" and msgfmt:
                    p = run([msgfmt, "--check", "-o", "/dev/null", mid], d)
                    if p.returncode != 0:
                        problems.append("msgfmt --check on %s from %s: %s" %
                                        (middle, name, p.stderr.decode()))
                if to != "po" and xmllint:
                    p = run([xmllint, "--noout", mid], d)
                    if p.returncode != 0 or p.stderr:
                        problems.append("xmllint on %s from %s: %s" %
                                        (middle, name, p.stderr.decode()))
                if to == "xliff12" and xliff2po:
                    problems += xliff2po_units(xliff2po, d, mid, name, want)
    return problems


def po_strings(text):
    """The msgctxt, msgid and msgstr of each entry of a simple PO file
    written by translate-toolkit (no plurals), decoded."""
    units = []
    fields = {}
    current = None
    for line in text.split("\n") + [""]:
        m = re.match(r'(msgctxt|msgid|msgstr) (".*")$', line)
        if m:
            current = m.group(1)
            fields[current] = unquote(m.group(2))
        elif line.startswith('"') and current:
            fields[current] += unquote(line)
        elif not line.strip():
            if fields.get("msgid"):
                units.append(fields)
            fields, current = {}, None
    return units


def unquote(s):
    escapes = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\"}
    return re.sub(r'\\(.)', lambda m: escapes.get(m.group(1), m.group(0)),
                  s[1:-1])


def xliff2po_units(xliff2po, d, mid, name, want):
    """translate-toolkit reads the XLIFF 1.2 with the same units: a source
    for every text (the monolingual file's text as its source)."""
    out = os.path.join(d, "oracle.po")
    p = run([xliff2po, "--progress=none", mid, out], d)
    if p.returncode != 0:
        return ["xliff2po on %s: %s" % (name, p.stderr.decode())]
    units = po_strings(read(out).decode("utf-8"))
    texts = [t.decode("utf-8", "replace") for _, t, _ in want if t]
    if len(units) != len(texts):
        return ["xliff2po on %s: %d units, want %d" %
                (name, len(units), len(texts))]
    # Placeholders and markup are inline codes, whose content xliff2po
    # leaves out: the other texts must come back whole.
    problems = []
    for unit, text in zip(units, texts):
        if not re.search(r"[{%<]", text) and unit["msgid"] != text:
            problems.append("xliff2po on %s: %r, want %r" %
                            (name, unit["msgid"], text))
    return problems


def po_round_trip(conv, skip):
    """PO -> XLIFF 2.0 -> PO keeps msgctxt, comments, flags, previous
    msgid, references, plural forms and obsolete entries: the PO written
    from the XLIFF is the PO written from the PO, byte for byte."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="stblconv-") as d:
        with open(os.path.join(d, "rich.po"), "wb") as f:
            f.write(fixture("rich.po"))
        convert(conv, d, ["rich.po", "-o", "direct.po"])
        for to in ["xliff20", "xliff12"]:
            convert(conv, d, ["--to=" + to, "rich.po", "-o", "mid.xlf"])
            convert(conv, d, ["mid.xlf", "-o", "back.po"])
            direct = read(os.path.join(d, "direct.po"))
            back = read(os.path.join(d, "back.po"))
            if back != direct:
                problems.append("rich.po via %s: got\n%s\nwant\n%s" %
                                (to, back.decode(), direct.decode()))
        for field in [b"#, fuzzy", b"#| msgid", b"#: src/menu.c:12",
                      b"msgid_plural", b"#~ msgid", b"msgctxt \"tab\\there\"",
                      b"# A translator's remark.", b"#. Files in the folder."]:
            if field not in read(os.path.join(d, "back.po")):
                problems.append("rich.po: %r lost" % field)
        msgfmt = shutil.which("msgfmt")
        if msgfmt:
            p = run([msgfmt, "--check", "-o", "/dev/null", "back.po"], d)
            if p.returncode != 0:
                problems.append("msgfmt --check: " + p.stderr.decode())
    return problems


def pseudo_compiles(conv, stblc, stbldump):
    """A pseudo-translated message compiles with stblc and formats with
    stbldump: plural categories, '#' and the arguments intact."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="stblconv-") as d:
        with open(os.path.join(d, "en.txt"), "wb") as f:
            f.write(example("messages/en.txt"))
        convert(conv, d, ["--pseudo=accents,expand=30,brackets,bidi",
                          "en.txt", "-o", "qps-ploc.txt"])
        p = run([stblc, "--encoding=utf-8", "qps-ploc.txt", "-o",
                 "qps-ploc.stbl"], d)
        if p.returncode != 0:
            return ["stblc on the pseudo file: " + p.stderr.decode()]
        rlo, pdf = "\u202e", "\u202c"
        for args, want in [
                (["--arg", "count=1", "files.count"], "1 ƒîļé"),
                (["--arg", "count=5", "files.count"], "5 ƒîļéš"),
                (["--arg", "place=2", "race.place"], "2ñð"),
                (["--arg", "name=Ana", "--arg", "count=3", "--arg",
                  "gender=female", "files.shared"], "Ana"),
        ]:
            p = run([stbldump, "--locale=en"] + args[:-1] +
                    ["qps-ploc.stbl", args[-1]], d)
            out = p.stdout.decode("utf-8")
            plain = out.replace(rlo, "").replace(pdf, "")
            if p.returncode != 0 or want not in plain or not \
                    plain.startswith("["):
                problems.append("stbldump %s: %r %r" %
                                (args, out, p.stderr.decode()))
        # A PO file's pseudo-translation: a header msgfmt accepts (the
        # pseudo-locale's language and plural forms), compiled by stblc.
        with open(os.path.join(d, "rich.po"), "wb") as f:
            f.write(fixture("rich.po"))
        p = convert(conv, d, ["--pseudo", "rich.po", "-o", "qps-ploc.po"])
        if p.stderr != (b"stblconv: warning: the plural entries of "
                        b"'qps-ploc.po' name the language 'qps-ploc', whose "
                        b"plural rules CLDR lacks: stblc cannot compile "
                        b"them; --target-language=en-XA (CLDR's accented "
                        b"English) can\n"):
            problems.append("--pseudo to PO: %r" % p.stderr)
        convert(conv, d, ["--pseudo", "--target-language=en-XA", "rich.po",
                          "-o", "en-XA.po"])
        po = read(os.path.join(d, "qps-ploc.po"))
        for want in [b'"Language: qps_ploc\\n"',
                     b'"Plural-Forms: nplurals=2; plural=(n != 1);\\n"',
                     'msgstr[1] "[%d ƒîļéš ļö]"'.encode()]:
            if want not in po:
                problems.append("qps-ploc.po lacks %r" % want)
        msgfmt = shutil.which("msgfmt")
        if msgfmt:
            p = run([msgfmt, "--check", "-o", "/dev/null", "qps-ploc.po"], d)
            q = run([msgfmt, "--check", "-o", "/dev/null", "en-XA.po"], d)
            p = p if p.returncode != 0 else q
            if p.returncode != 0:
                problems.append("msgfmt on qps-ploc.po: " + p.stderr.decode())
        p = run([stblc, "en-XA.po", "-o", "po.stbl"], d)
        q = run([stbldump, "po.stbl", "menu.title"], d)
        if p.returncode != 0 or q.stdout.decode() != "[Ṁáîñ Ṁéñû ļöŕ %s]\n":
            problems.append("stblc on qps-ploc.po: %r %r" %
                            (p.stderr.decode(), q.stdout.decode()))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stblconv")
    parser.add_argument("--stblc", required=True)
    parser.add_argument("--stbldump", required=True)
    parser.add_argument("--version-string", required=True)
    parser.add_argument("-k", default="")
    args = parser.parse_args()
    conv = os.path.abspath(args.stblconv)
    failed = 0
    ran = 0
    CASES.append(dict(name="--version", args=["--version"], status=0,
                      stdout=b"stblconv %s\n" % args.version_string.encode(),
                      stderr=b"", output=None, files={}, output_path=None,
                      check=None))
    for c in CASES:
        if args.k not in c["name"]:
            continue
        ran += 1
        problems = run_case(conv, c)
        if problems:
            failed += 1
            print("FAIL: %s\n  %s" % (c["name"], "\n  ".join(problems)))

    def skip(why):
        print("SKIP: " + why)

    for name, check in [
            ("round trips through PO and XLIFF",
             lambda: round_trips(conv, skip)),
            ("PO through XLIFF and back", lambda: po_round_trip(conv, skip)),
            ("pseudo-translation compiles and formats",
             lambda: pseudo_compiles(conv, os.path.abspath(args.stblc),
                                     os.path.abspath(args.stbldump)))]:
        if args.k not in name:
            continue
        ran += 1
        problems = check()
        if problems:
            failed += 1
            print("FAIL: %s\n  %s" % (name, "\n  ".join(problems)))
    print("%d of %d checks passed" % (ran - failed, ran))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
