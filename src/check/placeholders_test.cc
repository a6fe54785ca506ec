#include "check/placeholders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stblc {
namespace {

std::u16string u16(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}
std::string ascii(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// The placeholders found, as "written" or "written=type@position".
std::vector<std::string> found(std::string_view text) {
  std::vector<std::string> out;
  for (const Placeholder& p : find_placeholders(u16(text))) {
    std::string shown = ascii(p.written);
    if (p.syntax == PlaceholderSyntax::kPrintf) {
      shown += "=" + p.type + "@" + std::to_string(p.position);
    } else if (p.syntax == PlaceholderSyntax::kBraces) {
      shown += "=" + ascii(p.name) + (p.type.empty() ? "" : "," + p.type);
    } else {
      shown += "=#" + std::to_string(p.position) + p.type;
    }
    out.push_back(shown);
  }
  return out;
}

TEST(Placeholders, FindsEachSyntax) {
  const struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"%s and %d", {"%s=s@1", "%d=d@2"}},
      {"%i %u %x %X %o %c %f %e %g %p",
       {"%i=d@1", "%u=u@2", "%x=x@3", "%X=x@4", "%o=o@5", "%c=c@6", "%f=f@7",
        "%e=e@8", "%g=g@9", "%p=p@10"}},
      {"%5.2f %-10s %lld %ls %+05d %#x",
       {"%5.2f=f@1", "%-10s=s@2", "%lld=lld@3", "%ls=ls@4", "%+05d=d@5",
        "%#x=x@6"}},
      {"%*d %.*s", {"%*d=int@1", "%*d=d@2", "%.*s=int@3", "%.*s=s@4"}},
      {"%2$s %1$d", {"%2$s=s@2", "%1$d=d@1"}},
      {"100%% sure, 50% off", {}},  // %% a literal, "% o" not a conversion
      // %% and the 0 flag next to conversion letters
      {"%%d %%s%%", {}},
      {"%%%d %%%%s", {"%d=d@1"}},
      {"%0d %05.1f %-0x", {"%0d=d@1", "%05.1f=f@2", "%-0x=x@3"}},
      {"%0 %0%", {}},
      {"%0$d %00d", {"%00d=d@1"}},
      {"%1 of %2, %L3", {"%1=#1", "%2=#2", "%L3=#3L"}},
      {"%1d", {"%1d=d@1"}},  // printf first: width 1
      {"%99 and %100", {"%99=#99", "%10=#10"}},
      {"{0} {name} {0,number} {user.id}",
       {"{0}=0", "{name}=name", "{0,number}=0,number", "{user.id}=user.id"}},
      {"{{literal}} { spaced } {} {a b}", {}},
      {"% and { alone", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found(c.text), c.want) << c.text;
  }
}

// compare_placeholders() as "added:X", "retyped:X<Y", "dropped:Y", "mixed".
std::vector<std::string> differences(std::string_view base,
                                     std::string_view translation) {
  std::vector<std::string> out;
  for (const PlaceholderDifference& d :
       compare_placeholders(u16(base), u16(translation))) {
    switch (d.change) {
      case PlaceholderChange::kAdded:
        out.push_back("added:" + ascii(d.translation));
        break;
      case PlaceholderChange::kRetyped:
        out.push_back("retyped:" + ascii(d.translation) + "<" + ascii(d.base));
        break;
      case PlaceholderChange::kDropped:
        out.push_back("dropped:" + ascii(d.base));
        break;
      case PlaceholderChange::kMixed:
        out.push_back("mixed");
        break;
    }
  }
  return out;
}

TEST(Placeholders, ComparesTranslationWithBase) {
  const struct {
    const char* base;
    const char* translation;
    std::vector<std::string> want;
  } cases[] = {
      // printf, plain forms by order
      {"%d items", "%d Dinge", {}},
      {"%d items", "%i Dinge", {}},  // the same type
      {"%d items", "%s Dinge", {"retyped:%s<%d"}},
      {"%d items", "%ld Dinge", {"retyped:%ld<%d"}},
      {"%s has %d", "%d hat %s", {"retyped:%d<%s", "retyped:%s<%d"}},
      {"%s", "%s %s", {"added:%s"}},
      {"%s and %s", "%s", {"dropped:%s"}},
      {"%5.2f", "%.1f", {}},  // width and precision may change
      // positional forms by position and type
      {"%1$s %2$d", "%2$d %1$s", {}},
      {"%1$s %2$d", "%2$s %1$s", {"retyped:%2$s<%2$d"}},
      {"%1$s and %1$s", "%1$s", {}},  // the same placeholder twice
      {"%s %d", "%2$d %1$s", {}},     // positional against plain
      {"%s %d", "%2$d %s", {"mixed"}},
      // braces as a multiset of names
      {"{count} items", "{count} Dinge", {}},
      {"{count} items", "{cout} Dinge", {"added:{cout}", "dropped:{count}"}},
      {"{0,number}", "{0,date}", {"retyped:{0,date}<{0,number}"}},
      {"{a} {a}", "{a}", {"dropped:{a}"}},
      {"{a}", "{a} {a}", {"added:{a}"}},
      {"{{a}}", "{b}", {}},  // literals: the base has none
      // numbered by number
      {"%1 of %2", "%2 von %1", {}},
      {"%1 of %2", "%1 von %3", {"added:%3", "dropped:%2"}},
      {"%L1", "%1", {"retyped:%1<%L1"}},
      // only the base's syntaxes are read in the translation
      {"Save", "Speichern 100%", {}},
      {"%d%%", "%d %", {}},
      {"%d%%s", "%d%s", {"added:%s"}},
      {"%%d %s", "%s %%d", {}},
      {"%0d", "%d", {}},  // a flag may change
      {"{n} left", "{n} restant à 50%", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(differences(c.base, c.translation), c.want)
        << c.base << " / " << c.translation;
  }
}

}  // namespace
}  // namespace stblc
