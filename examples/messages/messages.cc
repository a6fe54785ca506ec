// messages TABLE...: the message texts of examples/messages formatted
// through the C++ reader, as messages.c does through the C interface (the
// same output): each table's language (its file name: lang/ru.stbl is
// Russian) with the first table as the fallback; a text that fell back is
// formatted by the first table's language, and marked with it.
#include <stblc/stbl_catalog.h>
#include <stblc/stbl_message.h>
#include <stblc/stbl_reader.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A table's language: its file name without the folder and ".stbl".
std::string language_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path.substr(0, path.find('.')));
}

struct Language {
  std::string name;
  stblc::StblLocale locale;
  stblc::StblCatalog catalog;  // its table, then the first table
};

// Formats the text of key for one language and prints it.
bool show(const Language& language, const Language& first, std::string_view key,
          const std::string& shown, std::span<const stblc::MessageArg> args,
          std::string* result) {
  const auto found = language.catalog.find_key(key);
  if (!found) {
    std::fprintf(stderr, "no key '%.*s'\n", int(key.size()), key.data());
    return false;
  }
  // A text that fell back is in the first table's language.
  const Language& text_language = found->table_index == 0 ? language : first;
  const stblc::StblMessage message(found->table->units(found->record));
  const stblc::FormatResult formatted =
      message.format(text_language.locale, args, result);
  if (!formatted.ok()) {
    const std::string_view error = stblc::message_error_text(formatted.error);
    std::fprintf(stderr, "%.*s: %.*s at unit %zu\n", int(key.size()),
                 key.data(), int(error.size()), error.data(), formatted.offset);
    return false;
  }
  std::printf("%s %.*s %s", language.name.c_str(), int(key.size()), key.data(),
              shown.c_str());
  if (found->table_index > 0) std::printf(" (%s)", first.name.c_str());
  std::printf(": %s\n", result->c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TABLE...\n", argv[0]);
    return 2;
  }
  std::vector<stblc::StblReader> tables(static_cast<size_t>(argc - 1));
  std::vector<Language> languages(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!tables[i].open(argv[i + 1])) {
      std::fprintf(stderr, "%s: offset %zu: %s\n", argv[i + 1],
                   tables[i].error().offset, tables[i].error().message.c_str());
      return 1;
    }
    languages[i].name = language_of(argv[i + 1]);
    languages[i].locale = stblc::StblLocale(languages[i].name);
  }
  for (size_t i = 0; i < tables.size(); ++i) {
    languages[i].catalog.add(tables[i]);
    if (i > 0) languages[i].catalog.add(tables[0]);
  }
  using stblc::MessageArg;
  const std::string_view numbers[] = {"0",  "1",  "2",   "5",
                                      "11", "21", "101", "1.5"};
  const int places[] = {1, 2, 3, 11, 21, 22, 23};
  struct Sharer {
    const char* name;
    const char* gender;
    int count;
  };
  const Sharer sharers[] = {
      {"Ana", "female", 1}, {"Ben", "male", 2}, {"Sam", "", 5}};
  std::string result;  // reused: it grows only when a result needs it
  bool ok = true;
  for (const Language& language : languages) {
    for (const std::string_view number : numbers) {
      // A number with a fraction is given as its decimal text, whose
      // digits count for the plural rules.
      const MessageArg count =
          number.find('.') != std::string_view::npos
              ? MessageArg::decimal("count", number)
              : MessageArg::integer_value("count",
                                          std::stoll(std::string(number)));
      ok &= show(language, languages[0], "files.count", std::string(number),
                 {&count, 1}, &result);
    }
    for (const int place : places) {
      const MessageArg arg = MessageArg::integer_value("place", place);
      ok &= show(language, languages[0], "race.place", std::to_string(place),
                 {&arg, 1}, &result);
    }
    for (const Sharer& sharer : sharers) {
      const MessageArg args[] = {
          MessageArg::string("name", sharer.name),
          MessageArg::string("gender", sharer.gender),
          MessageArg::integer_value("count", sharer.count)};
      ok &= show(language, languages[0], "files.shared", sharer.name, args,
                 &result);
    }
  }
  return ok ? 0 : 1;
}
