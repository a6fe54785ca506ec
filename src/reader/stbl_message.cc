/*
 * Copies a table's text into the message's own storage and formats it into a std::string or
 * std::u16string. Formatting calls the buffer formatter once, or twice when the first result does
 * not fit.
 */
#include "stbl_message.h"

#include <cassert>

namespace stblc {

StblMessage::StblMessage(StblUnits units) {
  char16_t* copy = local_.data();
  if (units.length > kLocalUnits) {
    long_.resize(units.length);
    copy = long_.data();
  }
  for (size_t i = 0; i < units.length; ++i) copy[i] = units[i];
  text_ = std::u16string_view(copy, units.length);
}

namespace {

// Formats into the string's whole size, then once more at the length the
// result needs when that did not fit.
template <typename String>
FormatResult format_into_string(const StblMessage& message,
                                const StblLocale& locale,
                                std::span<const MessageArg> args, String* out) {
  assert(out);
  // Trying the capacity the string already has first lets a reused string format without
  // allocating.
  out->resize(out->capacity());
  FormatResult result = message.format(locale, args, out->data(), out->size());
  // With the snprintf convention, a length equal to the size also did not fit, because the
  // terminator needs one more unit. For example, a length of 16 in 16 units grows the string to
  // 17.
  if (result.ok() && result.length >= out->size()) {
    out->resize(result.length + 1);
    result = message.format(locale, args, out->data(), out->size());
  }
  // Drops the terminator and any unused room, and leaves the string empty on error.
  out->resize(result.ok() ? result.length : 0);
  return result;
}

}  // namespace

FormatResult StblMessage::format(const StblLocale& locale,
                                 std::span<const MessageArg> args,
                                 std::string* out) const {
  return format_into_string(*this, locale, args, out);
}

FormatResult StblMessage::format(const StblLocale& locale,
                                 std::span<const MessageArg> args,
                                 std::u16string* out) const {
  return format_into_string(*this, locale, args, out);
}

}  // namespace stblc
