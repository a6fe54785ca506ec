"""An independent model of the STBL format, version 2, for checking what
stblc writes: the key hash and the file for a list of (key, text) pairs."""


def hash_key(key: bytes) -> int:
    """64-bit FNV-1 over the key with ASCII capitals folded."""
    h = 0xCBF29CE484222325
    for b in key:
        if 0x41 <= b <= 0x5A:
            b += 0x20
        h = ((h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF) ^ b
    return h


def units(text: bytes, encoding: str = "bytes") -> bytes:
    """The text's UTF-16 units, little-endian: one per byte (0x95 U+2022),
    by Windows-1252 (its five undefined bytes keep their value), or decoded
    from UTF-8."""
    if encoding == "utf-8":
        return text.decode("utf-8").encode("utf-16-le")
    out = bytearray()
    for b in text:
        if encoding == "windows-1252":
            try:
                unit = ord(bytes([b]).decode("cp1252"))
            except UnicodeDecodeError:
                unit = b
        else:
            unit = 0x2022 if b == 0x95 else b
        out += unit.to_bytes(2, "little")
    return bytes(out)


def stbl(pairs, encoding="bytes") -> bytes:
    """The file for (key, text) pairs added in order: later texts replace
    earlier ones of the same key hash in their place, and an empty text
    adds nothing. Texts are converted as units() says."""
    entries = {}
    for key, text in pairs:
        if text:
            entries[hash_key(key)] = text  # dicts keep first-insertion order
    out = bytearray(b"STBL\x02\0\0" + len(entries).to_bytes(4, "little"))
    out += b"\0" * 6
    for h, text in entries.items():
        text_units = units(text, encoding)
        out += h.to_bytes(8, "little")
        out += (len(text_units) // 2).to_bytes(4, "little") + text_units
    return bytes(out)


def stbl_size(pairs) -> int:
    """The file's size alone, without hashing: keys equal after folding
    ASCII capitals are one entry (a hash collision would make it smaller)."""
    lengths = {}
    for key, text in pairs:
        if text:
            lengths[key.lower()] = len(text)
    return 17 + sum(12 + 2 * n for n in lengths.values())
