// UTF-8 a byte at a time (ASCII a word at a time): runs on any processor,
// and says where a text is not valid.

#ifndef STBLC_FORMAT_UTF8_PLAIN_H_
#define STBLC_FORMAT_UTF8_PLAIN_H_

#include "format/utf8_implementation.h"

namespace stblc {

const Utf8Implementation& plain_utf8();

}  // namespace stblc

#endif  // STBLC_FORMAT_UTF8_PLAIN_H_
