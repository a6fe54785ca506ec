#!/usr/bin/env python3
"""The C interface from Python's ctypes: the shared library is loaded by
path, a table written here byte by byte is opened from a buffer and from a
file, and texts are looked up, converted and fallen back through a catalog.

usage: stbl_ctypes_test.py LIBSTBL_SO
"""

import ctypes
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from stbl_model import hash_key, stbl  # noqa: E402


class Error(ctypes.Structure):
    _fields_ = [("offset", ctypes.c_size_t), ("message", ctypes.c_char * 256)]


class Text(ctypes.Structure):
    _fields_ = [("units", ctypes.POINTER(ctypes.c_ubyte)),
                ("length", ctypes.c_uint32)]


class Arg(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("kind", ctypes.c_int),
                ("text", ctypes.c_char_p), ("integer", ctypes.c_int64)]


class FormatInfo(ctypes.Structure):
    _fields_ = [("length", ctypes.c_size_t), ("offset", ctypes.c_size_t),
                ("offset_utf16", ctypes.c_size_t),
                ("argument", ctypes.c_char * 64)]


def main():
    lib = ctypes.CDLL(sys.argv[1])
    P = ctypes.c_void_p
    lib.stbl_version.restype = ctypes.c_char_p
    lib.stbl_api_version.restype = ctypes.c_int
    lib.stbl_status_string.argtypes = [ctypes.c_int]
    lib.stbl_status_string.restype = ctypes.c_char_p
    lib.stbl_hash_key.restype = ctypes.c_uint64
    lib.stbl_hash_key.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    lib.stbl_table_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(P),
                                    ctypes.POINTER(Error)]
    lib.stbl_table_open_buffer.argtypes = [ctypes.c_char_p, ctypes.c_size_t,
                                           ctypes.POINTER(P),
                                           ctypes.POINTER(Error)]
    lib.stbl_table_close.argtypes = [P]
    lib.stbl_table_entry_count.argtypes = [P]
    lib.stbl_table_entry_count.restype = ctypes.c_uint32
    lib.stbl_table_find.argtypes = [P, ctypes.c_char_p, ctypes.c_size_t,
                                    ctypes.POINTER(Text)]
    lib.stbl_text_utf8.argtypes = [Text, ctypes.c_char_p, ctypes.c_size_t]
    lib.stbl_text_utf8.restype = ctypes.c_size_t
    lib.stbl_catalog_create.argtypes = [ctypes.POINTER(P)]
    lib.stbl_catalog_add.argtypes = [P, P]
    lib.stbl_catalog_free.argtypes = [P]
    lib.stbl_catalog_find.argtypes = [P, ctypes.c_char_p, ctypes.c_size_t,
                                      ctypes.POINTER(Text),
                                      ctypes.POINTER(ctypes.c_size_t)]

    failures = []

    def expect(cond, what):
        if not cond:
            failures.append(what)

    # The version the library gives is its file's, and starts with the
    # interface's version, the soname's number.
    version = lib.stbl_version().decode()
    real = os.path.basename(os.path.realpath(sys.argv[1]))
    expect(real == "libstbl.so." + version, "version %s of %s" % (version, real))
    expect(version.split(".")[0] == str(lib.stbl_api_version()),
           "the API version leads the version")
    for status, says in [(0, "success"), (1, "not found"),
                         (2, "not a sound STBL table"),
                         (3, "the file cannot be opened or read"),
                         (4, "bad argument"), (5, "out of memory"),
                         (6, "bad message"), (7, "missing argument"),
                         (8, "wrong argument"), (9, "too large"),
                         (10, "unknown status"), (-1, "unknown status")]:
        expect(lib.stbl_status_string(status).decode() == says,
               "status string %d" % status)
    expect(lib.stbl_hash_key(b"Menu.Quit", 9) == hash_key(b"menu.quit"),
           "the key hash is the model's")

    lib.stbl_locale_find.argtypes = [ctypes.c_char_p,
                                     ctypes.POINTER(ctypes.c_int)]
    lib.stbl_locale_find.restype = P
    lib.stbl_cldr_version.restype = ctypes.c_char_p
    lib.stbl_format_utf8.argtypes = [P, Text, ctypes.POINTER(Arg),
                                     ctypes.c_size_t, ctypes.c_char_p,
                                     ctypes.c_size_t,
                                     ctypes.POINTER(FormatInfo)]
    expect(lib.stbl_cldr_version() == b"41", "the CLDR version")

    en_bytes = stbl([(b"greeting", b"Hello"), (b"menu.quit", b"Quit"),
                     (b"files", "{n, plural, one {# файл} few {# файла} "
                      "many {# файлов} other {# файла}}".encode())],
                    "utf-8")
    de_bytes = stbl([(b"greeting", "Grüße 😀".encode())], "utf-8")
    en, de = P(), P()
    error = Error()
    keep = ctypes.create_string_buffer(en_bytes, len(en_bytes))
    expect(lib.stbl_table_open_buffer(keep, len(en_bytes), ctypes.byref(en),
                                      ctypes.byref(error)) == 0, "open buffer")
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "de.stbl")
        with open(path, "wb") as f:
            f.write(de_bytes)
        expect(lib.stbl_table_open(path.encode(), ctypes.byref(de),
                                   ctypes.byref(error)) == 0, "open file")
        bad = P()
        expect(lib.stbl_table_open(os.path.join(d, "none").encode(),
                                   ctypes.byref(bad), ctypes.byref(error))
               == 3 and not bad, "a missing file is an I/O error")
        expect(b"cannot open" in error.message, "the reason is given")
    expect(lib.stbl_table_entry_count(en) == 3, "entry count")

    def utf8(text):
        size = lib.stbl_text_utf8(text, None, 0)
        buffer = ctypes.create_string_buffer(size + 1)
        expect(lib.stbl_text_utf8(text, buffer, size + 1) == size, "size")
        return buffer.value.decode()

    text = Text()
    expect(lib.stbl_table_find(en, b"MENU.QUIT", 9, ctypes.byref(text)) == 0
           and utf8(text) == "Quit", "find")
    units = bytes(text.units[i] for i in range(2 * text.length))
    expect(units == "Quit".encode("utf-16-le"), "the table's own units")

    # A message, formatted by the Russian rules: 22 is few.
    known = ctypes.c_int(-1)
    ru = lib.stbl_locale_find(b"ru_RU.UTF-8", ctypes.byref(known))
    expect(ru and known.value == 1, "the Russian locale")
    expect(lib.stbl_table_find(en, b"files", 5, ctypes.byref(text)) == 0,
           "find the message")
    args = (Arg * 1)(Arg(b"n", 1, None, 22))
    buffer = ctypes.create_string_buffer(64)
    info = FormatInfo()
    expect(lib.stbl_format_utf8(ru, text, args, 1, buffer, 64,
                                ctypes.byref(info)) == 0
           and buffer.value.decode() == "22 файла"
           and info.length == len("22 файла".encode()), "format")

    catalog = P()
    expect(lib.stbl_catalog_create(ctypes.byref(catalog)) == 0, "catalog")
    lib.stbl_catalog_add(catalog, de)
    lib.stbl_catalog_add(catalog, en)
    index = ctypes.c_size_t(9)
    expect(lib.stbl_catalog_find(catalog, b"greeting", 8, ctypes.byref(text),
                                 ctypes.byref(index)) == 0
           and index.value == 0 and utf8(text) == "Grüße 😀",
           "the first table's text")
    expect(lib.stbl_catalog_find(catalog, b"menu.quit", 9, ctypes.byref(text),
                                 ctypes.byref(index)) == 0
           and index.value == 1 and utf8(text) == "Quit", "a fallback")
    expect(lib.stbl_catalog_find(catalog, b"nope", 4, ctypes.byref(text),
                                 None) == 1, "missing everywhere")
    lib.stbl_catalog_free(catalog)
    lib.stbl_table_close(de)
    lib.stbl_table_close(en)
    del keep

    for what in failures:
        print("FAIL " + what)
    if not failures:
        print("stbl_ctypes_test: all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
