// What tools/gen-plural-rules writes into plural_data.cc: one function per
// distinct rule set of the CLDR data, the rules of each locale it names
// and the parent locales within a language. Only plural.cc reads these.

#ifndef STBLC_MESSAGE_PLURAL_DATA_H_
#define STBLC_MESSAGE_PLURAL_DATA_H_

#include <string_view>

#include "message/plural.h"

namespace stblc {

struct PluralRules {
  PluralCategory (*cardinal)(const PluralOperands& operands);
  PluralCategory (*ordinal)(const PluralOperands& operands);
  unsigned char cardinal_mask;  // 1 << category for each category used
  unsigned char ordinal_mask;
};

namespace plural_data {

struct LocaleRules {
  std::string_view name;  // "pt_PT": language, Script, REGION, by '_'
  int rules;              // index in kRules
};

struct ParentLocale {
  std::string_view child;
  std::string_view parent;
};

extern const PluralRules kRules[];
extern const int kRuleCount;
extern const LocaleRules kLocales[];  // sorted by name
extern const int kLocaleCount;
extern const ParentLocale kParents[];  // sorted by child
extern const int kParentCount;
extern const char kCldrVersion[];

}  // namespace plural_data
}  // namespace stblc

#endif  // STBLC_MESSAGE_PLURAL_DATA_H_
