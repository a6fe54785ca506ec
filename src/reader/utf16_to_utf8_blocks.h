// UTF-16LE to UTF-8 a block of units at a time (utf16_to_utf8_blocks.cc).

#ifndef STBLC_READER_UTF16_TO_UTF8_BLOCKS_H_
#define STBLC_READER_UTF16_TO_UTF8_BLOCKS_H_

#include "reader/utf16_to_utf8_implementation.h"

namespace stblc {

// Blocks in 64-bit words: runs on any processor.
const Utf16To8Implementation& word_utf16_to_utf8();
// Blocks in SSE2 registers, where this build is for x86-64; else null.
const Utf16To8Implementation* sse2_utf16_to_utf8();

}  // namespace stblc

#endif  // STBLC_READER_UTF16_TO_UTF8_BLOCKS_H_
