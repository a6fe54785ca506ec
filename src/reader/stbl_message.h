// Messages from STBL tables: a text that a reader or catalog found,
// formatted with arguments by a locale's plural rules (the message syntax
// and the formatter are message/message_format.h's; the rules are CLDR's,
// message/plural.h). Numbers are written with ASCII digits, '.' before the
// fraction digits and no grouping.
//
//   const stblc::StblLocale ru("ru_RU.UTF-8");  // once
//   if (auto found = catalog.find_key("files.count")) {
//     const stblc::StblMessage message(found->table->units(found->record));
//     const stblc::MessageArg args[] = {
//         stblc::MessageArg::integer_value("count", 21)};
//     std::string text;
//     if (message.format(ru, args, &text).ok()) show(text);  // "21 файл"
//   }

#ifndef STBLC_READER_STBL_MESSAGE_H_
#define STBLC_READER_STBL_MESSAGE_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "message/message_format.h"
#include "message/plural.h"
#include "stbl_reader.h"

namespace stblc {

// A locale's plural rules, found once from a name: a BCP 47 tag or a POSIX
// name ("pt-BR", "pt_BR.UTF-8", "zh-Hant-TW", "sr-Latn"), without regard
// to case, falling back by CLDR's parent locales to the language, then to
// the root rules (only `other`), which the default locale has too.
class StblLocale {
 public:
  StblLocale() = default;
  explicit StblLocale(std::string_view name)
      : rules_(plural_rules_for(name, &known_)) {}

  // Whether the name gave a locale the data has (false: the root rules).
  bool known() const { return known_; }
  const PluralRules* plural_rules() const { return rules_; }

 private:
  bool known_ = false;
  const PluralRules* rules_ = nullptr;  // null: the root's
};

// The CLDR release the plural rules come from ("41").
inline std::string_view cldr_version() { return plural_cldr_version(); }

// A text as the table holds it (little-endian, maybe unaligned) copied
// where the formatter reads it: into the object itself up to
// kLocalUnits units (no allocation), onto the heap beyond that. Keep it
// for as long as a FormatResult's `argument` is used: it views the copy.
class StblMessage {
 public:
  static constexpr size_t kLocalUnits = 4096;

  explicit StblMessage(StblUnits units);
  StblMessage(const StblMessage&) = delete;
  StblMessage& operator=(const StblMessage&) = delete;

  std::u16string_view text() const { return text_; }

  // As format_message(): into a buffer of `capacity` bytes or units with
  // the snprintf convention (FormatResult::length >= capacity: it did not
  // fit), the empty text on error.
  FormatResult format(const StblLocale& locale,
                      std::span<const MessageArg> args, char* out,
                      size_t capacity) const {
    return format_message(text_, locale.plural_rules(), args, out, capacity);
  }
  FormatResult format(const StblLocale& locale,
                      std::span<const MessageArg> args, char16_t* out,
                      size_t capacity) const {
    return format_message(text_, locale.plural_rules(), args, out, capacity);
  }
  // Into a string the caller may reuse: it grows only when the result
  // does not fit its capacity; empty on error.
  FormatResult format(const StblLocale& locale,
                      std::span<const MessageArg> args, std::string* out) const;
  FormatResult format(const StblLocale& locale,
                      std::span<const MessageArg> args,
                      std::u16string* out) const;

 private:
  std::u16string_view text_;
  std::u16string long_;  // a text longer than kLocalUnits
  std::array<char16_t, kLocalUnits> local_;
};

}  // namespace stblc

#endif  // STBLC_READER_STBL_MESSAGE_H_
