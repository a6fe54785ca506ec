// For the tests: format_message() and a CompiledMessage of the same text
// held to the same answer on every call, so that each test case runs
// through both.

#ifndef STBLC_MESSAGE_FORMAT_BOTH_H_
#define STBLC_MESSAGE_FORMAT_BOTH_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message/compiled_message.h"
#include "message/message_format.h"

namespace stblc {

// format_message()'s result, after checking that the compiled message
// gives the same result and writes the same units into a buffer of the
// same capacity (or, for a syntax error, that compiling finds the same).
template <typename Unit>
FormatResult format_both(std::u16string_view text, const PluralRules* rules,
                         std::span<const MessageArg> args, Unit* out,
                         size_t capacity) {
  std::vector<Unit> copy(capacity + 1, Unit{0x5A});
  const FormatResult r = format_message(text, rules, args, out, capacity);
  CompiledMessage compiled;
  const FormatResult c = compiled.compile(text);
  if (!r.ok() && r.error < MessageError::kMissingArgument) {
    EXPECT_EQ(c.error, r.error) << "compiling";
    EXPECT_EQ(c.offset, r.offset) << "compiling";
    return r;
  }
  EXPECT_TRUE(c.ok()) << "compiling: " << message_error_text(c.error);
  const FormatResult f = compiled.format(
      rules, args, capacity == 0 ? nullptr : copy.data(), capacity);
  EXPECT_EQ(f.error, r.error) << "compiled";
  EXPECT_EQ(f.offset, r.offset) << "compiled";
  EXPECT_EQ(f.length, r.length) << "compiled";
  EXPECT_EQ(std::u16string(f.argument), std::u16string(r.argument))
      << "compiled";
  if (capacity > 0) {
    size_t n = 0;
    while (out[n] != 0) ++n;
    EXPECT_EQ(std::basic_string<Unit>(copy.data(), n + 1),
              std::basic_string<Unit>(out, n + 1))
        << "compiled";
  }
  return r;
}

}  // namespace stblc

#endif  // STBLC_MESSAGE_FORMAT_BOTH_H_
