// The message formatter on any text. Nothing may crash; every error's
// offset lies inside the text; a text check_message() accepts formats
// without error once every argument it reports is given a value of its
// kind, to UTF-8 and UTF-16 alike, and a smaller buffer holds a prefix of
// the same result with the same length reported.
//
// The input's bytes are the text's units (Latin-1), but for 0xFF, after
// which two bytes give a unit (little-endian): surrogates and any other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "message/compiled_message.h"
#include "message/message_format.h"

namespace {

std::u16string units(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      text += static_cast<char16_t>(data[i + 1] | data[i + 2] << 8);
      i += 2;
    } else {
      text += static_cast<char16_t>(data[i]);
    }
  }
  return text;
}

// UTF-16 as UTF-8, a lone surrogate as U+FFFD, as the formatter writes.
std::string utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
          s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool has_surrogate(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using stblc::MessageArg;
  using stblc::MessageArgType;
  const std::u16string text = units(data, size);
  const char* const locales[] = {"en", "ru", "ar"};
  const stblc::PluralRules* rules = stblc::plural_rules_for(locales[size % 3]);

  // Without arguments: only the text's errors or missing arguments.
  char16_t small[8];
  const stblc::FormatResult bare =
      stblc::format_message(text, rules, {}, small, std::size(small));
  if (!bare.ok() && bare.offset >= text.size()) __builtin_trap();

  const stblc::MessageParse parse = stblc::check_message(text);
  if (!parse.ok()) {
    if (parse.offset >= text.size() || bare.ok()) __builtin_trap();
  }
  // The text's first error is found alike by both, unless an argument
  // missing before it ended the formatting.
  if (bare.error < stblc::MessageError::kMissingArgument &&
      (bare.error != parse.error || bare.offset != parse.offset)) {
    __builtin_trap();
  }
  // A compiled message finds the same first error, and formats as the
  // text does, whole and cut short (the bare call, with no arguments).
  stblc::CompiledMessage compiled;
  const stblc::FormatResult compile = compiled.compile(text);
  if (compile.error != parse.error || compile.offset != parse.offset) {
    __builtin_trap();
  }
  if (parse.ok()) {
    char16_t same[std::size(small)] = {};
    const stblc::FormatResult again =
        compiled.format(rules, {}, same, std::size(same));
    if (again.error != bare.error || again.offset != bare.offset ||
        again.length != bare.length ||
        std::u16string_view(same) != std::u16string_view(small)) {
      __builtin_trap();
    }
  }
  if (!parse.ok()) return 0;
  // Arguments for every use: numbers where a number is read, strings for
  // selects and plain uses; none where a name is used both ways.
  std::vector<std::string> names;
  std::vector<MessageArg> args;
  for (const stblc::MessageArgUse& use : parse.uses) {
    if (use.offset >= text.size() || text[use.offset] != u'{' ||
        use.name.empty()) {
      __builtin_trap();
    }
    if (has_surrogate(use.name)) return 0;
  }
  names.reserve(parse.uses.size());
  for (const stblc::MessageArgUse& use : parse.uses) {
    names.push_back(utf8(use.name));
  }
  for (size_t i = 0; i < parse.uses.size(); ++i) {
    bool number = false;
    bool select = false;
    for (size_t j = 0; j < parse.uses.size(); ++j) {
      if (names[j] != names[i]) continue;
      const MessageArgType type = parse.uses[j].type;
      number |= type == MessageArgType::kNumber ||
                type == MessageArgType::kPlural ||
                type == MessageArgType::kSelectOrdinal;
      select |= type == MessageArgType::kSelect;
    }
    if (number && select) return 0;
    if (number) {
      args.push_back(
          size % 2 ? MessageArg::integer_value(names[i], int64_t(size) - 3)
                   : MessageArg::decimal(names[i], "21.50"));
    } else {
      args.push_back(MessageArg::string(names[i], size % 2 ? "other" : "é"));
    }
  }
  std::vector<char16_t> out16(4 * text.size() + 64);
  const stblc::FormatResult r16 =
      stblc::format_message(text, rules, args, out16.data(), out16.size());
  if (!r16.ok()) __builtin_trap();
  if (r16.length >= out16.size()) return 0;  // long arguments repeated
  std::vector<char> out8(3 * out16.size());
  const stblc::FormatResult r8 =
      stblc::format_message(text, rules, args, out8.data(), out8.size());
  if (!r8.ok() || out8[r8.length] != 0) __builtin_trap();
  const std::u16string_view whole(out16.data(), r16.length);
  if (utf8(whole) != std::string_view(out8.data(), r8.length)) {
    __builtin_trap();
  }
  // The compiled message with arguments: the same units, both forms.
  std::vector<char16_t> compiled16(out16.size());
  std::vector<char> compiled8(out8.size());
  if (compiled.format(rules, args, compiled16.data(), compiled16.size())
              .length != r16.length ||
      compiled.format(rules, args, compiled8.data(), compiled8.size()).length !=
          r8.length ||
      std::u16string_view(compiled16.data(), r16.length) != whole ||
      std::string_view(compiled8.data(), r8.length) !=
          std::string_view(out8.data(), r8.length)) {
    __builtin_trap();
  }
  const stblc::FormatResult cut =
      stblc::format_message(text, rules, args, small, std::size(small));
  // The text may hold zeros: the prefix is what fits, units or a pair.
  size_t kept = std::min(r16.length, std::size(small) - 1);
  if (kept > 0 && kept < r16.length && whole[kept - 1] >= 0xD800 &&
      whole[kept - 1] <= 0xDBFF) {
    --kept;
  }
  if (cut.length != r16.length || small[kept] != 0 ||
      whole.substr(0, kept) != std::u16string_view(small, kept)) {
    __builtin_trap();
  }
  return 0;
}
