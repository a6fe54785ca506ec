// Where the next unit of a message's syntax (' { } #) stands in its text:
// most of a text is text, passed over 8 units at a time where the
// processor has SSE2 (every x86-64), else one at a time. Both are here so
// that tests hold the fast one to the plain one; next_syntax() is the
// fast one where it exists.

#ifndef STBLC_MESSAGE_SYNTAX_SCAN_H_
#define STBLC_MESSAGE_SYNTAX_SCAN_H_

#include <cstddef>
#include <string_view>

namespace stblc {

// The first of ' { } # in s from `from` on (from <= s.size()); s.size()
// if none.
size_t next_syntax_plain(std::u16string_view s, size_t from);
#ifdef __SSE2__
size_t next_syntax_vector(std::u16string_view s, size_t from);
inline size_t next_syntax(std::u16string_view s, size_t from) {
  return next_syntax_vector(s, from);
}
#else
inline size_t next_syntax(std::u16string_view s, size_t from) {
  return next_syntax_plain(s, from);
}
#endif

}  // namespace stblc

#endif  // STBLC_MESSAGE_SYNTAX_SCAN_H_
