#!/usr/bin/env python3
"""Symbolic links planted in a shared directory, on the real stblc binary.

Another user (nobody) plants a link in a sticky, world-writable directory,
as /tmp is, where the output path of a run crosses it: as the last
component or as a directory on the way, pointing at a regular file, at a
path that does not exist yet, at a device, at a FIFO, at a directory. Each
must be refused before anything is created: exit status 1, the two lines
that name the output and the link with its owner, the file behind the link
unchanged, the link still there, and no file left anywhere (no temporary
file either). A link owned by the directory's owner or by the user running
stblc is followed.

Needs root, which alone can give a link to another user; skipped (exit
status 77) otherwise.

The files stblcheck writes (--html, --write-baseline) are checked the same
way when STBLCHECK is given.

usage: output_links.py STBLC [STBLCHECK]
"""

import os
import pwd
import stat
import subprocess
import sys
import tempfile

NOBODY = 65534
SOURCE = b"<KEY>abc</KEY><STR>Hi</STR>"
TABLE = bytes.fromhex("5354424C020000010000000000000000" "00"
                      "CBADAF6B18CADCD8" "02000000" "48006900")
PRECIOUS = b"precious"


def owner_named(uid):
    try:
        return "%s (uid %d)" % (pwd.getpwuid(uid).pw_name, uid)
    except KeyError:
        return "uid %d" % uid


def refused(output, link):
    return (b"Couldn't open '%s' for writing!\n"
            b"stblc: error: '%s': the symbolic link '%s' in a shared sticky "
            b"directory belongs to %s, neither you nor the directory's "
            b"owner: not followed\n"
            % (output.encode(), output.encode(), link.encode(),
               owner_named(NOBODY).encode()))


def shared_dir(d, owner=0):
    shared = os.path.join(d, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    os.chown(shared, owner, owner)
    return shared


def plant(d, target, name="out.stbl", owner=NOBODY):
    link = os.path.join(d, "shared", name)
    os.symlink(target, link)
    os.lchown(link, owner, owner)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# Each case: its name, the output path, a setup(d) that plants the link
# and returns a check(d) giving a problem or None, and the expected
# standard error (None: followed, exit 0).

def to_a_file(d):
    shared_dir(d)
    write(os.path.join(d, "victim"), PRECIOUS)
    plant(d, "../victim")
    return lambda d: (None if read(os.path.join(d, "victim")) == PRECIOUS
                      else "the victim changed")


def to_nothing_yet(d):
    shared_dir(d)
    plant(d, "../absent.stbl")
    return lambda d: ("absent.stbl was created"
                      if os.path.lexists(os.path.join(d, "absent.stbl"))
                      else None)


def to_a_device(d):
    shared_dir(d)
    plant(d, "/dev/null")
    return lambda d: None  # nothing to see in /dev/null: the status tells


def to_a_fifo(d):
    shared_dir(d)
    fifo = os.path.join(d, "fifo")
    os.mkfifo(fifo)
    # A reader is there, so that a run that writes to it does not wait.
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    plant(d, "../fifo")

    def check(d):
        try:
            got = os.read(reader, 4096)
        except BlockingIOError:
            got = b""
        finally:
            os.close(reader)
        return "the FIFO got %r" % got[:20] if got else None
    return check


def through_a_directory(d):
    shared_dir(d)
    os.mkdir(os.path.join(d, "victims"))
    write(os.path.join(d, "victims", "keep.stbl"), PRECIOUS)
    plant(d, "../victims", name="d")

    def check(d):
        victims = os.path.join(d, "victims")
        if os.listdir(victims) != ["keep.stbl"]:
            return "victims/ holds %r" % os.listdir(victims)
        if read(os.path.join(victims, "keep.stbl")) != PRECIOUS:
            return "victims/keep.stbl changed"
        return None
    return check


def reached_through_my_link(d):
    # A link of the caller's own leads to one that is planted.
    to_a_file(d)
    os.symlink("shared/out.stbl", os.path.join(d, "mine.stbl"))
    return lambda d: (None if read(os.path.join(d, "victim")) == PRECIOUS
                      else "the victim changed")


def followed(owner, dir_owner, mode=0o1777):
    def setup(d):
        shared_dir(d, owner=dir_owner)
        os.chmod(os.path.join(d, "shared"), mode)
        os.mkdir(os.path.join(d, "real"))
        write(os.path.join(d, "real", "t.stbl"), b"old")
        plant(d, "../real", name="d", owner=owner)

        def check(d):
            if read(os.path.join(d, "real", "t.stbl")) != TABLE:
                return "real/t.stbl was not replaced by the table"
            if not os.path.islink(os.path.join(d, "shared", "d")):
                return "the link was replaced"
            return None
        return check
    return setup


CASES = [
    ("a link to a regular file", "shared/out.stbl", to_a_file,
     refused("shared/out.stbl", "shared/out.stbl")),
    ("a link to a path that does not exist yet", "shared/out.stbl",
     to_nothing_yet, refused("shared/out.stbl", "shared/out.stbl")),
    ("a link to a device", "shared/out.stbl", to_a_device,
     refused("shared/out.stbl", "shared/out.stbl")),
    ("a link to a FIFO", "shared/out.stbl", to_a_fifo,
     refused("shared/out.stbl", "shared/out.stbl")),
    ("a link to a directory on the way", "shared/d/keep.stbl",
     through_a_directory, refused("shared/d/keep.stbl", "shared/d")),
    ("a planted link reached through a link of mine", "mine.stbl",
     reached_through_my_link, refused("mine.stbl", "shared/out.stbl")),
    ("a link of the directory's owner is followed", "shared/d/t.stbl",
     followed(owner=NOBODY, dir_owner=NOBODY), None),
    ("a link of the caller's own is followed", "shared/d/t.stbl",
     followed(owner=0, dir_owner=NOBODY), None),
    # Only a directory both sticky and world-writable is shared.
    ("another user's link in a world-writable directory, not sticky",
     "shared/d/t.stbl", followed(owner=NOBODY, dir_owner=0, mode=0o777), None),
    ("another user's link in a sticky directory, not world-writable",
     "shared/d/t.stbl", followed(owner=NOBODY, dir_owner=0, mode=0o1775),
     None),
]


def leftovers(d):
    """Temporary files anywhere under d."""
    found = []
    for root, _, names in os.walk(d):
        found += [os.path.join(root, n) for n in names if ".stblc-" in n]
    return found


def run_case(stblc, name, output, setup, stderr):
    with tempfile.TemporaryDirectory(prefix="stblc-links-") as d:
        write(os.path.join(d, "hi.txt"), SOURCE)
        check = setup(d)
        before = sorted(os.listdir(d))
        p = subprocess.run([stblc, "hi.txt", "-o", output], cwd=d,
                           capture_output=True, timeout=60)
        problems = []
        status = 1 if stderr is not None else 0
        if p.returncode != status:
            problems.append("exit status %d, expected %d"
                            % (p.returncode, status))
        if p.stdout != b"1 entries added from 'hi.txt'\n":
            problems.append("stdout was %r" % p.stdout)
        if p.stderr != (stderr or b""):
            problems.append("stderr was %r, expected %r" % (p.stderr, stderr))
        if stderr is not None:
            if sorted(os.listdir(d)) != before:
                problems.append("the directory now holds %r"
                                % sorted(os.listdir(d)))
            shared = os.path.join(d, "shared")
            links = [n for n in os.listdir(shared)
                     if os.path.islink(os.path.join(shared, n))]
            if len(links) != len(os.listdir(shared)):
                problems.append("shared/ holds %r" % os.listdir(shared))
        if leftovers(d):
            problems.append("temporary files left: %r" % leftovers(d))
        problem = check(d)
        if problem:
            problems.append(problem)
        return "; ".join(problems) or None


# stblcheck writes its status page and baseline through the same walk.
CHECK_CASES = [
    ("stblcheck --html=: a link to a regular file", "--html=",
     "shared/out.stbl", to_a_file, "shared/out.stbl"),
    ("stblcheck --write-baseline=: a link to a device", "--write-baseline=",
     "shared/out.stbl", to_a_device, "shared/out.stbl"),
    ("stblcheck --html=: a link to a directory on the way", "--html=",
     "shared/d/keep.stbl", through_a_directory, "shared/d"),
]


def run_check_case(stblcheck, option, output, setup, link):
    with tempfile.TemporaryDirectory(prefix="stblc-links-") as d:
        for name in ("en.stbl", "de.stbl"):
            write(os.path.join(d, name), TABLE)
        check = setup(d)
        p = subprocess.run([stblcheck, option + output, "en.stbl", "de.stbl"],
                           cwd=d, capture_output=True, timeout=60)
        want = (b"stblcheck: %s: error: cannot write: the symbolic link '%s' "
                b"in a shared sticky directory belongs to %s, neither you nor "
                b"the directory's owner: not followed\n"
                % (output.encode(), link.encode(),
                   owner_named(NOBODY).encode()))
        problems = []
        if p.returncode != 2:
            problems.append("exit status %d, expected 2" % p.returncode)
        if p.stderr != want:
            problems.append("stderr was %r, expected %r" % (p.stderr, want))
        if leftovers(d):
            problems.append("temporary files left: %r" % leftovers(d))
        problem = check(d)
        if problem:
            problems.append(problem)
        return "; ".join(problems) or None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    if os.geteuid() != 0:
        print("SKIP: only root can give a link to another user")
        return 77
    stblc = os.path.abspath(sys.argv[1])
    failed = 0
    for name, output, setup, stderr in CASES:
        problem = run_case(stblc, name, output, setup, stderr)
        print("%s  %s%s" % ("FAIL" if problem else "ok  ", name,
                            ": " + problem if problem else ""))
        failed += bool(problem)
    runs = len(CASES)
    if len(sys.argv) == 3:
        stblcheck = os.path.abspath(sys.argv[2])
        for name, option, output, setup, link in CHECK_CASES:
            problem = run_check_case(stblcheck, option, output, setup, link)
            print("%s  %s%s" % ("FAIL" if problem else "ok  ", name,
                                ": " + problem if problem else ""))
            failed += bool(problem)
        runs += len(CHECK_CASES)
    print("%d passed, %d failed" % (runs - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
