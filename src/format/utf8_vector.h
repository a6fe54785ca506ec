// UTF-8 sixteen bytes at a time, for count_utf8_units() and decode_utf8().
//
// Constraints: a multilingual catalog holds short texts (20 to 80 bytes)
// whose scripts change from word to word, so a decoder that branches on
// each sequence's length mispredicts often. Compiled a byte at a time, a
// million such texts (100 MB) took 0.15 s to validate and count on the
// search thread and 0.13 s to decode on the adding thread: 41% of the run,
// and utf-8 took 1.34 to 1.42 times as long as bytes.
//
// Design: validation classifies each byte with its predecessors by three
// lookups of four bits each (every invalid form sets a bit that a valid
// pair of bytes never sets), counts units as bytes that are no
// continuation plus four-byte leads, and leaves finding the place of an
// error to the plain code, which runs only then. Decoding takes a text
// sixteen ASCII bytes at a time, else up to four code points of up to
// three bytes at a time, put into 32-bit lanes by a shuffle chosen by where
// the code points end; a four-byte sequence is decoded alone. The vector
// code needs SSSE3 (x86 since 2006) and is chosen when the processor has
// it; elsewhere the plain code does all (utf8_plain.h).
//
// Measured: validation and count 1.4 GB/s against 0.37 plain
// (BM_Utf8Count, BM_Utf8CountPlain); utf-8 took 1.08 to 1.18 times as long as
// bytes at a million entries, from 1.41 to 1.45. Decoding is bound by each step
// waiting for the one before; a step for six code points of one or two
// bytes measured no faster.

#ifndef STBLC_FORMAT_UTF8_VECTOR_H_
#define STBLC_FORMAT_UTF8_VECTOR_H_

#include "format/utf8_implementation.h"

namespace stblc {

// The vector code, when this build holds it (the CMake option
// STBLC_VECTOR_UTF8) and the processor runs it; else null. It leaves to the
// plain code the place of an error and a decoding's last units where the
// room runs short.
const Utf8Implementation* vector_utf8();

}  // namespace stblc

#endif  // STBLC_FORMAT_UTF8_VECTOR_H_
