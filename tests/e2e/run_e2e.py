#!/usr/bin/env python3
"""End-to-end tests of the stblc binary.

Each case runs the real program in a fresh directory holding its fixture
files and compares standard output, standard error, the exit status and the
output file's bytes exactly. Expected files are computed by an independent
model of the STBL format below, not by stblc itself. After every run the
directory must hold no temporary file.

usage: run_e2e.py STBLC --stbldump STBLDUMP --stblcheck STBLCHECK
                  --version-string X.Y.Z [--sanitized] [-k NAME]
"""

import argparse
import json
import os
import pwd
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from stbl_model import hash_key, stbl  # noqa: E402

FIXTURES = os.path.join(HERE, "fixtures")
EXAMPLES = os.path.join(HERE, "..", "..", "examples")

USAGE = b"usage: stblc a.txt [b.txt] -o out.stbl\n"
KEEP = object()
STBLCHECK = None  # set from the command line
STBLC = None  # likewise  # the output must still hold what it held before the run


EMPTY_TABLE = bytes.fromhex("5354424C02") + b"\0" * 12
WORKED_EXAMPLE = bytes.fromhex(
    "5354424C020000010000000000000000" "00"
    "CBADAF6B18CADCD8" "02000000" "48006900")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


# --- Cases ------------------------------------------------------------------

CASES = []


def case(name, args, status=0, stdout=b"", stderr=b"", output=None,
         files=None, before=None, stdin=None, setup=None, check=None,
         output_path="out.stbl", limit_memory=None, program="stblc",
         stdout_to=None, env=None):
    """stdout_to: a path standard output is opened on (such as /dev/full)
    instead of being captured; then stdout must be b""."""
    CASES.append(dict(name=name, args=args, status=status, stdout=stdout,
                      stderr=stderr, output=output, files=files or {},
                      before=before, stdin=stdin, setup=setup, check=check,
                      output_path=output_path, limit_memory=limit_memory,
                      program=program, stdout_to=stdout_to, env=env))


MENU_PAIRS = [
    (b"menu.title", b"Main Menu"), (b"menu.new_game", b"New Game"),
    (b"menu.continue", b"Continue"), (b"menu.options", b"Options"),
    (b"menu.quit.confirm",
     b"Quit the game?\nUnsaved progress will be lost."),
    (b"menu.quit", b"Quit"),
]
DIALOG_PAIRS = [
    (b"dialog.greeting", b"Welcome back, traveller."),
    (b"dialog.farewell", b"Safe roads, friend."),
    (b"MENU.QUIT", b"Leave Game"),
]

case("bundled examples, a key overridden by the second file",
     ["menu.txt", "dialog.txt", "-o", "out.stbl"],
     files={"menu.txt": example("menu.txt"),
            "dialog.txt": example("dialog.txt")},
     stdout=b"6 entries added from 'menu.txt'\n"
            b"3 entries added from 'dialog.txt'\n",
     output=stbl(MENU_PAIRS + DIALOG_PAIRS))

case("the 33-byte worked example", ["hi.txt", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")},
     stdout=b"1 entries added from 'hi.txt'\n", output=WORKED_EXAMPLE)

case("CR LF kept, 0x95 becomes BULLET, case-folded override in place",
     ["menu.txt", "crlf_override.txt", "-o", "out.stbl"],
     files={"menu.txt": example("menu.txt"),
            "crlf_override.txt": fixture("crlf_override.txt")},
     stdout=b"6 entries added from 'menu.txt'\n"
            b"1 entries added from 'crlf_override.txt'\n",
     output=stbl(MENU_PAIRS + [(b"menu.title", b"Title\r\nScreen \x95 One")]))

ZERO_BYTE = (b"zero.txt:3:1: warning: a zero byte ends the source here; "
             b"what follows it is ignored\n  \n  ^\n")
case("scanning stops at the first zero byte", ["zero.txt", "-o", "out.stbl"],
     files={"zero.txt": fixture("zero_byte.txt")},
     stdout=b"1 entries added from 'zero.txt'\n", stderr=ZERO_BYTE,
     output=stbl([(b"a", b"kept")]))

case("a zero byte that ends the bytes is not warned of",
     ["z.txt", "-o", "out.stbl"],
     files={"z.txt": b"<KEY>a</KEY><STR>x</STR>\0"},
     stdout=b"1 entries added from 'z.txt'\n", output=stbl([(b"a", b"x")]))

# Read only up to the zero byte, or this would read until memory runs out.
case("/dev/zero ends at once", ["/dev/zero", "-o", "out.stbl"],
     limit_memory=256 << 20,
     stdout=b"0 entries added from '/dev/zero'\n",
     stderr=b"/dev/zero:1:1: warning: a zero byte ends the source here; "
            b"what follows it is ignored\n  \n  ^\n"
            b"stblc: warning: no pairs found in '/dev/zero'\n",
     output=EMPTY_TABLE)

case("a pipe is read up to its first zero byte",
     ["/dev/stdin", "-o", "out.stbl"],
     stdin=b"<KEY>a</KEY><STR>x</STR>\0<KEY>b</KEY>",
     stdout=b"1 entries added from '/dev/stdin'\n",
     stderr=b"/dev/stdin:1:25: warning: a zero byte ends the source here; "
            b"what follows it is ignored\n"
            b"  <KEY>a</KEY><STR>x</STR>\n"
            b"                          ^\n",
     output=stbl([(b"a", b"x")]))


def make_fifo_paused_after_zero(d):
    path = os.path.join(d, "paused.txt")
    os.mkfifo(path)

    def feed():  # the zero byte ends a write; the rest comes later
        with open(path, "wb", buffering=0) as f:
            f.write(b"<KEY>a</KEY><STR>x</STR>\0")
            time.sleep(0.3)
            f.write(b"<KEY>b</KEY>")

    threading.Thread(target=feed, daemon=True).start()


case("bytes after a zero byte are seen when they come in a later write",
     ["paused.txt", "-o", "out.stbl"], setup=make_fifo_paused_after_zero,
     stdout=b"1 entries added from 'paused.txt'\n",
     stderr=b"paused.txt:1:25: warning: a zero byte ends the source here; "
            b"what follows it is ignored\n"
            b"  <KEY>a</KEY><STR>x</STR>\n"
            b"                          ^\n",
     output=stbl([(b"a", b"x")]))

# Only A to Z fold: the bytes 0x20 apart that are not ASCII letters ([ and
# {, @ and `, 0xC0 and 0xE0, 0xDE and 0xFE) stay different keys.
FOLD_UPPER = [(b"KEY.A", b"upper"), (b"X[", b"1"), (b"X@", b"2"),
              (b"\xc0", b"3"), (b"\xde", b"4")]
FOLD_LOWER = [(b"key.a", b"lower"), (b"x{", b"5"), (b"x`", b"6"),
              (b"\xe0", b"7"), (b"\xfe", b"8")]
case("keys fold ASCII capitals only", ["upper.txt", "lower.txt", "-o", "out.stbl"],
     files={"upper.txt": b"".join(b"<KEY>%s</KEY><STR>%s</STR>\n" % p
                                  for p in FOLD_UPPER),
            "lower.txt": b"".join(b"<KEY>%s</KEY><STR>%s</STR>\n" % p
                                  for p in FOLD_LOWER)},
     stdout=b"5 entries added from 'upper.txt'\n"
            b"5 entries added from 'lower.txt'\n",
     output=stbl(FOLD_UPPER + FOLD_LOWER))

case("the same file twice replaces its own texts",
     ["hi.txt", "hi.txt", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")},
     stdout=b"1 entries added from 'hi.txt'\n" * 2, output=WORKED_EXAMPLE)

case("unreadable inputs are skipped with a warning",
     ["missing.txt", "adir", "hi.txt", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")},
     setup=lambda d: os.mkdir(os.path.join(d, "adir")),
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"stblc: warning: skipping 'missing.txt': "
            b"No such file or directory\n"
            b"stblc: warning: skipping 'adir': Is a directory\n",
     output=WORKED_EXAMPLE)

case("no input could be read: nothing written, status 1",
     ["a.txt", "-o", "b.txt", "-o", "out.stbl"],
     status=1, before=b"old output", output=KEEP,
     stderr=b"stblc: warning: skipping 'a.txt': No such file or directory\n"
            b"stblc: warning: skipping '-o': No such file or directory\n"
            b"stblc: warning: skipping 'b.txt': No such file or directory\n"
            b"stblc: error: none of the inputs could be read; "
            b"'out.stbl' was not written\n")

case("arguments swapped on a first build: the source is kept",
     ["strings.stbl", "-o", "menu.txt"], output_path="menu.txt",
     files={"menu.txt": example("menu.txt")}, status=1,
     output=example("menu.txt"),
     stderr=b"stblc: warning: skipping 'strings.stbl': "
            b"No such file or directory\n"
            b"stblc: error: none of the inputs could be read; "
            b"'menu.txt' was not written\n")

case("a compiled table as input: no pairs found; an empty input is quiet",
     ["t.stbl", "empty.txt", "hi.txt", "-o", "out.stbl"],
     files={"t.stbl": WORKED_EXAMPLE, "empty.txt": b"",
            "hi.txt": fixture("hi.txt")},
     stdout=b"0 entries added from 't.stbl'\n"
            b"0 entries added from 'empty.txt'\n"
            b"1 entries added from 'hi.txt'\n",
     stderr=b"t.stbl:1:6: warning: a zero byte ends the source here; "
            b"what follows it is ignored\n  STBL\\x02\n          ^\n"
            b"stblc: warning: no pairs found in 't.stbl'\n",
     output=WORKED_EXAMPLE)

# Each malformed call: the usage line on standard output, as always, and
# before it on standard error what is wrong.
NO_OUTPUT = b"the call must end with -o OUTPUT"
NOT_ALONE = b"-h (--help) and -V (--version) must be given alone"
for argv, why in (
        ([], b"no inputs and no output given"),
        (["a.txt"], NO_OUTPUT), (["a.txt", "-o"], NO_OUTPUT),
        (["-o", "out.stbl"], b"no input before -o"),
        (["a.txt", "-O", "out.stbl"], NO_OUTPUT),
        (["a.txt", "out.stbl", "-o"], NO_OUTPUT),
        (["-o", "out.stbl", "a.txt"], NO_OUTPUT),
        (["--help", "--version"], NOT_ALONE), (["-h", "a.txt"], NOT_ALONE),
        (["-V", "--encoding=utf-8"], NOT_ALONE),
        (["--encoding=utf-8", "-V"], NOT_ALONE),
        (["--fatal-warnings"], b"no inputs and no output given"),
        (["a.txt", "-o", ""], b"the output path is empty")):
    case("malformed call: stblc " + " ".join(argv), argv, status=1,
         stdout=USAGE, stderr=b"stblc: " + why + b"\n",
         files={"a.txt": fixture("hi.txt")})

case("--help", ["--help"], stdout=USAGE + b"""
Compiles tagged string sources, pairs of <KEY>key</KEY> and
<STR>text</STR>, into one STBL table. Sources are merged in the order
given: a later text replaces an earlier one under the same key, and
keys match whatever the case of their ASCII letters. An input named
*.po, *.xlf or *.xliff is read as PO or XLIFF (1.2, 2.0), its texts
as UTF-8.

  --encoding=NAME  (first) how texts become UTF-16: bytes (the
                   default: one unit per byte), utf-8, windows-1252
  --fatal-warnings (first) any warning fails the run, the output
                   untouched
  -h, --help       (alone) print this help
  -V, --version    (alone) print the version

Exit status: 0 when the output was written in full, 1 otherwise.
""")
CASES.append(dict(CASES[-1], name="-h", args=["-h"]))

# Each error: the source, its message on standard output, and on standard
# error the message located at the tag it points to, with the line echoed.
SCAN_ERRORS = [
    (b"# keys\n<KEY>ok</KEY><STR>1</STR>\n  <KEY>abc\n",
     b"Unterminated key found!\n",
     b"bad.txt:3:11: error: Unterminated key found!\n"
     b"    <KEY>abc\n"
     b"            ^\n"
     b"bad.txt:3:3: note: the key opened here\n"
     b"    <KEY>abc\n"
     b"    ^\n"),
    (b"\n<KEY>a <KEY>b</KEY><STR>x</STR>",
     b"Bleeding key 'a ' found!\n",
     b"bad.txt:2:8: error: Bleeding key 'a ' found!\n"
     b"  <KEY>a <KEY>b</KEY><STR>x</STR>\n"
     b"         ^\n"
     b"bad.txt:2:1: note: the key opened here\n"
     b"  <KEY>a <KEY>b</KEY><STR>x</STR>\n"
     b"  ^\n"),
    (b"<KEY>x</KEY><STR>1</STR>\r\n\t<KEY></KEY><STR>x</STR>\r\n",
     b"Empty key found!\n",
     b"bad.txt:2:2: error: Empty key found!\n"
     b"  \t<KEY></KEY><STR>x</STR>\n"
     b"  \t^\n"),
    (b"<KEY>a</KEY>\n\n no text",
     b"Key 'a' has no entry!\n",
     b"bad.txt:1:1: error: Key 'a' has no entry!\n"
     b"  <KEY>a</KEY>\n"
     b"  ^\n"),
    (b"<KEY>caf\xc3\xa9</KEY>\n  <STR>text",
     b"Unterminated string after key 'caf\xc3\xa9'!\n",
     b"bad.txt:2:12: error: Unterminated string after key 'caf\xc3\xa9'!\n"
     b"    <STR>text\n"
     b"             ^\n"
     b"bad.txt:2:3: note: the text opened here\n"
     b"    <STR>text\n"
     b"    ^\n"),
    (b"<KEY>a</KEY><STR>x\x1b<STR>y</STR>",
     b"Bleeding string in key 'a'!\n",
     b"bad.txt:1:20: error: Bleeding string in key 'a'!\n"
     b"  <KEY>a</KEY><STR>x\\x1B<STR>y</STR>\n"
     b"                        ^\n"
     b"bad.txt:1:13: note: the text opened here\n"
     b"  <KEY>a</KEY><STR>x\\x1B<STR>y</STR>\n"
     b"              ^\n"),
    # The key in the located message is escaped, so that it stays one line;
    # the plain message keeps its bytes.
    (b"<KEY>menu\n\ttitle\x1b</KEY>",
     b"Key 'menu\n\ttitle\x1b' has no entry!\n",
     b"bad.txt:1:1: error: Key 'menu\\x0A\\x09title\\x1B' has no entry!\n"
     b"  <KEY>menu\n"
     b"  ^\n"),
]
for source, message, located in SCAN_ERRORS:
    case("scan error: " + repr(message.strip())[2:-1],
         ["hi.txt", "bad.txt", "hi.txt", "-o", "out.stbl"],
         files={"hi.txt": fixture("hi.txt"), "bad.txt": source},
         before=b"old output", output=KEEP, status=1,
         stdout=b"1 entries added from 'hi.txt'\n" + message, stderr=located)

case("warning: a key defined twice in one file",
     ["duplicate.txt", "-o", "out.stbl"],
     files={"duplicate.txt": fixture("duplicate.txt")},
     stdout=b"3 entries added from 'duplicate.txt'\n",
     stderr=b"duplicate.txt:3:1: warning: key 'Menu.Title' is defined again; "
            b"this text replaces the one at 1:1\n"
            b"  <KEY>Menu.Title</KEY> <STR>Title</STR>\n"
            b"  ^\n",
     output=stbl([(b"menu.title", b"Title"), (b"menu.quit", b"Quit")]))

case("warning: two keys with equal key hashes",
     ["a.txt", "b.txt", "-o", "out.stbl"],
     files={"a.txt": fixture("collision_a.txt"),
            "b.txt": fixture("collision_b.txt")},
     stdout=b"1 entries added from 'a.txt'\n1 entries added from 'b.txt'\n",
     stderr=b"b.txt:2:3: warning: key 'k5jbiahaumijm' has the same key hash "
            b"as the key at a.txt:1:1; this text replaces that key's text\n"
            b"    <KEY>k5jbiahaumijm</KEY><STR>second</STR>\n"
            b"    ^\n",
     output=stbl([(b"arhf1ny1xxxde", b"second")]))

# Mistakes that pass the scanner: the output stays as it is, but they are said.
case("warning: a key without its <STR> takes the next key's text",
     ["m.txt", "-o", "out.stbl"],
     files={"m.txt": b"<KEY>a.seven</KEY>\n<KEY>a.eight</KEY><STR>Eight</STR>\n"},
     stdout=b"1 entries added from 'm.txt'\n",
     stderr=b"m.txt:1:1: warning: key 'a.seven' has no <STR> before the next "
            b"<KEY>, at 2:1; it takes the text after that key, which gets "
            b"none\n  <KEY>a.seven</KEY>\n  ^\n",
     output=stbl([(b"a.seven", b"Eight")]))

case("warning: tags written almost right, once per file",
     ["m.txt", "-o", "out.stbl"],
     files={"m.txt": b"<KEY>a</KEY><STR>1</STR>\n"
                     b"  <Key>b</Key><STR>2</STR>\n"
                     b"<KEY>c</KEY><STR>3 <key> in a text is text</STR>\n"
                     b"< KEY>d</KEY ><STR>4</STR>\n"},
     stdout=b"2 entries added from 'm.txt'\n",
     stderr=b"m.txt:2:3: warning: '<Key>' is not a tag; tags are \"<KEY>\", "
            b"\"</KEY>\", \"<STR>\" and \"</STR>\", exactly "
            b"(and 3 more in this file)\n"
            b"    <Key>b</Key><STR>2</STR>\n    ^\n",
     output=stbl([(b"a", b"1"), (b"c", b"3 <key> in a text is text")]))

case("warning: keys that begin or end with white space, once per file",
     ["m.txt", "-o", "out.stbl"],
     files={"m.txt": b"<KEY> menu.title </KEY><STR>Title</STR>\n"
                     b"<KEY>menu.quit\r\n</KEY><STR>Quit</STR>\n"},
     stdout=b"2 entries added from 'm.txt'\n",
     stderr=b"m.txt:1:1: warning: key ' menu.title ' begins or ends with "
            b"white space, which is part of the key (and 1 more in this "
            b"file)\n  <KEY> menu.title </KEY><STR>Title</STR>\n  ^\n",
     output=stbl([(b" menu.title ", b"Title"), (b"menu.quit\r\n", b"Quit")]))

case("warning: an empty text leaves the key's text",
     ["base.txt", "blank.txt", "-o", "out.stbl"],
     files={"base.txt": b"<KEY>a</KEY><STR>kept</STR>\n",
            "blank.txt": b"\n<KEY>A</KEY><STR></STR><KEY>new</KEY><STR></STR>"},
     stdout=b"1 entries added from 'base.txt'\n"
            b"0 entries added from 'blank.txt'\n",
     stderr=b"blank.txt:2:1: warning: key 'A' has an empty text, which adds "
            b"nothing; the text at base.txt:1:1 stays\n"
            b"  <KEY>A</KEY><STR></STR><KEY>new</KEY><STR></STR>\n  ^\n",
     output=stbl([(b"a", b"kept")]))

# Encodings. The texts in several scripts, one outside the Basic
# Multilingual Plane, after a UTF-8 byte order mark (outside any pair).
MULTILINGUAL = [
    (b"de", "Grüße aus Köln".encode()),
    (b"el", "Καλημέρα κόσμε".encode()),
    (b"ru", "Привет, мир".encode()),
    (b"ja", "こんにちは世界".encode()),
    (b"emoji", "Smile \U0001F600!".encode()),
    (b"ascii", b"Plain"),
]
MULTILINGUAL_SOURCE = b"\xef\xbb\xbf" + b"".join(
    b"<KEY>%s</KEY><STR>%s</STR>\n" % p for p in MULTILINGUAL)
ENCODING_FILES = {"ml.txt": MULTILINGUAL_SOURCE}

case("--encoding=utf-8 decodes texts, surrogate pairs beyond U+FFFF",
     ["--encoding=utf-8", "ml.txt", "-o", "out.stbl"], files=ENCODING_FILES,
     stdout=b"6 entries added from 'ml.txt'\n",
     output=stbl(MULTILINGUAL, "utf-8"))
case("UTF-8 texts without --encoding: one unit per byte, and a warning",
     ["ml.txt", "-o", "out.stbl"], files=ENCODING_FILES,
     stdout=b"6 entries added from 'ml.txt'\n",
     stderr=b"ml.txt:1:4: warning: the text of key 'de' is UTF-8, compiled "
            b"one unit per byte (and 4 more texts in this file); give "
            b"--encoding=utf-8 to decode the texts, or --encoding=bytes to "
            b"keep one unit per byte and silence this warning\n"
            b"  \xef\xbb\xbf<KEY>de</KEY><STR>Gr\xc3\xbc\xc3\x9fe aus "
            # The byte order mark takes no column: the caret stands under
            # the <.
            b"K\xc3\xb6ln</STR>\n  ^\n",
     output=stbl(MULTILINGUAL))
# Any explicit encoding says the bytes are meant: no UTF-8 warning.
for option, model in (("--encoding=BYTES", "bytes"), ("--encoding=bytes", "bytes"),
                      ("--encoding=UTF8", "utf-8"),
                      ("--encoding=windows-1252", "windows-1252"),
                      ("--encoding=cp1252", "windows-1252")):
    case("%s: UTF-8 texts without a warning" % option,
         [option, "ml.txt", "-o", "out.stbl"], files=ENCODING_FILES,
         stdout=b"6 entries added from 'ml.txt'\n",
         output=stbl(MULTILINGUAL, model))
CP1252 = [(b"quote", bytes(range(0x80, 0x100)))]
case("--encoding=cp1252: the code page's upper half",
     ["--encoding=cp1252", "cp.txt", "-o", "out.stbl"],
     files={"cp.txt": b"<KEY>quote</KEY><STR>%s</STR>" % CP1252[0][1]},
     stdout=b"1 entries added from 'cp.txt'\n",
     output=stbl(CP1252, "windows-1252"))
case("invalid UTF-8: a located error, the output untouched",
     ["--encoding=utf8", "ml.txt", "bad.txt", "-o", "out.stbl"],
     files={"ml.txt": MULTILINGUAL_SOURCE,
            "bad.txt": b"<KEY>menu.title</KEY>\n  <STR>caf\xc3\xa9 \xc3(</STR>"},
     before=b"old output", output=KEEP, status=1,
     stdout=b"6 entries added from 'ml.txt'\n",
     stderr=b"bad.txt:2:14: error: invalid UTF-8 in the text of key "
            b"'menu.title' (bytes C3 28)\n"
            b"    <STR>caf\xc3\xa9 \\xC3(</STR>\n"
            b"              ^\n")
case("an unknown encoding names the known ones",
     ["--encoding=latin1", "ml.txt", "-o", "out.stbl"], files=ENCODING_FILES,
     status=1, before=b"old output", output=KEEP,
     stderr=b"stblc: error: unknown encoding 'latin1'; known: bytes, utf-8 "
            b"(or utf8), windows-1252 (or cp1252)\n")
case("stblc escapes an argument it names on standard error",
     ["--encoding=\x1b[8m", "ml.txt", "-o", "out.stbl"],
     files=ENCODING_FILES, status=1, before=b"old output", output=KEEP,
     stderr=b"stblc: error: unknown encoding '\\x1B[8m'; known: bytes, "
            b"utf-8 (or utf8), windows-1252 (or cp1252)\n")
case("stblc escapes a skipped input's name",
     ["\x1b[8m.txt", "hi.txt", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")},
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"stblc: warning: skipping '\\x1B[8m.txt': No such file or "
            b"directory\n",
     output=WORKED_EXAMPLE)
# An option after the inputs would be skipped as a missing input, and the
# run would go on without it: refused, unless a file of that name exists.
for args in (["de.txt", "--encoding=utf-8", "-o", "out.stbl"],
             ["de.txt", "--encoding", "utf-8", "-o", "out.stbl"],
             ["--encoding=utf-8", "de.txt", "--encoding=bytes", "-o",
              "out.stbl"],
             ["de.txt", "--fatal-warnings", "-o", "out.stbl"]):
    option = b"--fatal-warnings" if "--fatal-warnings" in args else \
        b"--encoding"
    case("an option after the inputs: " + " ".join(args), args,
         files={"de.txt": fixture("hi.txt")}, status=1,
         before=b"old output", output=KEEP,
         stderr=b"stblc: error: %s must come first\n" % option)
case("a file named like an option after the inputs is an input",
     ["hi.txt", "--encoding=x", "-o", "out.stbl"],
     files={"hi.txt": b"", "--encoding=x": fixture("hi.txt")},
     stdout=b"0 entries added from 'hi.txt'\n"
            b"1 entries added from '--encoding=x'\n",
     output=WORKED_EXAMPLE)

# --fatal-warnings: every input is scanned and its warnings shown, then the
# run fails and the output stays as it was.
FATAL = b"stblc: error: warnings are fatal (--fatal-warnings); 'out.stbl' " \
        b"was not written\n"
for options in (["--fatal-warnings"], ["--fatal-warnings", "--encoding=utf-8"],
                ["--encoding=utf-8", "--fatal-warnings"]):
    case("a table given as an input, " + " ".join(options),
         options + ["hi.stbl", "hi.txt", "-o", "out.stbl"],
         files={"hi.stbl": WORKED_EXAMPLE, "hi.txt": fixture("hi.txt")},
         status=1, before=b"a good table", output=KEEP,
         stdout=b"0 entries added from 'hi.stbl'\n"
                b"1 entries added from 'hi.txt'\n",
         stderr=b"hi.stbl:1:6: warning: a zero byte ends the source here; "
                b"what follows it is ignored\n  STBL\\x02\n          ^\n"
                b"stblc: warning: no pairs found in 'hi.stbl'\n" + FATAL)
case("--fatal-warnings: a skipped input", ["--fatal-warnings", "hi.txt",
     "gone.txt", "-o", "out.stbl"], files={"hi.txt": fixture("hi.txt")},
     status=1, before=b"a good table", output=KEEP,
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"stblc: warning: skipping 'gone.txt': No such file or "
            b"directory\n" + FATAL)
case("--fatal-warnings: a warning of the scan, past the hundred shown",
     ["--fatal-warnings", "rep.txt", "-o", "out.stbl"],
     files={"rep.txt": b"<KEY>k</KEY><STR>t</STR>" * 2}, status=1,
     before=b"a good table", output=KEEP,
     stdout=b"2 entries added from 'rep.txt'\n",
     stderr=b"rep.txt:1:25: warning: key 'k' is defined again; this text "
            b"replaces the one at 1:1\n"
            b"  <KEY>k</KEY><STR>t</STR><KEY>k</KEY><STR>t</STR>\n"
            b"                          ^\n" + FATAL)
case("--fatal-warnings without a warning", ["--fatal-warnings", "hi.txt",
     "-o", "out.stbl"], files={"hi.txt": fixture("hi.txt")},
     stdout=b"1 entries added from 'hi.txt'\n", output=WORKED_EXAMPLE)

# A UTF-16 source of either byte order gets its warning whatever the
# encoding; the zero byte that follows shows where the scan stopped.
for bom, source, caret in ((b"\\xFF\\xFE<", "<KEY>a</KEY>".encode("utf-16-le"),
                            b"           ^\n"),
                           (b"\\xFE\\xFF", "<KEY>a</KEY>".encode("utf-16-be"),
                            b"          ^\n")):
    mark = b"\xff\xfe" if bom.startswith(b"\\xFF") else b"\xfe\xff"
    zero = b"1:4" if mark == b"\xff\xfe" else b"1:3"
    for options in ([], ["--encoding=bytes"], ["--encoding=utf-8"],
                    ["--encoding=cp1252"]):
        case("a UTF-16 source %s %s" % (mark.hex(), " ".join(options)),
             options + ["w.txt", "hi.txt", "-o", "out.stbl"],
             files={"w.txt": mark + source, "hi.txt": fixture("hi.txt")},
             stdout=b"0 entries added from 'w.txt'\n"
                    b"1 entries added from 'hi.txt'\n",
             stderr=b"w.txt:1:1: warning: the source begins with a UTF-16 "
                    b"byte order mark; stblc reads sources as bytes and finds "
                    b"no tags in UTF-16: save it as UTF-8\n  " + bom +
                    b"\n  ^\nw.txt:" + zero + b": warning: a zero byte ends "
                    b"the source here; what follows it is ignored\n  " + bom +
                    b"\n" + caret + b"stblc: warning: no pairs found in "
                    b"'w.txt'\n",
             output=WORKED_EXAMPLE)

# The table written to standard output arrives whole: the count lines go to
# standard error, and a scan error's plain line is not mixed in either.
case("output to standard output", ["hi.txt", "-o", "/dev/stdout"],
     files={"hi.txt": fixture("hi.txt")}, output_path="none",
     stdout=WORKED_EXAMPLE, stderr=b"1 entries added from 'hi.txt'\n")
case("output to standard output, a scan error", ["bad.txt", "-o", "/dev/fd/1"],
     files={"bad.txt": b"<KEY>a</KEY>"}, output_path="none", status=1,
     stderr=b"bad.txt:1:1: error: Key 'a' has no entry!\n"
            b"  <KEY>a</KEY>\n  ^\n")

case("output in a missing directory", ["hi.txt", "-o", "no/such/out.stbl"],
     files={"hi.txt": fixture("hi.txt")}, status=1,
     output_path="no/such/out.stbl",
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Couldn't open 'no/such/out.stbl' for writing!\n"
            b"stblc: error: 'no/such/': cannot create a file in this directory: "
            b"No such file or directory\n")

# The directory refuses the temporary file: the reason names it.
case("output in a directory that takes no new file",
     ["hi.txt", "-o", "/proc/self/out.stbl"],
     files={"hi.txt": fixture("hi.txt")}, status=1, output_path="none",
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Couldn't open '/proc/self/out.stbl' for writing!\n"
            b"stblc: error: '/proc/self/': cannot create a file in this directory: "
            b"No such file or directory\n")

case("output is a directory", ["hi.txt", "-o", "adir"],
     files={"hi.txt": fixture("hi.txt")}, status=1,
     setup=lambda d: os.mkdir(os.path.join(d, "adir")),
     output_path="adir/never",
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Couldn't open 'adir' for writing!\n"
            b"stblc: error: 'adir': Is a directory\n")

case("output on a full device", ["hi.txt", "-o", "/dev/full"],
     files={"hi.txt": fixture("hi.txt")}, status=1, output_path="none",
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Couldn't write '/dev/full': No space left on device\n")

case("output to a device is written directly", ["hi.txt", "-o", "/dev/null"],
     files={"hi.txt": fixture("hi.txt")}, output_path="none",
     stdout=b"1 entries added from 'hi.txt'\n")

case("input that fails while being read",
     ["hi.txt", "/proc/self/mem", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")}, before=b"old output",
     output=KEEP, status=1,
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Couldn't read '/proc/self/mem': Input/output error\n")

case("input from a pipe on standard input", ["/dev/stdin", "-o", "out.stbl"],
     stdin=fixture("hi.txt"),
     stdout=b"1 entries added from '/dev/stdin'\n", output=WORKED_EXAMPLE)


FIFO_PAIRS = [(b"key.%d" % i, b"text %d" % i) for i in range(30000)]


def make_fifo(d):
    path = os.path.join(d, "fifo.txt")
    os.mkfifo(path)

    def feed():  # many times the pipe's buffer
        with open(path, "wb") as f:
            for key, text in FIFO_PAIRS:
                f.write(b"<KEY>%s</KEY><STR>%s</STR>\n" % (key, text))

    threading.Thread(target=feed, daemon=True).start()


case("input from a FIFO", ["fifo.txt", "-o", "out.stbl"], setup=make_fifo,
     stdout=b"30000 entries added from 'fifo.txt'\n", output=stbl(FIFO_PAIRS))

# The output must not be one of the inputs: the table would replace the
# source. Decided before any input is read; both stay as they were.
for args, setup, named in (
        (["hi.txt", "src.txt", "-o", "src.txt"], None, b"src.txt"),
        (["src.txt", "-o", "./link.txt"],
         lambda d: os.symlink("src.txt", os.path.join(d, "link.txt")),
         b"src.txt"),
        (["new.txt", "hi.txt", "-o", "sub/../new.txt"],
         lambda d: os.mkdir(os.path.join(d, "sub")), b"new.txt")):
    case("the output is an input: " + " ".join(args), args,
         files={"src.txt": fixture("hi.txt"), "hi.txt": fixture("hi.txt")},
         setup=setup, status=1, output_path="src.txt",
         before=fixture("hi.txt"), output=KEEP,
         stderr=b"stblc: error: the output '%s' is the input '%s' (the same "
                b"file); nothing was read or written\n"
                % (args[-1].encode(), named),
         check=lambda d: (None if not os.path.exists(
             os.path.join(d, "new.txt")) else "new.txt was created"))
case("the output may be an input that is a device", ["/dev/null", "-o",
     "/dev/null"], output_path="none",
     stdout=b"0 entries added from '/dev/null'\n")


def make_link(d):
    os.symlink("real.stbl", os.path.join(d, "out.stbl"))
    with open(os.path.join(d, "real.stbl"), "wb") as f:
        f.write(b"old")
    os.chmod(os.path.join(d, "real.stbl"), 0o640)


def link_kept(d):
    if not os.path.islink(os.path.join(d, "out.stbl")):
        return "out.stbl is no longer a symbolic link"
    mode = stat.S_IMODE(os.stat(os.path.join(d, "real.stbl")).st_mode)
    if mode != 0o640:
        return "real.stbl has mode %o, not 640" % mode
    return None


case("a symbolic link output: its file is replaced, its mode kept",
     ["hi.txt", "-o", "out.stbl"], files={"hi.txt": fixture("hi.txt")},
     setup=make_link, check=link_kept,
     stdout=b"1 entries added from 'hi.txt'\n", output=WORKED_EXAMPLE)


# A link another user planted in a shared sticky directory (as /tmp is) is
# not followed, as the kernel would not: the file it names stays as it was.
def plant_link(d):
    shared = os.path.join(d, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    with open(os.path.join(d, "victim"), "wb") as f:
        f.write(b"precious")
    os.symlink("../victim", os.path.join(shared, "out.stbl"))
    os.lchown(os.path.join(shared, "out.stbl"), 65534, 65534)


def victim_kept(d):
    with open(os.path.join(d, "victim"), "rb") as f:
        if f.read() != b"precious":
            return "the link's target was changed"
    if not os.path.islink(os.path.join(d, "shared", "out.stbl")):
        return "the link was replaced"
    return None


if os.geteuid() == 0:  # only root can give a link to another user
    case("a symbolic link planted by another user in a sticky directory",
         ["hi.txt", "-o", "shared/out.stbl"], files={"hi.txt": fixture("hi.txt")},
         setup=plant_link, check=victim_kept, output_path="none", status=1,
         stdout=b"1 entries added from 'hi.txt'\n",
         stderr=b"Couldn't open 'shared/out.stbl' for writing!\n"
                b"stblc: error: 'shared/out.stbl': the symbolic link "
                b"'shared/out.stbl' in a shared sticky directory belongs to "
                b"%s (uid 65534), neither you nor the directory's owner: "
                b"not followed\n" % pwd.getpwuid(65534).pw_name.encode())
else:
    print("SKIP    the planted symbolic link: needs root to plant it")


def make_sparse(d):
    with open(os.path.join(d, "huge.txt"), "wb") as f:
        f.truncate(1 << 30)


case("running out of memory", ["hi.txt", "huge.txt", "-o", "out.stbl"],
     files={"hi.txt": fixture("hi.txt")}, setup=make_sparse,
     before=b"old output", output=KEEP, status=1, limit_memory=256 << 20,
     stdout=b"1 entries added from 'hi.txt'\n",
     stderr=b"Out of memory! 'out.stbl' was not written.\n")


REPEATS = b"".join(b"<KEY>k</KEY><STR>t</STR>\n" for _ in range(103))
case("warnings past a hundred per input are counted, not shown",
     ["rep.txt", "-o", "out.stbl"], files={"rep.txt": REPEATS},
     stdout=b"103 entries added from 'rep.txt'\n",
     stderr=b"".join(b"rep.txt:%d:1: warning: key 'k' is defined again; "
                     b"this text replaces the one at %d:1\n"
                     b"  <KEY>k</KEY><STR>t</STR>\n  ^\n" % (n, n - 1)
                     for n in range(2, 102)) +
            b"stblc: warning: 'rep.txt': 2 more warnings like the above are "
            b"not shown\n",
     output=stbl([(b"k", b"t")]))


# Messages on standard error quote at most 80 bytes of a key and escape
# paths; the count line and the plain scan error keep the bytes as they are.
LONG_KEY = b"menu." + b"a" * (1 << 20)
case("stblc quotes a long key in part on standard error only",
     ["e\x1b[1m.txt", "-o", "out.stbl"],
     files={"e\x1b[1m.txt": b"<KEY>" + LONG_KEY + b"</KEY>"},
     status=1, stdout=b"Key '" + LONG_KEY + b"' has no entry!\n",
     stderr=b"e\\x1B[1m.txt:1:1: error: Key 'menu." + b"a" * 75 +
            b"...' (1048581 bytes) has no entry!\n"
            b"  <KEY>menu." + b"a" * 70 + b"...\n  ^\n")
case("stblc escapes paths in warnings, not in the count line",
     ["d\x1b.txt", "-o", "out.stbl"],
     files={"d\x1b.txt": b"<KEY>" + LONG_KEY + b"</KEY><STR>a</STR>\n"
                         b"<KEY>" + LONG_KEY + b"</KEY><STR>b</STR>\n"},
     stdout=b"2 entries added from 'd\x1b.txt'\n",
     stderr=b"d\\x1B.txt:2:1: warning: key 'menu." + b"a" * 75 +
            b"...' (1048581 bytes) is defined again; this text replaces "
            b"the one at 1:1\n  <KEY>menu." + b"a" * 70 + b"...\n  ^\n",
     output=stbl([(LONG_KEY, b"b")]))
# Wide characters take two columns, combining marks and ZWJ none.
WIDE_LINE = "日本語\u0301\u200d<KEY>k</KEY><STR>b</STR>\n".encode()
case("stblc puts the caret after wide characters under its column",
     ["w.txt", "-o", "out.stbl"],
     files={"w.txt": b"<KEY>k</KEY><STR>a</STR>\n" + WIDE_LINE},
     stdout=b"2 entries added from 'w.txt'\n",
     stderr=b"w.txt:2:15: warning: key 'k' is defined again; this text "
            b"replaces the one at 1:1\n  " + WIDE_LINE + b"  " + b" " * 6 +
            b"^\n",
     output=stbl([(b"k", b"b")]))

# Translators' files as inputs: PO and XLIFF, alone and mixed with tagged
# sources, their texts UTF-8.
def translators(name):
    return example(os.path.join("translators", name))


FR_PAIRS = [
    (b"menu.title", "Menu principal".encode()),
    (b"menu.new_game", b"Nouvelle partie"),
    (b"menu.quit.confirm",
     "Quitter la partie ?\nLa progression non enregistrée sera perdue."
     .encode()),
    (b"saves.count", "{count, plural, one {%d partie enregistrée} other "
                     "{%d parties enregistrées}}".encode()),
]
DE_XLF_PAIRS = [
    (b"menu.title", "Hauptmenü".encode()),
    (b"menu.quit", b"Spiel beenden"),
    (b"saves.loaded", b"%s geladen"),
]
SKIPPED = (b"stblc: warning: '%s': 1 entry not compiled: fuzzy, or not "
           b"ready for use (they fall back at run time)\n")
TRANSLATORS_FILES = {"fr.po": translators("fr.po"),
                     "de.xlf": translators("de.xlf"),
                     "menu.txt": example("menu.txt")}
case("a PO file: fuzzy and untranslated entries left out, plurals joined",
     ["fr.po", "-o", "out.stbl"], files=TRANSLATORS_FILES,
     stdout=b"4 entries added from 'fr.po'\n", stderr=SKIPPED % b"fr.po",
     output=stbl(FR_PAIRS, "utf-8"))
case("an XLIFF 2.0 file: a unit not ready left out, an inline code kept",
     ["DE.XLF", "-o", "out.stbl"],
     files={"DE.XLF": translators("de.xlf")},
     stdout=b"3 entries added from 'DE.XLF'\n", stderr=SKIPPED % b"DE.XLF",
     output=stbl(DE_XLF_PAIRS, "utf-8"))
case("tagged, PO and XLIFF merged in the order given",
     ["--encoding=utf-8", "menu.txt", "fr.po", "de.xlf", "-o", "out.stbl"],
     files=TRANSLATORS_FILES,
     stdout=b"6 entries added from 'menu.txt'\n"
            b"4 entries added from 'fr.po'\n"
            b"3 entries added from 'de.xlf'\n",
     stderr=SKIPPED % b"fr.po" + SKIPPED % b"de.xlf",
     output=stbl(MENU_PAIRS + FR_PAIRS + DE_XLF_PAIRS, "utf-8"))
case("a PO file's UTF-8 text in a run of one unit per byte is refused",
     ["menu.txt", "fr.po", "-o", "out.stbl"], files=TRANSLATORS_FILES,
     status=1, before=b"old", output=b"old",
     stdout=b"6 entries added from 'menu.txt'\n",
     stderr=b"fr.po:30:1: error: the text of key 'menu.quit.confirm' is not "
            b"ASCII, and this run compiles texts one unit per byte; give "
            b"--encoding=utf-8\n"
            b"  #. Shown when the player quits; the line break is kept.\n"
            b"  ^\n")
case("a key again in a PO file, whatever the case of its letters, is "
     "warned of as in a tagged source",
     ["k.po", "-o", "out.stbl"], stdout=b"2 entries added from 'k.po'\n",
     files={"k.po": b'msgctxt "Title"\nmsgid "a"\nmsgstr "A"\n\n'
                    b'msgctxt "title"\nmsgid "b"\nmsgstr "B"\n'},
     stderr=b"k.po:5:1: warning: key 'title' is defined again; this text "
            b"replaces the one at 1:1\n  msgctxt \"title\"\n  ^\n",
     output=stbl([(b"Title", b"B")], "utf-8"))
case("a malformed PO file is located, the output untouched",
     ["bad.po", "-o", "out.stbl"], status=1, before=b"old", output=b"old",
     files={"bad.po": b'msgid "a"\nmsgstr "b\\q"\n'},
     stderr=b"bad.po:2:10: error: bad escape '\\q'\n  msgstr \"b\\q\"\n"
            b"           ^\n")
case("XML that is not well-formed is located, the output untouched",
     ["bad.xlf", "-o", "out.stbl"], status=1, before=b"old", output=b"old",
     files={"bad.xlf": b'<xliff version="2.0" srcLang="en">\n<file id="f">'
                       b'<unit id="a"></file></xliff>\n'},
     stderr=b"bad.xlf:2:29: error: mismatched tag\n"
            b"  <file id=\"f\"><unit id=\"a\"></file></xliff>\n"
            b"                              ^\n")
case("an XLIFF file that declares entities is refused",
     ["laughs.xlf", "-o", "out.stbl"], status=1, before=b"old", output=b"old",
     files={"laughs.xlf": b'<?xml version="1.0"?>\n<!DOCTYPE xliff [\n'
                          b'<!ENTITY a "aaaaaaaaaa">\n'
                          b'<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">\n'
                          b']>\n<xliff version="1.2"><file source-language='
                          b'"en" original="x" datatype="plaintext"><body>'
                          b'<trans-unit id="k"><source>&b;</source>'
                          b'</trans-unit></body></file></xliff>\n'},
     stderr=b"laughs.xlf:3:12: error: entity declarations are refused "
            b"('a')\n  <!ENTITY a \"aaaaaaaaaa\">\n             ^\n")

# A large PO file is read on a second thread while the first adds its
# entries: every PO case again, read so whatever its size.
for c in [c for c in CASES if any(a.lower().endswith(".po")
                                  for a in c["args"])]:
    CASES.append(dict(c, name=c["name"] + " (read on a second thread)",
                      env={"STBLC_PO_THREADS": "2"}))

# stbldump on the table of the worked example and the bundled examples.
DUMP_FILES = {"hi.stbl": WORKED_EXAMPLE, "menu.txt": example("menu.txt"),
              "dialog.txt": example("dialog.txt"),
              "ex.stbl": stbl(MENU_PAIRS + DIALOG_PAIRS)}
case("stbldump lists the entries", ["hi.stbl"], program="stbldump",
     files=DUMP_FILES,
     stdout=b"STBL version 2, 1 entry, 33 bytes\n"
            b"D8DCCA186BAFADCB 2 \"Hi\"\n")
case("stbldump labels hashes with keys from sources",
     ["ex.stbl", "--keys", "menu.txt"], program="stbldump", files=DUMP_FILES,
     stdout=b"STBL version 2, 8 entries, 373 bytes\n"
            b"D82ACC819169AB84 9 \"menu.title\" \"Main Menu\"\n"
            b"4191EE52B3213689 8 \"menu.new_game\" \"New Game\"\n"
            b"2B9BF29DD75A0411 8 \"menu.continue\" \"Continue\"\n"
            b"58E68C227AE4D3DC 7 \"menu.options\" \"Options\"\n"
            b"B6188AFCFBDD4D3D 45 \"menu.quit.confirm\" "
            b"\"Quit the game?\\nUnsaved progress will be lost.\"\n"
            b"F7BECD6449F4A10B 10 \"menu.quit\" \"Leave Game\"\n"
            b"F52D2EDBB507BF70 24 ? \"Welcome back, traveller.\"\n"
            b"632781E490EDD419 19 ? \"Safe roads, friend.\"\n")
case("stbldump as JSON", ["--json", "hi.stbl"], program="stbldump",
     files=DUMP_FILES,
     stdout=b'{\n  "version": 2,\n  "entry_count": 1,\n  "file_size": 33,\n'
            b'  "entries": [\n    {"key_hash": "D8DCCA186BAFADCB", '
            b'"length": 2, "text": "Hi"}\n  ]\n}\n')


# Endless inputs: read only as far as a table's header and records say.
def make_endless_table(d):
    path = os.path.join(d, "endless.stbl")
    os.mkfifo(path)

    def feed():  # one record of "A", then zero bytes until the reader goes
        try:
            with open(path, "wb", buffering=0) as f:
                f.write(WORKED_EXAMPLE[:17] + b"\1" * 8 + b"\1\0\0\0A\0")
                while True:
                    f.write(bytes(1 << 16))
        except BrokenPipeError:
            pass

    threading.Thread(target=feed, daemon=True).start()


case("stbldump /dev/zero stops at the magic", ["/dev/zero"],
     program="stbldump", status=1, limit_memory=256 << 20,
     stderr=b"stbldump: /dev/zero: error: offset 0: not an STBL file: the magic is "
            b"not \"STBL\"\n")
case("stblcheck /dev/zero /dev/zero stops at the magic",
     ["/dev/zero", "/dev/zero"], program="stblcheck", status=2,
     limit_memory=256 << 20,
     stderr=b"stblcheck: /dev/zero: error: offset 0: not an STBL file: the magic is "
            b"not \"STBL\"\n")
case("stbldump stops a bounded way past a stream's last record",
     ["endless.stbl"], program="stbldump", status=1,
     setup=make_endless_table, limit_memory=256 << 20,
     stderr=b"stbldump: endless.stbl: error: offset 31: 65537 bytes or more follow "
            b"the last record\n")
case("stbldump looks a key up", ["ex.stbl", "MENU.QUIT"],
     program="stbldump", files=DUMP_FILES, stdout=b"Leave Game\n")
case("stbldump looks a key hash up", ["hi.stbl", "d8dcca186bafadcb"],
     program="stbldump", files=DUMP_FILES, stdout=b"Hi\n")
case("stbldump looks several keys up: a line each, missing ones empty",
     ["ex.stbl", "menu.quit.confirm", "nope", "F7BECD6449F4A10B"],
     program="stbldump", files=DUMP_FILES, status=1,
     stdout=b"\"Quit the game?\\nUnsaved progress will be lost.\"\n"
            b"\n"
            b"\"Leave Game\"\n",
     stderr=b"stbldump: no key 'nope' in 'ex.stbl'\n")
ML_STBL = stbl(MULTILINGUAL, "utf-8")
case("stbldump shows a UTF-8 table's texts as their source had them",
     ["ml.stbl", "de", "el", "ru", "ja", "emoji"], program="stbldump",
     files={"ml.stbl": ML_STBL},
     stdout=b"".join(b'"%s"\n' % text for _, text in MULTILINGUAL[:5]))
case("stbldump --check on a sound file", ["--check", "ex.stbl"],
     program="stbldump", files=DUMP_FILES)
case("stbldump --check on a cut file", ["--check", "cut.stbl"],
     program="stbldump", files={"cut.stbl": WORKED_EXAMPLE[:31]}, status=1,
     stderr=b"stbldump: cut.stbl: error: offset 25: record 0: length 2 "
            b"(4 bytes) runs past the end of the file\n")
# A key hash as the listing prints it, and a reserved byte only warned of.
case("stbldump on a table with a key hash twice",
     ["dup.stbl"], program="stbldump", status=1,
     files={"dup.stbl": WORKED_EXAMPLE[:7] + b"\2\0\0\0\0\0\0\0\0\1" +
            WORKED_EXAMPLE[17:] * 2},
     stderr=b"stbldump: dup.stbl: warning: offset 11: reserved bytes are not "
            b"zero\n"
            b"stbldump: dup.stbl: error: offset 33: record 1: key hash "
            b"D8DCCA186BAFADCB appears again (first in record 0)\n")
# Message texts formatted for a locale with arguments given by hand.
MESSAGES = [
    (b"files", "{count, plural, one {{name} has # file} few {{name} has # "
               "файла} many {{name} has # файлов} other {{name}: # files}}"
               .encode()),
    (b"who", b"{who, select, 1 {first} other {someone}}"),
    (b"bad", "é {count, plural, one {x}}".encode()),
]
MESSAGE_FILES = {"m.stbl": stbl(MESSAGES, "utf-8")}
for args, out in (
        (["--locale=ru", "--arg", "count=5", "--arg", "name=Anna"],
         "Anna has 5 файлов"),
        (["--locale=RU_ru.UTF-8", "--arg=count=22", "--arg=name=Anna"],
         "Anna has 22 файла"),
        (["--locale=ru", "--arg", "count=21", "--arg", "name=Anna"],
         "Anna has 21 file"),
        (["--locale=ru", "--arg", "count=1.5", "--arg", "name=Anna"],
         "Anna: 1.5 files"),
        (["--locale=en", "--arg", "count=1", "--arg", "name=Anna"],
         "Anna has 1 file"),
        (["--locale=en", "--arg", "count=1.0", "--arg", "name=Anna"],
         "Anna: 1.0 files"),
        (["--locale=en", "--arg", "count=-1", "--arg", "name=-1x"],
         "-1x has -1 file")):
    case("stbldump formats a message: " + " ".join(args),
         ["m.stbl", "files"] + args, program="stbldump", files=MESSAGE_FILES,
         stdout=out.encode() + b"\n")
case("stbldump takes an argument a message selects on as a string",
     ["--arg", "who=1", "m.stbl", "who"], program="stbldump",
     files=MESSAGE_FILES, stdout=b"first\n")
case("stbldump names what keeps a message from being formatted",
     ["--json", "--locale=xx-YY", "--arg", "count=2", "m.stbl", "files",
      "bad", "who", "nope"],
     program="stbldump", files=MESSAGE_FILES, status=1,
     stdout=b'{\n  "files": null,\n  "bad": null,\n  "who": null,\n'
            b'  "nope": null\n}\n',
     stderr=b"stbldump: warning: no plural rules for locale 'xx-YY': only "
            b"'other' applies\n"
            b"stbldump: key 'files': cannot format at byte %d (argument "
            b"'name'): no argument of this name\n"
            % MESSAGES[0][1].index(b"{name}: ") +
            b"stbldump: key 'bad': cannot format at byte 3: no 'other' "
            b"variant\n"
            b"stbldump: key 'who': cannot format at byte 0 (argument 'who'): "
            b"no argument of this name\n"
            b"stbldump: no key 'nope' in 'm.stbl'\n")

DUMP_USAGE = (b"usage: stbldump [--json | --check] FILE [KEY...] "
              b"[--keys SOURCE...]\n"
              b"       stbldump [--json] [--locale=NAME] [--arg NAME=VALUE]... "
              b"FILE KEY...\n")
for argv, why in ((["--jsn", "x.stbl"], b"unknown option '--jsn'"),
                  (["--json"], b"no FILE given"),
                  (["--json", "--check", "x.stbl"],
                   b"--json and --check cannot be given together"),
                  (["x.stbl", "--keys"], b"--keys needs at least one SOURCE"),
                  (["x.stbl", "-h"], b"'-h' must be given alone"),
                  (["-V", "x.stbl"], b"'-V' must be given alone"),
                  (["-x", "x.stbl"], b"unknown option '-x'"),
                  (["--\x1b[2J", "x.stbl"], b"unknown option '--\\x1B[2J'"),
                  (["--check", "x.stbl", "k"],
                   b"--check and KEYs cannot be given together"),
                  (["--check", "x.stbl", "--keys", "s.txt"],
                   b"--check and --keys cannot be given together"),
                  (["x.stbl", "k", "--keys", "s.txt"],
                   b"KEYs and --keys cannot be given together"),
                  (["--locale=ru", "x.stbl"], b"--locale and --arg need a KEY"),
                  (["--check", "--arg", "n=1", "x.stbl"],
                   b"--check and --locale or --arg cannot be given together"),
                  (["--locale=", "x.stbl", "k"],
                   b"--locale= needs a locale name"),
                  (["x.stbl", "k", "--arg"], b"--arg needs a value after it"),
                  (["--arg", "=1", "x.stbl", "k"],
                   b"--arg needs NAME=VALUE, not '=1'"),
                  (["--arg=n=1", "--arg", "n=2", "x.stbl", "k"],
                   b"--arg 'n' is given twice")):
    case("stbldump with a malformed call: " + " ".join(argv), argv,
         program="stbldump", status=1,
         stderr=b"stbldump: " + why + b"\n" + DUMP_USAGE)
DUMP_HELP = DUMP_USAGE + b"""
Shows the entries of an STBL string table: each key hash, length and
text, in file order. With KEYs, prints the text of each key instead
(a KEY of 16 hexadecimal digits is taken as a key hash); with several,
one line each, the text quoted, an empty line for a missing key.

  --json    the same as a JSON document
  --check   only validate the file; print nothing when it is sound
  --keys    label each hash with its key, found by scanning the tagged
            SOURCE files (hashes no source explains show as ?)
  --locale=NAME  format each KEY's text as a message with the plural
            rules of locale NAME (such as ru, pt-BR, de_AT.UTF-8)
  --arg NAME=VALUE  an argument of the message: a number where VALUE
            is one (5, -3, 1.50), a string otherwise
  -h, --help     print this help
  -V, --version  print the version

Exit status: 0 on success; 1 for a bad file, a missing key, a bad call
or output that could not be written.
"""
for flag in ("-h", "--help"):
    case("stbldump " + flag, [flag], program="stbldump", stdout=DUMP_HELP)
case("stbldump on a missing file", ["none.stbl"], program="stbldump",
     status=1,
     stderr=b"stbldump: none.stbl: error: cannot open: "
            b"No such file or directory\n")
# A file name cannot drive the terminal, nor a key fill it.
case("stbldump escapes the paths it names",
     ["\x1b]0;owned\x07.stbl", "k"], program="stbldump", status=1,
     stderr=b"stbldump: \\x1B]0;owned\\x07.stbl: error: cannot open: "
            b"No such file or directory\n")
case("stbldump quotes the first 80 bytes of a long key, escaped",
     ["h\x1b.stbl", "menu." + "a" * 100, "x" * 79 + "\u00e9\u00e9"],
     program="stbldump", files={"h\x1b.stbl": WORKED_EXAMPLE}, status=1,
     stdout=b"\n\n",
     stderr=b"stbldump: no key 'menu." + b"a" * 75 + b"...' (105 bytes) in "
            b"'h\\x1B.stbl'\n"
            # the cut falls before a whole character
            b"stbldump: no key '" + b"x" * 79 + b"...' (83 bytes) in "
            b"'h\\x1B.stbl'\n")
case("stbldump puts the caret after wide characters under its column",
     ["hi.stbl", "--keys", "w.txt"], program="stbldump", status=1,
     files={"hi.stbl": WORKED_EXAMPLE,
            "w.txt": "日本<KEY>a</KEY>\n".encode()},
     stderr="w.txt:1:7: error: Key 'a' has no entry!\n"
            "  日本<KEY>a</KEY>\n      ^\n".encode())
ZERO_TEXT = stbl([(b"z", b"a\0b"), (b"y", b"c")])
case("stbldump takes a key that begins with - after --",
     ["--", "ex.stbl", "-x", "menu.quit"], program="stbldump",
     files=DUMP_FILES, status=1, stdout=b"\n\"Leave Game\"\n",
     stderr=b"stbldump: no key '-x' in 'ex.stbl'\n")
case("stbldump prints a text with U+0000 whole", ["z.stbl", "z"],
     program="stbldump", files={"z.stbl": ZERO_TEXT}, stdout=b"a\0b\n")
case("stbldump quotes U+0000 in a line of several texts",
     ["z.stbl", "z", "y"], program="stbldump", files={"z.stbl": ZERO_TEXT},
     stdout=b'"a\\u0000b"\n"c"\n')
# Output that cannot be written is a failure, whether it fails at the last
# flush (a short output) or while being written (a long one).
DUMP_FULL = b"stbldump: error writing standard output: No space left on device\n"
LONG_TABLE = stbl([(b"key.%d" % i, b"text %d" % i) for i in range(2000)])
for name, argv in (("a listing", ["ex.stbl"]),
                   ("a long listing", ["long.stbl"]),
                   ("a lookup", ["ex.stbl", "menu.quit"]),
                   ("lookups", ["ex.stbl", "menu.quit", "menu.title"]),
                   ("JSON", ["--json", "ex.stbl"]),
                   ("a long JSON listing", ["--json", "long.stbl"]),
                   ("a JSON lookup", ["--json", "ex.stbl", "menu.quit"]),
                   ("the help", ["--help"]),
                   ("the version", ["-V"])):
    case("stbldump on a full disk: " + name, argv, program="stbldump",
         files=dict(DUMP_FILES, **{"long.stbl": LONG_TABLE}),
         stdout_to="/dev/full", status=1, stderr=DUMP_FULL)


# stblcheck on the bundled base and German translation, which carry one
# of each problem. The tables are the model's.
CHECK_EN = [(b"menu.title", b"Main Menu"),
            (b"inventory.count", b"You carry %d items"),
            (b"dialog.greeting", b"Welcome back, {name}!"),
            (b"hint.warning", b"<b>Warning:</b> the bridge is out"),
            (b"label.score", b"Score: "),
            (b"menu.quit", b"Quit"),
            (b"menu.ok", b"OK")]
CHECK_DE = [(b"menu.title", "Hauptmenü".encode()),
            (b"inventory.count", "Du trägst %s Gegenstände".encode()),
            (b"dialog.greeting", "Willkommen zurück, {nmae}!".encode()),
            (b"hint.warning",
             "<b>Warnung: die Brücke ist zerstört".encode()),
            (b"label.score", b"Punkte:"),
            (b"menu.ok", b"OK"),
            (b"menu.load", b"Laden")]
CHECK_FILES = {"en.stbl": stbl(CHECK_EN), "de.stbl": stbl(CHECK_DE, "utf-8"),
               "en.txt": example("check/en.txt"),
               "de.txt": example("check/de.txt")}
assert all(b"<KEY>%s</KEY><STR>%s</STR>\n" % pair in CHECK_FILES["en.txt"]
           for pair in CHECK_EN)
assert all(b"<KEY>%s</KEY><STR>%s</STR>\n" % pair in CHECK_FILES["de.txt"]
           for pair in CHECK_DE)


def h(key):
    return b"%016X" % hash_key(key)


CHECK_SUMMARY = (b"de.stbl: 6 of 7 texts translated (85.7%); 1 missing, "
                 b"1 extra; 2 errors, 5 warnings\n")
case("stblcheck without sources names hashes", ["en.stbl", "de.stbl"],
     program="stblcheck", files=CHECK_FILES, status=1,
     stdout=b"de.stbl: error: key hash " + h(b"inventory.count") +
            b": placeholder '%s' is of another type than the base's '%d' "
            b"[placeholders]\n"
            b"de.stbl: error: key hash " + h(b"dialog.greeting") +
            b": placeholder '{nmae}' is not in the base text [placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"dialog.greeting") +
            b": the base's placeholder '{name}' is missing [placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"hint.warning") +
            b": markup differs from the base: '</b>' is missing [markup]\n"
            b"de.stbl: warning: key hash " + h(b"label.score") +
            b": the base ends with white space, the translation does not "
            b"[whitespace]\n"
            b"de.stbl: warning: key hash " + h(b"menu.quit") +
            b" is missing from 'de.stbl' [missing]\n"
            b"de.stbl: warning: key hash " + h(b"menu.load") +
            b" is not in the base 'en.stbl' [extra]\n" + CHECK_SUMMARY)
CHECK_LOCATED = (
    "de.txt:2:43: error: key 'inventory.count': placeholder '%s' is of "
    "another type than the base's '%d' [placeholders]\n"
    "  <KEY>inventory.count</KEY><STR>Du trägst %s Gegenstände</STR>\n"
    "                                           ^\n"
    "de.txt:3:52: error: key 'dialog.greeting': placeholder '{nmae}' is not "
    "in the base text [placeholders]\n"
    "  <KEY>dialog.greeting</KEY><STR>Willkommen zurück, {nmae}!</STR>\n"
    "                                                    ^\n"
    "de.txt:3:32: warning: key 'dialog.greeting': the base's placeholder "
    "'{name}' is missing [placeholders]\n"
    "  <KEY>dialog.greeting</KEY><STR>Willkommen zurück, {nmae}!</STR>\n"
    "                                 ^\n"
    "de.txt:4:29: warning: key 'hint.warning': markup differs from the "
    "base: '</b>' is missing [markup]\n"
    "  <KEY>hint.warning</KEY><STR><b>Warnung: die Brücke ist zerstört"
    "</STR>\n"
    "                              ^\n"
    "de.txt:5:35: warning: key 'label.score': the base ends with white "
    "space, the translation does not [whitespace]\n"
    "  <KEY>label.score</KEY><STR>Punkte:</STR>\n"
    "                                    ^\n"
    "en.txt:6:6: warning: key 'menu.quit' is missing from 'de.stbl' "
    "[missing]\n"
    "  <KEY>menu.quit</KEY><STR>Quit</STR>\n"
    "       ^\n"
    "de.txt:7:6: warning: key 'menu.load' is not in the base 'en.stbl' "
    "[extra]\n"
    "  <KEY>menu.load</KEY><STR>Laden</STR>\n"
    "       ^\n").encode()
case("stblcheck locates findings at their pairs",
     ["en.stbl", "de.stbl", "--keys", "en.txt", "de.txt"],
     program="stblcheck", files=CHECK_FILES, status=1,
     stdout=CHECK_LOCATED + CHECK_SUMMARY)
case("stblcheck: severities in the order given; no error, status 0",
     ["--warning=all", "--ignore=whitespace,missing,extra,unchanged",
      "--error=markup",
      "--ignore=markup", "en.stbl", "de.stbl"],
     program="stblcheck", files=CHECK_FILES,
     stdout=b"de.stbl: warning: key hash " + h(b"inventory.count") +
            b": placeholder '%s' is of another type than the base's '%d' "
            b"[placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"dialog.greeting") +
            b": placeholder '{nmae}' is not in the base text [placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"dialog.greeting") +
            b": the base's placeholder '{name}' is missing [placeholders]\n"
            b"de.stbl: 6 of 7 texts translated (85.7%); 1 missing, 1 extra; "
            b"0 errors, 3 warnings\n")
case("stblcheck counts unchanged texts when asked",
     ["--ignore=all", "--warning=unchanged", "en.stbl", "de.stbl", "en.stbl"],
     program="stblcheck", files=CHECK_FILES,
     stdout=b"de.stbl: warning: key hash " + h(b"menu.ok") +
            b": the text is the base text itself [unchanged]\n"
            b"en.stbl: warning: key hash " + h(b"menu.title") +
            b": the text is the base text itself [unchanged]\n"
            + b"".join(b"en.stbl: warning: key hash " + h(k) +
                       b": the text is the base text itself [unchanged]\n"
                       for k, _ in CHECK_EN[1:]) +
            b"de.stbl: 6 of 7 texts translated (85.7%); 1 missing, 1 extra; "
            b"0 errors, 1 warning\n"
            b"en.stbl: 7 of 7 texts translated (100.0%); 0 missing, 0 extra; "
            b"0 errors, 7 warnings\n")
CHECK_JSON_FINDING = (
    '       {"check": "missing", "severity": "warning", "key": "menu.quit", '
    '"key_hash": "%s", "message": "key \'menu.quit\' is missing from '
    '\'de.stbl\'", "base_text": "Quit", "translation_text": null, '
    '"location": {"file": "en.txt", "line": 6, "column": 6}}'
    % h(b"menu.quit").decode())
case("stblcheck as JSON",
     ["--json", "--ignore=all", "--warning=missing", "en.stbl", "de.stbl",
      "--keys", "en.txt", "de.txt"],
     program="stblcheck", files=CHECK_FILES,
     stdout=('{\n  "base": "en.stbl",\n  "base_texts": 7,\n'
             '  "translations": [\n'
             '    {"file": "de.stbl", "translated": 6, "missing": 1, '
             '"extra": 1, "unchanged": 1, "errors": 0, "warnings": 1,\n'
             '     "findings": [\n' + CHECK_JSON_FINDING +
             '\n     ]}\n  ]\n}\n').encode())
case("stblcheck on a translation that has every key, unchanged",
     ["en.stbl", "same.stbl"], program="stblcheck",
     files={"en.stbl": stbl(CHECK_EN), "same.stbl": stbl(CHECK_EN)},
     stdout=b"same.stbl: 7 of 7 texts translated (100.0%); 0 missing, "
            b"0 extra; 0 errors, 0 warnings\n")
for name, data, why in (
        ("cut", stbl(CHECK_DE, "utf-8")[:40],
         b"error: offset 7: entry count 7 needs at least 101 bytes, the file has "
         b"40"),
        ("not STBL", b"<KEY>a</KEY><STR>b</STR>\n",
         b"error: offset 0: not an STBL file: the magic is not \"STBL\"")):
    case("stblcheck on a %s table: status 2" % name, ["en.stbl", "x.stbl"],
         program="stblcheck", files={"en.stbl": stbl(CHECK_EN),
                                     "x.stbl": data},
         status=2, stderr=b"stblcheck: x.stbl: " + why + b"\n")
case("stblcheck shows twenty placeholder findings of a text, then a count",
     ["en.stbl", "de.stbl"], program="stblcheck",
     files={"en.stbl": stbl([(b"k", b"%d <i>")]),
            "de.stbl": stbl([(b"k", b"%d" * 25 + b"".join(
                b"<t%d/>" % i for i in range(12)))])},
     status=1,
     stdout=(b"de.stbl: error: key hash " + h(b"k") +
             b": placeholder '%d' is not in the base text [placeholders]\n")
            * 20 +
            b"de.stbl: error: key hash " + h(b"k") +
            b": 4 more placeholders differ from the base's [placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"k") +
            b": markup differs from the base: '<i>' is missing, '<t0/>' is "
            b"added, '<t1/>' is added, '<t10/>' is added, '<t11/>' is added, "
            b"'<t2/>' is added, '<t3/>' is added, '<t4/>' is added, '<t5/>' is "
            b"added, '<t6/>' is added and 3 more tags [markup]\n"
            b"de.stbl: 1 of 1 texts translated (100.0%); 0 missing, 0 extra; "
            b"21 errors, 1 warning\n")
# The placeholder rules, a pair each: texts that are no fault give no
# finding (a date format reordered, "%-encoding" as text, braces of escapes
# and shell variables, a plain base numbered), faults one finding each.
PLACEHOLDER_RULES = [
    (b"added", b"cannot pread pack file", b"Kann Paketdatei %s nicht lesen",
     b"error", b"placeholder '%s' is not in the base text"),
    (b"date", b"%a %b %e %H:%M:%S %Y", b"%a %d. %b %Y %T %Z", None, None),
    (b"flags", b"flags: %#lx", b"Flags: %lx",
     b"error", b"placeholder '%lx' has other flags than the base's '%#lx'"),
    (b"percent", b"Invalid %-encoding in URI",
     b"Codificaci\xc3\xb3 %-e no v\xc3\xa0lida", None, None),
    (b"braces", b"escapes \\x{...} and ${HOME}",
     b"Escapes \\x{\xe2\x80\xa6} und ${ZUHAUSE}", None, None),
    (b"literal", b"100%% of %s", b"%s zu 100 %",
     b"warning", b"the base's literal '%%' is missing"),
    (b"order", b"%P: %s cannot be used with %s",
     b"%1$P: %3$s ne peut pas %2$s", None, None),
    (b"star", b"%.*s not found", b"nicht gefunden",
     b"warning", b"the base's placeholder '%.*s' is missing"),
]
case("stblcheck: the placeholder rules, a pair each",
     ["en.stbl", "de.stbl"], program="stblcheck",
     files={"en.stbl": stbl([(k, b) for k, b, _, _, _ in PLACEHOLDER_RULES]),
            "de.stbl": stbl([(k, t) for k, _, t, _, _ in PLACEHOLDER_RULES])},
     status=1,
     stdout=b"".join(b"de.stbl: " + level + b": key hash " + h(k) + b": " +
                     message + b" [placeholders]\n"
                     for k, _, _, level, message in PLACEHOLDER_RULES
                     if level) +
            b"de.stbl: 8 of 8 texts translated (100.0%); 0 missing, 0 extra; "
            b"2 errors, 2 warnings\n")
CHECK_USAGE = (b"usage: stblcheck [--json] [--error=CHECKS] [--warning=CHECKS] "
               b"[--ignore=CHECKS]\n"
               b"                 [--baseline=FILE] [--write-baseline=FILE] "
               b"[--html=FILE]\n"
               b"                 [--locale=NAME] BASE TRANSLATION... "
               b"[--keys SOURCE...]\n")
for argv, why in ((["en.stbl"], b"no TRANSLATION given"),
                  ([], b"no BASE given"),
                  (["--error=typos", "en.stbl", "de.stbl"],
                   b"unknown check 'typos'; known: missing, extra, "
                   b"placeholders, markup, whitespace, unchanged, blank, messages, all"),
                  (["--fast", "en.stbl", "de.stbl"],
                   b"unknown option '--fast'"),
                  (["en.stbl", "de.stbl", "--keys"],
                   b"--keys needs at least one SOURCE"),
                  (["-V", "en.stbl", "de.stbl"], b"'-V' must be given alone"),
                  (["--error=\x1b", "en.stbl", "de.stbl"],
                   b"unknown check '\\x1B'; known: missing, extra, "
                   b"placeholders, markup, whitespace, unchanged, blank, messages, all")):
    case("stblcheck with a malformed call: " + " ".join(argv), argv,
         program="stblcheck", files=CHECK_FILES, status=2,
         stderr=b"stblcheck: " + why + b"\n" + CHECK_USAGE)
CHECK_HELP = CHECK_USAGE + b"""
Checks each TRANSLATION (an STBL file) against the BASE table, key by
key, and prints each finding, then a summary line per translation.

Checks, and their severity unless told otherwise:
  missing       a base key the translation lacks           warning
  extra         a translation key the base lacks           warning
  placeholders  a placeholder the base text lacks, or of
                another type, or with other flags          error
                a placeholder or %% of the base dropped    warning
  markup        markup tags that differ                    warning
  whitespace    leading or trailing white space, or the
                number of line breaks, differs; a lone
                carriage return; \\n typed for a break      warning
  unchanged     the translation is the base text itself    ignored
  blank         the translation is empty or white space,
                the base is not                            warning
  messages      a malformed message; a plural category
                the locale needs missing; an argument of
                another name or kind than the base's       error
                a category the locale never uses           warning

  --error=CHECKS, --warning=CHECKS, --ignore=CHECKS
            set the severity of checks (names separated by commas, or
            all), in the order given
  --json    print one JSON document instead
  --baseline=FILE
            report only the findings the baseline FILE does not
            list; a listed finding is not an error for the status
  --write-baseline=FILE
            write this run's findings to FILE, as a baseline
  --html=FILE
            write a status page of the translations to FILE
  --locale=NAME
            the locale of every TRANSLATION (pt-BR, ru), for the
            plural categories of its messages; without it, each
            file's name without its extension (ru.stbl: ru)
  --keys    name the keys behind the hashes, and locate findings at
            their pairs, from the tagged SOURCE files
  -h, --help     print this help
  -V, --version  print the version

Exit status: 0 when no finding is an error, 1 when one is, 2 for a
malformed call, a file that cannot be read or is not sound, or output
that could not be written.
"""
for flag in ("-h", "--help"):
    case("stblcheck " + flag, [flag], program="stblcheck", stdout=CHECK_HELP)
case("stblcheck with a missing key source", ["en.stbl", "de.stbl", "--keys",
                                             "none.txt"],
     program="stblcheck", files=CHECK_FILES, status=2,
     stderr=b"stblcheck: none.txt: error: cannot open: No such file or "
            b"directory\n")
# Key sources are read whether or not a finding needs them.
SAME_FILES = {"en.stbl": stbl(CHECK_EN), "same.stbl": stbl(CHECK_EN),
              "bad.txt": b"<KEY>a</KEY>"}
case("stblcheck with a missing key source and no finding",
     ["en.stbl", "same.stbl", "--keys", "none.txt"], program="stblcheck",
     files=SAME_FILES, status=2,
     stderr=b"stblcheck: none.txt: error: cannot open: No such file or "
            b"directory\n")
case("stblcheck with a malformed key source and no finding",
     ["en.stbl", "same.stbl", "--keys", "bad.txt"], program="stblcheck",
     files=SAME_FILES, status=2,
     stderr=b"bad.txt:1:1: error: Key 'a' has no entry!\n"
            b"  <KEY>a</KEY>\n  ^\n")
case("stblcheck quotes a long placeholder in part",
     ["en.stbl", "de.stbl"], program="stblcheck", status=1,
     files={"en.stbl": stbl([(b"k", b"{0}")]),
            "de.stbl": stbl([(b"k", b"{" + b"n" * 100 + b"}")])},
     stdout=b"de.stbl: error: key hash " + h(b"k") + b": placeholder '{" +
            b"n" * 79 + b"...' (102 bytes) is not in the base text "
            b"[placeholders]\n"
            b"de.stbl: warning: key hash " + h(b"k") + b": the base's "
            b"placeholder '{0}' is missing [placeholders]\n"
            b"de.stbl: 1 of 1 texts translated (100.0%); 0 missing, 0 extra; "
            b"1 error, 1 warning\n")
CHECK_FULL = (b"stblcheck: error writing standard output: No space left on "
              b"device\n")
for name, argv in (("a report", ["en.stbl", "de.stbl"]),
                   ("a located report",
                    ["en.stbl", "de.stbl", "--keys", "en.txt", "de.txt"]),
                   ("a clean report", ["en.stbl", "en.stbl"]),
                   ("JSON", ["--json", "en.stbl", "de.stbl"]),
                   ("the help", ["-h"]),
                   ("the version", ["-V"])):
    case("stblcheck on a full disk: " + name, argv, program="stblcheck",
         files=CHECK_FILES, stdout_to="/dev/full", status=2,
         stderr=CHECK_FULL)
# Wide characters take two columns, combining marks none: the caret stands
# under the placeholder. Long keys are cut, paths escaped.
CJK_EN = [(b"count", b"%d items"), (b"k" * 90, b"x")]
CJK_JA = [(b"count", "アイテム%s個".encode()),
          (b"k" * 90, ("ア" * 30 + " ").encode())]
CJK_SOURCE = ("<KEY>count</KEY><STR>アイテム%s個</STR>\n"
              "<KEY>" + "k" * 90 + "</KEY><STR>" + "ア" * 30 +
              " </STR>\n").encode()
case("stblcheck puts the caret after wide characters under its column",
     ["en.stbl", "ja\x1b.stbl", "--keys", "ja\x1b.txt"], program="stblcheck",
     files={"en.stbl": stbl(CJK_EN), "ja\x1b.stbl": stbl(CJK_JA, "utf-8"),
            "ja\x1b.txt": CJK_SOURCE},
     status=1,
     # The long line is shown from the first whole character in reach.
     stdout=("ja\\x1B.txt:1:34: error: key 'count': placeholder '%s' is of "
             "another type than the base's '%d' [placeholders]\n"
             "  <KEY>count</KEY><STR>アイテム%s個</STR>\n"
             "  " + " " * (21 + 4 * 2) + "^\n"
             "ja\\x1B.txt:2:197: warning: key '" + "k" * 80 + "...' "
             "(90 bytes): the translation ends with white space, the base "
             "does not [whitespace]\n"
             "  ..." + "ア" * 26 + " </STR>\n"
             "  " + " " * (3 + 26 * 2) + "^\n"
             "ja\\x1B.stbl: 2 of 2 texts translated (100.0%); 0 missing, "
             "0 extra; 1 error, 1 warning\n").encode())


# JSON output holds every text escaped so that a JSON parser reads it back:
# \, ", control characters (U+007F and C1 too), other non-ASCII as UTF-8.
# The expected bytes are parsed here, so that stdout, compared byte for
# byte, is what a parser reads as the text.
JSON_TEXT = ('back\\slash "q" tab\t nl\n cr\r \x01\x1f\x7f\x85 '
             'é €😀\u2028').encode()
JSON_ESCAPED = ('"back\\\\slash \\"q\\" tab\\t nl\\n cr\\r '
                '\\u0001\\u001F\\u007F\\u0085 é €😀\u2028"').encode()
assert json.loads(JSON_ESCAPED) == JSON_TEXT.decode()
JSON_FILES = {"j.stbl": stbl([(b"odd", JSON_TEXT), (b"plain", b"x")],
                             "utf-8"),
              "en.stbl": stbl([(b"odd", b"%d " + JSON_TEXT)], "utf-8"),
              "de.stbl": stbl([(b"odd", b"%s " + JSON_TEXT)], "utf-8")}
JSON_DUMP = (b'{\n  "version": 2,\n  "entry_count": 2,\n  "file_size": 121,\n'
             b'  "entries": [\n    {"key_hash": "' + h(b"odd") +
             b'", "length": 39, "text": ' + JSON_ESCAPED + b'},\n'
             b'    {"key_hash": "' + h(b"plain") +
             b'", "length": 1, "text": "x"}\n  ]\n}\n')
JSON_LOOKUP = b'{\n  "odd": ' + JSON_ESCAPED + b',\n  "none": null\n}\n'
JSON_CHECK = (
    b'{\n  "base": "en.stbl",\n  "base_texts": 1,\n  "translations": [\n'
    b'    {"file": "de.stbl", "translated": 1, "missing": 0, "extra": 0, '
    b'"unchanged": 0, "errors": 1, "warnings": 0,\n     "findings": [\n'
    b'       {"check": "placeholders", "severity": "error", "key": null, '
    b'"key_hash": "' + h(b"odd") + b'", "message": "key hash ' + h(b"odd") +
    b': placeholder \'%s\' is of another type than the base\'s \'%d\'", '
    b'"base_text": "%d ' + JSON_ESCAPED[1:] + b', "translation_text": "%s ' +
    JSON_ESCAPED[1:] + b', "location": null}\n     ]}\n  ]\n}\n')
assert json.loads(JSON_DUMP)["entries"][0]["text"] == JSON_TEXT.decode()
assert json.loads(JSON_LOOKUP)["odd"] == JSON_TEXT.decode()
assert (json.loads(JSON_CHECK)["translations"][0]["findings"][0]
        ["translation_text"] == "%s " + JSON_TEXT.decode())
for name, program, argv, status, stdout in (
        ("stbldump --json", "stbldump", ["--json", "j.stbl"], 0, JSON_DUMP),
        ("stbldump --json KEYs", "stbldump",
         ["--json", "j.stbl", "odd", "none"], 1, JSON_LOOKUP),
        ("stblcheck --json", "stblcheck", ["--json", "en.stbl", "de.stbl"], 1,
         JSON_CHECK)):
    case(name + " escapes \\, \", control characters, not UTF-8", argv,
         program=program, files=JSON_FILES, status=status, stdout=stdout,
         stderr=b"stbldump: no key 'none' in 'j.stbl'\n" if "none" in argv
         else b"")

# stblcheck's exit status is 1 when any translation has an error, wherever
# it stands among them.
EN_SMALL = [(b"a", b"%d x"), (b"b", b"y")]
SMALL_FILES = {"en.stbl": stbl(EN_SMALL), "ok.stbl": stbl(EN_SMALL),
               "bad.stbl": stbl([(b"a", b"%s x"), (b"b", b"y")])}
SMALL_OK = (b"ok.stbl: 2 of 2 texts translated (100.0%); 0 missing, 0 extra; "
            b"0 errors, 0 warnings\n")
SMALL_BAD = (b"bad.stbl: 2 of 2 texts translated (100.0%); 0 missing, "
             b"0 extra; 1 error, 0 warnings\n")
SMALL_FINDING = (b"bad.stbl: error: key hash " + h(b"a") +
                 b": placeholder '%s' is of another type than the base's "
                 b"'%d' [placeholders]\n")
for order in (["ok", "ok"], ["bad", "ok"], ["ok", "bad"], ["ok", "ok", "bad"],
              ["ok", "bad", "ok"]):
    summaries = {"ok": SMALL_OK, "bad": SMALL_BAD}
    case("stblcheck status with translations " + ", ".join(order),
         ["en.stbl"] + [t + ".stbl" for t in order], program="stblcheck",
         files=SMALL_FILES, status=1 if "bad" in order else 0,
         stdout=(SMALL_FINDING if "bad" in order else b"") +
         b"".join(summaries[t] for t in order))

# Missing and extra counted apart; a base longer than the lookups run ahead
# (16), so that the tail of the prefetching loop runs too.
LONG_EN = [(b"k%d" % i, b"t") for i in range(40)]
for name, translation, summary in (
        ("2 missing, 1 extra",
         [(b"k0", b"t"), (b"z", b"t")] + LONG_EN[2:39],
         b"38 of 40 texts translated (95.0%); 2 missing, 1 extra"),
        ("0 missing, 2 extra", LONG_EN + [(b"y", b"t"), (b"z", b"t")],
         b"40 of 40 texts translated (100.0%); 0 missing, 2 extra"),
        ("3 missing, 0 extra", LONG_EN[3:],
         b"37 of 40 texts translated (92.5%); 3 missing, 0 extra")):
    missing = [k for k, _ in LONG_EN if k not in dict(translation)]
    case("stblcheck summary of a 40-key base: " + name,
         ["--ignore=extra", "en.stbl", "t.stbl"], program="stblcheck",
         files={"en.stbl": stbl(LONG_EN), "t.stbl": stbl(translation)},
         stdout=b"".join(b"t.stbl: warning: key hash " + h(k) +
                         b" is missing from 't.stbl' [missing]\n"
                         for k in missing) +
         b"t.stbl: " + summary + b"; 0 errors, %d warning%s\n"
         % (len(missing), b"" if len(missing) == 1 else b"s"))

# Twenty placeholder findings of a text are shown; from twenty-one, the
# rest are one finding.
for added in (19, 20, 21, 22):
    shown = min(added, 20)
    rest = added - shown
    case("stblcheck with %d placeholders added to a text" % added,
         ["en.stbl", "de.stbl"], program="stblcheck",
         files={"en.stbl": stbl([(b"k", b"%d")]),
                "de.stbl": stbl([(b"k", b"%d" * (added + 1))])},
         status=1,
         stdout=(b"de.stbl: error: key hash " + h(b"k") +
                 b": placeholder '%d' is not in the base text "
                 b"[placeholders]\n") * shown +
         (b"de.stbl: error: key hash " + h(b"k") + b": %d more placeholders "
          b"differ from the base's [placeholders]\n" % rest if rest else b"") +
         b"de.stbl: 1 of 1 texts translated (100.0%%); 0 missing, 0 extra; "
         b"%d errors, 0 warnings\n" % (shown + (1 if rest else 0)))

# Columns after characters outside the Basic Multilingual Plane: a pair of
# UTF-16 units, four UTF-8 bytes, and one or two columns on a terminal.
for name, before, width in (("a wide emoji", "😀", 2),
                            ("a narrow Gothic letter", "\U00010348", 1),
                            ("both, twice", "😀\U00010348😀\U00010348", 6)):
    line = "<KEY>count</KEY><STR>" + before + "%s</STR>"
    case("stblcheck --keys locates a finding after " + name,
         ["en.stbl", "de.stbl", "--keys", "de.txt"], program="stblcheck",
         files={"en.stbl": stbl([(b"count", b"%d")]),
                "de.stbl": stbl([(b"count", (before + "%s").encode())],
                                "utf-8"),
                "de.txt": (line + "\n").encode()},
         status=1,
         stdout=("de.txt:1:%d: error: key 'count': placeholder '%%s' is of "
                 "another type than the base's '%%d' [placeholders]\n"
                 "  %s\n  %s^\n"
                 "de.stbl: 1 of 1 texts translated (100.0%%); 0 missing, "
                 "0 extra; 1 error, 0 warnings\n"
                 % (22 + len(before.encode()), line, " " * (21 + width))
                 ).encode())


# Baselines: the findings a project has accepted are not reported again.
# The fingerprints are computed here as the format defines them (FNV-1a of
# the check, the two texts and the message, each after its length).
def fingerprint(*parts):
    value = 0xCBF29CE484222325
    for part in parts:
        for byte in len(part).to_bytes(8, "little") + part:
            value = ((value ^ byte) * 0x100000001B3) & (2 ** 64 - 1)
    return value


def baseline(file, findings):
    """findings: (key, check, base text, translation text, message)."""
    return b"stblcheck baseline 1\n" + b"".join(sorted(
        b"%s %s %s %016X\n" % (file, h(key), check,
                               fingerprint(check, base, text, message))
        for key, check, base, text, message in findings))


EN, DE = dict(CHECK_EN), dict(CHECK_DE)


def text_finding(key, check, message):
    return (key, check, EN[key], DE[key], message)


DE_FINDINGS = [
    text_finding(b"inventory.count", b"placeholders",
                 b": placeholder '%s' is of another type than the base's "
                 b"'%d'"),
    text_finding(b"dialog.greeting", b"placeholders",
                 b": placeholder '{nmae}' is not in the base text"),
    text_finding(b"dialog.greeting", b"placeholders",
                 b": the base's placeholder '{name}' is missing"),
    text_finding(b"hint.warning", b"markup",
                 b": markup differs from the base: '</b>' is missing"),
    text_finding(b"label.score", b"whitespace",
                 b": the base ends with white space, the translation does "
                 b"not"),
    (b"menu.quit", b"missing", b"", b"", b""),
    (b"menu.load", b"extra", b"", b"", b"")]
BASELINE_DE = baseline(b"de.stbl", DE_FINDINGS)
HASHED_REPORT = next(c["stdout"] for c in CASES
                     if c["name"] == "stblcheck without sources names hashes")
CLEAN_SUMMARY = (b"de.stbl: 6 of 7 texts translated (85.7%); 1 missing, "
                 b"1 extra; 0 errors, 0 warnings\n")


def file_is(name, want):
    def check(d):
        path = os.path.join(d, name)
        if not os.path.exists(path):
            return name + " was not written"
        with open(path, "rb") as f:
            got = f.read()
        return None if got == want else "%s was %s" % (name, shorten(got))
    return check


def translation_in(folder):
    def setup(d):
        os.mkdir(os.path.join(d, folder))
        os.rename(os.path.join(d, "de.stbl"), os.path.join(d, folder, "de.stbl"))
    return setup


def baseline_link(d):
    os.symlink("real.txt", os.path.join(d, "link.txt"))


def through_link(d):
    if not os.path.islink(os.path.join(d, "link.txt")):
        return "the link was replaced"
    return file_is("real.txt", BASELINE_DE)(d)


def de_with(key, text):
    return dict(CHECK_FILES, **{"known.txt": BASELINE_DE, "de.stbl": stbl(
        [(k, text if k == key else t) for k, t in CHECK_DE], "utf-8")})


def known_line(known, gone):
    return (b"known.txt: %d finding%s known from the baseline, not reported; "
            b"%d baseline entr%s no longer occur%s\n"
            % (known, b"" if known == 1 else b"s", gone,
               b"y" if gone == 1 else b"ies", b"s" if gone == 1 else b""))


KNOWN_FILES = dict(CHECK_FILES, **{"known.txt": BASELINE_DE})
TWICE = {"en.stbl": stbl([(b"k", b"%d")]), "de.stbl": stbl([(b"k", b"%d%d%d")]),
         "known.txt": baseline(b"de.stbl", [
             (b"k", b"placeholders", b"%d", b"%d%d%d",
              b": placeholder '%d' is not in the base text")])}
for name, args, files, status, stdout, extra in (
        ("written sorted, the report printed as ever",
         ["--write-baseline=new.txt", "en.stbl", "de.stbl"], CHECK_FILES, 1,
         HASHED_REPORT, dict(check=file_is("new.txt", BASELINE_DE))),
        ("written again over itself, unchanged",
         ["--baseline=known.txt", "--write-baseline=known.txt", "en.stbl",
          "de.stbl"], KNOWN_FILES, 0, CLEAN_SUMMARY + known_line(7, 0),
         dict(check=file_is("known.txt", BASELINE_DE))),
        ("written through a symbolic link, which stays",
         ["--write-baseline=link.txt", "en.stbl", "de.stbl"], CHECK_FILES, 1,
         HASHED_REPORT, dict(setup=baseline_link, check=through_link)),
        ("given, nothing new: status 0",
         ["--baseline=known.txt", "en.stbl", "de.stbl"], KNOWN_FILES, 0,
         CLEAN_SUMMARY + known_line(7, 0), {}),
        # Tables named by their file name: a build elsewhere matches.
        ("given, the translation in another folder",
         ["--baseline=known.txt", "en.stbl", "lang/de.stbl"], KNOWN_FILES, 0,
         b"lang/" + CLEAN_SUMMARY + known_line(7, 0),
         dict(setup=translation_in("lang"))),
        ("given, a text changed: its finding is new, the old one gone",
         ["--baseline=known.txt", "en.stbl", "de.stbl"],
         de_with(b"inventory.count", "Du trägst %x Gegenstände".encode()), 1,
         b"de.stbl: error: key hash " + h(b"inventory.count") +
         b": placeholder '%x' is of another type than the base's '%d' "
         b"[placeholders]\n"
         b"de.stbl: 6 of 7 texts translated (85.7%); 1 missing, 1 extra; "
         b"1 error, 0 warnings\n" + known_line(6, 1), {}),
        ("given, a text fixed: its entry no longer occurs",
         ["--baseline=known.txt", "en.stbl", "de.stbl"],
         de_with(b"label.score", b"Punkte: "), 0,
         CLEAN_SUMMARY + known_line(6, 1), {}),
        ("an entry stands for one of two findings alike",
         ["--baseline=known.txt", "en.stbl", "de.stbl"], TWICE, 1,
         b"de.stbl: error: key hash " + h(b"k") + b": placeholder '%d' is not "
         b"in the base text [placeholders]\n"
         b"de.stbl: 1 of 1 texts translated (100.0%); 0 missing, 0 extra; "
         b"1 error, 0 warnings\n" + known_line(1, 0), {}),
        ("given, with --json",
         ["--json", "--ignore=all", "--warning=missing",
          "--baseline=known.txt", "en.stbl", "de.stbl"], KNOWN_FILES, 0,
         b'{\n  "base": "en.stbl",\n  "base_texts": 7,\n'
         b'  "baseline": {"file": "known.txt", "known": 1, '
         b'"no_longer_occurring": 6},\n  "translations": [\n'
         b'    {"file": "de.stbl", "translated": 6, "missing": 1, '
         b'"extra": 1, "unchanged": 1, "errors": 0, "warnings": 0, '
         b'"known": 1,\n     "findings": []}\n  ]\n}\n', {}),
        ("a status page changes nothing on standard output",
         ["--html=page.html", "en.stbl", "de.stbl"], CHECK_FILES, 1,
         HASHED_REPORT, dict(check=lambda d: None if os.path.exists(
             os.path.join(d, "page.html")) else "no page written")),
        ("a baseline that cannot be written: status 2",
         ["--write-baseline=none/new.txt", "en.stbl", "de.stbl"],
         CHECK_FILES, 2, HASHED_REPORT,
         dict(stderr=b"stblcheck: none/new.txt: error: cannot write: No such "
                     b"file or directory\n")),
        ("a status page that cannot be written: status 2",
         ["--html=de.stbl/page.html", "en.stbl", "de.stbl"],
         CHECK_FILES, 2, HASHED_REPORT,
         dict(stderr=b"stblcheck: de.stbl/page.html: error: cannot write: "
                     b"Not a directory\n"))):
    case("stblcheck baseline: " + name, args, program="stblcheck",
         files=files, status=status, stdout=stdout, **extra)

# A baseline that cannot be used ends the run, located at its flaw.
LINE = b"de.stbl " + h(b"menu.quit") + b" missing 0123456789ABCDEF"
for name, text, why in (
        ("empty", b"", b"1: error: not a stblcheck baseline: the first line "
                       b"is not 'stblcheck baseline 1'"),
        ("of another version", b"stblcheck baseline 2\n",
         b"1: error: baseline version '2' is not known; this stblcheck reads "
         b"version 1"),
        ("with three fields", b"stblcheck baseline 1\n\n" +
         LINE.rsplit(b" ", 1)[0] + b"\n",
         b"3: error: a line holds four or five fields separated by single "
         b"spaces: the file, the key hash, the check, the fingerprint and the "
         b"key"),
        ("with two spaces", b"stblcheck baseline 1\n# a note\n" +
         LINE.replace(b" ", b"  ", 1),
         b"3: error: a line holds four or five fields separated by single "
         b"spaces: the file, the key hash, the check, the fingerprint and the "
         b"key"),
        ("with a short hash", b"stblcheck baseline 1\n" + LINE + b"\n" +
         LINE.replace(h(b"menu.quit"), b"F7BECD6449F4A10"),
         b"3: error: the key hash 'F7BECD6449F4A10' is not 16 hexadecimal "
         b"digits"),
        ("with an unknown check",
         b"stblcheck baseline 1\n" + LINE.replace(b"missing", b"typo\x1b"),
         b"2: error: unknown check 'typo\\x1B'"),
        ("with a bad fingerprint",
         b"stblcheck baseline 1\r\n" + LINE.replace(b"0123", b"g123"),
         b"2: error: the fingerprint 'g123456789ABCDEF' is not 16 hexadecimal "
         b"digits"),
        ("with a bad escape", b"stblcheck baseline 1\n" + LINE + b" key\\q",
         b"2: error: a backslash in 'key\\q' starts no escape (\\\\ or "
         b"\\xHH)")):
    case("stblcheck baseline " + name + ": status 2",
         ["--baseline=known.txt", "en.stbl", "de.stbl"], program="stblcheck",
         files=dict(CHECK_FILES, **{"known.txt": text}), status=2,
         stderr=b"known.txt:" + why + b"\n")
case("stblcheck with a baseline that does not exist: status 2",
     ["--baseline=none.txt", "en.stbl", "de.stbl"], program="stblcheck",
     files=CHECK_FILES, status=2,
     stderr=b"stblcheck: none.txt: error: cannot open: No such file or "
            b"directory\n")


# Messages: tables compiled by stblc itself from the tagged sources of
# fixtures/messages, each translation's locale from its file's name (ru,
# de-AT; strings_v2 names none).
MESSAGE_NAMES = ("en", "ru", "de-AT", "strings_v2")
MESSAGE_FILES = {n + ".txt": fixture("messages/%s.txt" % n)
                 for n in MESSAGE_NAMES}


def compile_sources(names):
    def setup(d):
        for name in names:
            subprocess.run([STBLC, "--encoding=utf-8", name + ".txt", "-o",
                            name + ".stbl"], cwd=d, check=True,
                           capture_output=True)
    return setup


compiled = compile_sources(MESSAGE_NAMES)


def message_text(name, key):
    for line in MESSAGE_FILES[name + ".txt"].splitlines():
        if line.startswith(b"<KEY>%s</KEY><STR>" % key):
            return line[len(b"<KEY></KEY><STR>") + len(key):-len(b"</STR>")]
    raise KeyError(key)


MESSAGE_FINDINGS = [  # (translation, key, level, message), in report order
    (b"ru", b"items.left", b"error",
     b"plural 'n' lacks the category 'many' that locale 'ru' needs"),
    (b"ru", b"party.invite", b"error",
     b"the text is not a valid message: no 'other' variant"),
    (b"de-AT", b"files.count", b"warning",
     b"plural 'n' has the category 'two', which locale 'de-AT' never uses"),
    (b"de-AT", b"party.invite", b"error",
     b"the base's argument 'host' is not in the translation"),
    (b"de-AT", b"party.invite", b"error",
     b"argument 'gast' is not in the base text"),
    (b"strings_v2", b"items.left", b"error",
     b"the text is not a valid message: '{' without its '}'"),
]
NO_RULES = (b"stblcheck: strings_v2.stbl: warning: no plural rules for locale "
            b"'strings_v2': categories not checked (give --locale=NAME)\n")


def message_summary(name, errors, warnings):
    return (b"%s.stbl: 5 of 5 texts translated (100.0%%); 0 missing, 0 extra; "
            b"%d error%s, %d warning%s\n"
            % (name, errors, b"" if errors == 1 else b"s", warnings,
               b"" if warnings == 1 else b"s"))


def message_report(names):
    return b"".join(b"%s.stbl: %s: key hash %s: %s [messages]\n"
                    % (t, level, h(k), m)
                    for t, k, level, m in MESSAGE_FINDINGS if t in names)


MESSAGE_RU = message_report([b"ru"]) + message_summary(b"ru", 2, 0)
case("stblcheck messages: categories by each file's locale, malformed "
     "texts, arguments; an unknown locale warned of once",
     ["en.stbl", "ru.stbl", "de-AT.stbl", "strings_v2.stbl"],
     program="stblcheck", files=MESSAGE_FILES, setup=compiled, status=1,
     stdout=message_report([n.encode() for n in MESSAGE_NAMES[1:]]) +
     message_summary(b"ru", 2, 0) + message_summary(b"de-AT", 2, 1) +
     message_summary(b"strings_v2", 1, 0),
     stderr=NO_RULES)
case("stblcheck messages: --locale for every translation",
     ["--locale=fr", "en.stbl", "strings_v2.stbl"], program="stblcheck",
     files=MESSAGE_FILES, setup=compiled, status=1,
     stdout=b"strings_v2.stbl: error: key hash " + h(b"files.count") +
     b": plural 'n' lacks the categories 'one', 'many' that locale 'fr' "
     b"needs [messages]\n" + message_report([b"strings_v2"]) +
     message_summary(b"strings_v2", 2, 0))
case("stblcheck messages as warnings",
     ["--warning=messages", "en.stbl", "ru.stbl"],
     program="stblcheck", files=MESSAGE_FILES, setup=compiled,
     stdout=MESSAGE_RU.replace(b"error: key", b"warning: key").replace(
         b"2 errors, 0 warnings", b"0 errors, 2 warnings"))
case("stblcheck messages located at the byte of the fault",
     ["en.stbl", "ru.stbl", "strings_v2.stbl", "--keys", "en.txt", "ru.txt",
      "strings_v2.txt"], program="stblcheck", files=MESSAGE_FILES,
     setup=compiled, status=1, stderr=NO_RULES,
     stdout="ru.txt:2:27: error: key 'items.left': plural 'n' lacks the "
     "category 'many' that locale 'ru' needs [messages]\n"
     "  <KEY>items.left</KEY><STR>{n, plural, one {Остался # предмет} few "
     "{Осталось # пре...\n"
     "                            ^\n"
     "ru.txt:4:29: error: key 'party.invite': the text is not a valid "
     "message: no 'other' variant [messages]\n"
     "  <KEY>party.invite</KEY><STR>{host, select, female {Она приглашает "
     "вас} male {Он пригл...\n"
     "                              ^\n"
     "strings_v2.txt:2:36: error: key 'items.left': the text is not a valid "
     "message: '{' without its '}' [messages]\n"
     "  <KEY>items.left</KEY><STR>Il reste {n, plural, one {# objet} other "
     "{# objets}</STR>\n"
     "                                     ^\n".encode() +
     message_summary(b"ru", 2, 0) + message_summary(b"strings_v2", 1, 0))

case("stblcheck messages: a malformed base located in the base's pair",
     ["--ignore=missing", "en.stbl", "ru.stbl", "--keys", "en.txt", "ru.txt"],
     program="stblcheck", setup=compile_sources(["en", "ru"]), status=1,
     files={"en.txt": b"<KEY>a</KEY><STR>x</STR>\n"
                      b"<KEY>files</KEY><STR>{n, plural, one {# file}}</STR>\n",
            "ru.txt": "<KEY>files</KEY><STR>{n, plural, one {# файл} few "
                      "{# файла} many {# файлов} other {# файла}}</STR>\n"
                      .encode()},
     stdout=b"en.txt:2:22: error: key 'files': the base text is not a valid "
            b"message: no 'other' variant [messages]\n"
            b"  <KEY>files</KEY><STR>{n, plural, one {# file}}</STR>\n"
            b"                       ^\n"
            b"ru.stbl: 1 of 2 texts translated (50.0%); 1 missing, 0 extra; "
            b"1 error, 0 warnings\n")


def message_json_finding(key, message, column):
    return ('       {"check": "messages", "severity": "error", "key": "%s", '
            '"key_hash": "%s", "message": "key \'%s\': %s", "base_text": '
            '"%s", "translation_text": "%s", "location": {"file": "ru.txt", '
            '"line": %d, "column": %d}}'
            % (key, h(key.encode()).decode(), key, message,
               message_text("en", key.encode()).decode(),
               message_text("ru", key.encode()).decode(),
               {"items.left": 2, "party.invite": 4}[key], column))


case("stblcheck messages as JSON",
     ["--json", "--ignore=all", "--error=messages", "en.stbl", "ru.stbl",
      "--keys", "en.txt", "ru.txt"], program="stblcheck",
     files=MESSAGE_FILES, setup=compiled, status=1,
     stdout=('{\n  "base": "en.stbl",\n  "base_texts": 5,\n'
             '  "translations": [\n'
             '    {"file": "ru.stbl", "translated": 5, "missing": 0, '
             '"extra": 0, "unchanged": 0, "errors": 2, "warnings": 0,\n'
             '     "findings": [\n' +
             message_json_finding("items.left", "plural \'n\' lacks the "
                                  "category \'many\' that locale \'ru\' "
                                  "needs", 27) + ",\n" +
             message_json_finding("party.invite", "the text is not a valid "
                                  "message: no \'other\' variant", 29) +
             '\n     ]}\n  ]\n}\n').encode())


def page_counts_messages(d):
    with open(os.path.join(d, "page.html"), "rb") as f:
        page = f.read()
    want = (b'<tr data-check="messages"><th>messages</th>'
            b'<td class="n error-count">2</td>')
    return None if want in page else "the page has no row of messages"


case("stblcheck messages on the status page",
     ["--html=page.html", "en.stbl", "ru.stbl"], program="stblcheck",
     files=MESSAGE_FILES, setup=compiled, status=1, stdout=MESSAGE_RU,
     check=page_counts_messages)
RU_BASELINE = b"stblcheck baseline 1\n" + b"".join(sorted(
    b"ru.stbl %s messages %016X\n"
    % (h(k), fingerprint(b"messages", message_text("en", k),
                         message_text("ru", k), b": " + m))
    for t, k, _, m in MESSAGE_FINDINGS if t == b"ru"))
case("stblcheck messages: a baseline written",
     ["--write-baseline=known.txt", "en.stbl", "ru.stbl"],
     program="stblcheck", files=MESSAGE_FILES, setup=compiled, status=1,
     stdout=MESSAGE_RU, check=file_is("known.txt", RU_BASELINE))
case("stblcheck messages: a baseline read",
     ["--baseline=known.txt", "en.stbl", "ru.stbl"], program="stblcheck",
     files=dict(MESSAGE_FILES, **{"known.txt": RU_BASELINE}), setup=compiled,
     stdout=message_summary(b"ru", 0, 0) + known_line(2, 0))


# --- Running ----------------------------------------------------------------

def temp_files(d):
    found = []
    for root, _, names in os.walk(d):
        found += [os.path.join(root, n) for n in names if ".stblc-" in n]
    return found


def shorten(data, limit=400):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "... (cut)"


VALGRIND = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
            "--errors-for-leak-kinds=definite"]


def run_case(stblc, stbldump, c, sanitized, valgrind=False):
    if c["limit_memory"] and (sanitized or valgrind):
        return "skipped (address space limits need a plain build)"
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        for name, data in c["files"].items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        out_path = os.path.join(d, c["output_path"])
        if c["before"] is not None:
            with open(out_path, "wb") as f:
                f.write(c["before"])
        if c["setup"]:
            c["setup"](d)

        def limits():
            if c["limit_memory"]:
                resource.setrlimit(resource.RLIMIT_AS, (c["limit_memory"],) * 2)

        program = {"stblc": stblc, "stbldump": stbldump,
                   "stblcheck": STBLCHECK}[c["program"]]
        argv = [c["program"]] + c["args"]
        env = dict(os.environ, **c["env"]) if c["env"] else None
        if valgrind:
            # Found on PATH, the program gets its plain name as argv[0].
            bin_dir = os.path.join(d, ".bin")
            os.mkdir(bin_dir)
            os.symlink(program, os.path.join(bin_dir, c["program"]))
            env = dict(env or os.environ,
                       PATH=bin_dir + os.pathsep + os.environ["PATH"])
            program = shutil.which("valgrind")
            argv = VALGRIND + argv
        sink = open(c["stdout_to"], "wb") if c["stdout_to"] else None
        try:
            p = subprocess.run(argv, executable=program, cwd=d, env=env,
                               input=c["stdin"],
                               stdout=sink or subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60,
                               preexec_fn=limits)
        finally:
            if sink:
                sink.close()
        p.stdout = p.stdout or b""
        problems = []
        if p.returncode != c["status"]:
            problems.append("exit status %d, expected %d"
                            % (p.returncode, c["status"]))
        for stream in ("stdout", "stderr"):
            if getattr(p, stream) != c[stream]:
                problems.append("%s was %s, expected %r"
                                % (stream, shorten(getattr(p, stream)),
                                   c[stream]))
        expected = c["before"] if c["output"] is KEEP else c["output"]
        actual = None
        if os.path.isfile(out_path):
            with open(out_path, "rb") as f:
                actual = f.read()
        if actual != expected:
            problems.append("output was %r, expected %r"
                            % (actual[:80] if actual else actual,
                               expected[:80] if expected else expected))
        if temp_files(d):
            problems.append("temporary files left: %r" % temp_files(d))
        if c["check"]:
            problem = c["check"](d)
            if problem:
                problems.append(problem)
        return "; ".join(problems) or None


# Signals while the output is written: strace slows every write down, the
# test sends the signal once the temporary file exists, and then the old
# output must be intact, no temporary file left, and the process dead of
# that very signal.
def run_signal_case(stblc, signum):
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        with open(os.path.join(d, "hi.txt"), "wb") as f:
            f.write(b"<KEY>abc</KEY><STR>%s</STR>" % (b"x" * (4 << 20)))
        with open(os.path.join(d, "out.stbl"), "wb") as f:
            f.write(b"old output")
        tracer = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", "/dev/null",
             "-e", "trace=write", "-e", "inject=write:delay_enter=300000",
             stblc, "hi.txt", "-o", "out.stbl"],
            cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 30
        while not temp_files(d) and time.time() < deadline:
            time.sleep(0.01)
        if not temp_files(d):
            tracer.kill()
            return "no temporary file appeared"
        with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as f:
            child = int(f.read().split()[0])
        os.kill(child, signum)
        tracer.wait(timeout=30)
        problems = []
        # strace ends itself with the signal that ended the traced process.
        if tracer.returncode != -signum:
            problems.append("ended with %d, not by signal %d"
                            % (tracer.returncode, signum))
        with open(os.path.join(d, "out.stbl"), "rb") as f:
            if f.read() != b"old output":
                problems.append("old output changed")
        if temp_files(d):
            problems.append("temporary files left: %r" % temp_files(d))
        return "; ".join(problems) or None


# A mapped file that shrinks while it is read: strace holds the run back
# in the madvise() that follows each mmap() of an input, the test truncates
# the file then, and the first read of it raises SIGBUS, which the program
# reports naming the file. stblc maps its sources, stbldump and stblcheck
# their tables.
def run_shrinking_case(argv, files, shrinking, want_status, want_stderr):
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        for name, content in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(content)
        path = os.path.join(d, shrinking)
        tracer = subprocess.Popen(
            ["strace", "-f", "-qq", "-o", "/dev/null",
             "-e", "trace=madvise", "-e", "inject=madvise:delay_exit=300000"]
            + argv, cwd=d, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.time() + 30
        mapped = False
        while not mapped and time.time() < deadline:
            try:
                with open("/proc/%d/task/%d/children"
                          % (tracer.pid, tracer.pid)) as f:
                    child = int(f.read().split()[0])
                with open("/proc/%d/maps" % child) as f:
                    mapped = path in f.read()
            except (OSError, IndexError):
                pass
            if not mapped:
                time.sleep(0.005)
        if not mapped:
            tracer.kill()
            return "the file was never seen mapped"
        os.truncate(path, 0)
        out, err = tracer.communicate(timeout=30)
        # strace's own notes (two threads held at once) are not the
        # program's.
        err = b"".join(line for line in err.splitlines(keepends=True)
                       if not line.startswith(b"strace: "))
        problems = []
        if tracer.returncode != want_status:
            problems.append("exit status %d, expected %d"
                            % (tracer.returncode, want_status))
        if out != b"" or err != want_stderr:
            problems.append("stdout %r, stderr %r" % (out, err))
        if "out.stbl" in files:
            with open(os.path.join(d, "out.stbl"), "rb") as f:
                if f.read() != files["out.stbl"]:
                    problems.append("old output changed")
        return "; ".join(problems) or None


def shrinking_cases(stblc, stbldump, stblcheck):
    """(name, run) of the shrinking-file cases of the three programs."""
    table = stbl([(b"k%d" % i, b"text %d" % i) for i in range(4096)])
    shrunk = b"the file shrank while it was being read\n"
    return [
        ("stblc: a mapped source that shrinks while it is read",
         lambda: run_shrinking_case(
             [stblc, "shrinking.txt", "-o", "out.stbl"],
             {"shrinking.txt": b"<KEY>k</KEY><STR>t</STR>\n" * 4096,
              "out.stbl": b"old output"}, "shrinking.txt", 1,
             b"Couldn't read 'shrinking.txt': " + shrunk)),
        ("stbldump: a table that shrinks while it is read",
         lambda: run_shrinking_case(
             [stbldump, "--check", "t.stbl"], {"t.stbl": table}, "t.stbl", 1,
             b"stbldump: t.stbl: error: " + shrunk)),
        ("stblcheck: a translation that shrinks while it is checked",
         lambda: run_shrinking_case(
             [stblcheck, "en.stbl", "de.stbl"],
             {"en.stbl": table, "de.stbl": table}, "de.stbl", 2,
             b"stblcheck: de.stbl: error: " + shrunk)),
    ]


# Runs a program with standard error on a new terminal, and standard output
# too if asked (else a pipe); returns the process and what the terminal got.
def run_on_terminal(argv, cwd, env, stdout_too=False):
    import pty
    leader, follower = pty.openpty()
    p = subprocess.run(argv, cwd=cwd, env=env,
                       stdout=follower if stdout_too else subprocess.PIPE,
                       stderr=follower, timeout=60)
    os.close(follower)
    seen = b""
    try:
        while True:
            chunk = os.read(leader, 4096)
            if not chunk:
                break
            seen += chunk
    except OSError:  # the terminal's other side is closed
        pass
    os.close(leader)
    return p, seen


# Colour only on a terminal, and never with NO_COLOR set.
def run_colour_case(stblc):
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        with open(os.path.join(d, "dup.txt"), "wb") as f:
            f.write(fixture("duplicate.txt"))
        problems = []
        for no_color, want in ((None, True), ("1", False), ("", False)):
            env = dict(os.environ)
            env.pop("NO_COLOR", None)
            if no_color is not None:
                env["NO_COLOR"] = no_color
            p, seen = run_on_terminal([stblc, "dup.txt", "-o", "out.stbl"],
                                      d, env)
            coloured = b"\033[1;35mwarning\033[0m" in seen
            if p.returncode != 0 or coloured != want or b"warning" not in seen:
                problems.append("NO_COLOR=%r: exit %d, coloured %s: %s"
                                % (no_color, p.returncode, coloured,
                                   shorten(seen)))
        return "; ".join(problems) or None


# When standard output and standard error are the same terminal, a scan
# error is shown once, located; with standard output elsewhere the plain
# line is still written to it.
def run_terminal_case(stblc):
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        with open(os.path.join(d, "bad.txt"), "wb") as f:
            f.write(b"<KEY>a</KEY><STR>x<STR>y</STR>")
        env = dict(os.environ, NO_COLOR="1")
        problems = []
        for shared in (True, False):
            p, seen = run_on_terminal([stblc, "bad.txt", "-o", "out.stbl"],
                                      d, env, stdout_too=shared)
            shown = seen.count(b"Bleeding string in key 'a'!")
            plain = p.stdout or b""
            want_plain = b"" if shared else b"Bleeding string in key 'a'!\n"
            if p.returncode != 1 or shown != 1 or plain != want_plain:
                problems.append("same terminal %s: exit %d, shown %d times on "
                                "the terminal, standard output %r"
                                % (shared, p.returncode, shown, plain))
        return "; ".join(problems) or None


# Two runs give the same bytes, also under a locale whose case rules differ
# from ASCII's: in Turkish, I folds to a dotless i.
def run_determinism_case(stblc):
    with tempfile.TemporaryDirectory(prefix="stblc-e2e-") as d:
        source = (b"<KEY>TITLE</KEY><STR>I</STR><KEY>title</KEY><STR>i</STR>"
                  b"<KEY>INFO.Item</KEY><STR>\xc4\xb0stanbul</STR>")
        with open(os.path.join(d, "tr.txt"), "wb") as f:
            f.write(source)
        want = stbl([(b"TITLE", b"I"), (b"title", b"i"),
                     (b"INFO.Item", b"\xc4\xb0stanbul")])
        envs = [("C", dict(os.environ, LC_ALL="C"))]
        locales = os.path.join(d, "locales")
        os.makedirs(locales)
        made = shutil.which("localedef") and subprocess.run(
            ["localedef", "-i", "tr_TR", "-f", "UTF-8",
             os.path.join(locales, "tr_TR.UTF-8")],
            capture_output=True).returncode in (0, 1)
        if made and os.path.isdir(os.path.join(locales, "tr_TR.UTF-8")):
            envs.append(("tr_TR.UTF-8", dict(os.environ, LC_ALL="tr_TR.UTF-8",
                                             LOCPATH=locales)))
        else:
            print("SKIP    the Turkish locale: localedef or its sources "
                  "are missing")
        for name, env in envs:
            for run in (1, 2):
                out = os.path.join(d, "%s-%d.stbl" % (name, run))
                p = subprocess.run([stblc, "tr.txt", "-o", out], cwd=d,
                                   env=env, capture_output=True, timeout=60)
                with open(out, "rb") as f:
                    if p.returncode != 0 or f.read() != want:
                        return "run %d under %s differs" % (run, name)
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stblc")
    parser.add_argument("--stbldump", required=True)
    parser.add_argument("--stblcheck", required=True)
    parser.add_argument("--version-string", required=True)
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--valgrind", action="store_true",
                        help="run every case under valgrind's memcheck "
                             "(the cases that time or signal a run are left "
                             "out)")
    parser.add_argument("-k", default="", help="run cases whose name has this")
    args = parser.parse_args()
    stblc = os.path.abspath(args.stblc)

    stbldump = os.path.abspath(args.stbldump)
    global STBLCHECK, STBLC
    STBLCHECK = os.path.abspath(args.stblcheck)
    STBLC = stblc
    for program in ("stblc", "stbldump", "stblcheck"):
        for flag in ("--version", "-V"):
            case(program + " " + flag, [flag], program=program,
                 stdout=b"%s %s\n" % (program.encode(),
                                      args.version_string.encode()))
    runs = [(c["name"],
             lambda c=c: run_case(stblc, stbldump, c, args.sanitized,
                                  args.valgrind))
            for c in CASES]
    if not args.valgrind:
        runs.append(("warnings are coloured on a terminal only",
                     lambda: run_colour_case(stblc)))
        runs.append(("a scan error is shown once on a terminal",
                     lambda: run_terminal_case(stblc)))
        runs.append(("the same bytes on every run, in any locale",
                     lambda: run_determinism_case(stblc)))
    if args.valgrind:
        pass
    elif shutil.which("strace"):
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                       signal.SIGPIPE):
            runs.append(("%s while the output is written" % signum.name,
                         lambda s=signum: run_signal_case(stblc, s)))
        runs.extend(shrinking_cases(stblc, stbldump, STBLCHECK))
    else:
        print("SKIP signal cases: strace is not installed")

    passed = failed = skipped = 0
    for name, run in runs:
        if args.k not in name:
            continue
        result = run()
        if result is None:
            passed += 1
            print("ok      " + name)
        elif result.startswith("skipped"):
            skipped += 1
            print("SKIP    %s: %s" % (name, result))
        else:
            failed += 1
            print("FAIL    %s: %s" % (name, result))
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
