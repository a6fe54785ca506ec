#include "check/placeholders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/rules.h"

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
      shown.append("=").append(p.type).append("@");
      shown.append(std::to_string(p.position));
      if (!p.flags.empty()) shown.append("/").append(p.flags);
    } else if (p.syntax == PlaceholderSyntax::kBraces) {
      shown.append("=").append(ascii(p.name));
      if (!p.type.empty()) shown.append(",").append(p.type);
    } else {
      shown.append("=#").append(std::to_string(p.position)).append(p.type);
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
       {"%5.2f=f@1", "%-10s=s@2/-", "%lld=lld@3", "%ls=ls@4", "%+05d=d@5/+0",
        "%#x=x@6/#"}},
      {"%*d %.*s", {"%*d=int@1", "%*d=d@2", "%.*s=int@3", "%.*s=s@4"}},
      {"%2$s %1$d", {"%2$s=s@2", "%1$d=d@1"}},
      {"100%% sure, 50% off", {}},  // %% a literal, "% o" not a conversion
      // %% and the 0 flag next to conversion letters
      {"%%d %%s%%", {}},
      {"%%%d %%%%s", {"%d=d@1"}},
      {"%0d %05.1f %-0x", {"%0d=d@1", "%05.1f=f@2/0", "%-0x=x@3"}},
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
      // The flags that change what a conversion prints.
      {"%#lx %#d %+d %+u %05d %-5s %-05d %'d",
       {"%#lx=lx@1/#", "%#d=d@2", "%+d=d@3/+", "%+u=u@4", "%05d=d@5/0",
        "%-5s=s@6/-", "%-05d=d@7/-", "%'d=d@8"}},
      // %m and a program's own conversions take no argument.
      {"%s: %m", {"%s=s@1", "%m=m@0"}},
      {"%B: %s %pA %C", {"%B=B@0", "%s=s@1", "%pA=pA@0", "%C=lc@2"}},
      {"%1$P: %2$s", {"%1$P=P@1", "%2$s=s@2"}},
      // printf forms that are text.
      {"Invalid %-encoding, %-e, %time, %MEM, %.PRECf", {}},
      {"%snumbers %ubit %detik %XError",
       {"%s=s@1", "%u=u@2", "%d=d@3", "%X=x@4"}},
      // Braces that are text: not standing alone, not a name, a type that
      // is none, capitals of a command line's help.
      {"\\x{41} x{2,3} ${HOME} \\N{name} {dis}able a{0}", {}},
      {"x{1}", {}},
      {"{a,b} {ascending,descending} {...} {2x} {INTEGER} {0,numbers}", {}},
      {"({0}) «{name}» {n, plural, one {# file} other {{n} files}}",
       {"{0}=0", "{name}=name",
        "{n, plural, one {# file} other {{n} "
        "files}}=n,plural"}},
      {"{0,number,integer} {user.id}",
       {"{0,number,integer}=0,number,integer", "{user.id}=user.id"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found(c.text), c.want) << c.text;
  }
}

// compare_placeholders() as "added:X", "retyped:X<Y", "reflagged:X<Y",
// "dropped:Y", "mixed:X,Y", "literal:%%", "notdate:X".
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
      case PlaceholderChange::kReflagged:
        out.push_back("reflagged:" + ascii(d.translation) + "<" +
                      ascii(d.base));
        break;
      case PlaceholderChange::kMixed:
        out.push_back("mixed:" + ascii(d.translation) + "," + ascii(d.base));
        break;
      case PlaceholderChange::kLiteralDropped:
        out.push_back("literal:" + ascii(d.base));
        break;
      case PlaceholderChange::kNotDate:
        out.push_back("notdate:" + ascii(d.translation));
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
      {"%s %d", "%2$d %s", {"mixed:%2$d,%s"}},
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
      // printf is read in any translation; braces and numbered only
      // where the base has them
      {"Save", "Speichern 100%", {}},
      {"cannot pread pack file",
       "Kann Paketdatei %s nicht lesen",
       {"added:%s"}},
      {"Failed to truncate file", "Klarte ikke forkorte fila %s", {"added:%s"}},
      {"Save", "Speichern {0} %1", {}},
      {"%d%%", "%d %", {"literal:%%"}},
      {"%d%%s", "%d%s", {"added:%s", "literal:%%"}},
      {"%%d %s", "%s %%d", {}},
      {"{n} left", "{n} restant à 50%", {}},
      // percent signs that are text
      {"Invalid %-encoding in URI", "Codificació %-e no vàlida", {}},
      {"%time", "%aika", {}},  // a base that writes '%' before words
      {"%time %function", "%time %function", {}},
      {"IUse%", "%IUtil", {}},
      {"%s key uses an unsafe (%u bit) hash",
       "%s klíč používá nebezpečný (%ubitový) hash",
       {}},
      // flags and length modifiers that print otherwise
      {"%0d", "%d", {}},  // '0' without a width prints alike
      {"%5d", "%-5d", {"reflagged:%-5d<%5d"}},
      {"%-10s", "%-12s", {}},  // widths may change
      {"flags: %#lx", "Flags: %lx", {"reflagged:%lx<%#lx"}},
      {"%02d:%02d", "%2d:%02d", {"reflagged:%2d<%02d"}},
      {"%+d", "%d", {"reflagged:%d<%+d"}},
      {"%#d", "%d", {}},  // '#' prints nothing else on %d
      {"%04lo", "%04lu", {"retyped:%04lu<%04lo"}},
      {"%x", "%X", {}},
      {"%.*s", "%-*s", {"reflagged:%-*s<%.*s"}},
      // a '*' and its conversion are one placeholder
      {"%.*s not found", "nicht gefunden", {"dropped:%.*s"}},
      {"%*d|", "%d|", {"retyped:%d<%*d"}},
      {"%s: %.*s", "%s:", {"dropped:%.*s"}},
      // %m, and a program's own conversions
      {"cannot open %s: %m", "%s: %m kann nicht geöffnet werden", {}},
      {"cannot open %s: %m", "kann %s nicht öffnen", {"dropped:%m"}},
      {"cannot open %s", "kann %s nicht öffnen: %m", {}},
      {"%B: corrupt section %s", "%s: section %B corrompue", {}},
      {"corrupt %s section in %B",
       "phần %s bị hỏng trong %b",
       {"retyped:%b<%B"}},
      {"%F%P: %pB: could not read symbols",
       "%F%F: %pB: no se pueden leer",
       {"added:%F", "dropped:%P"}},
      {"%s", "%s %B", {}},  // own letters only where the base has some
      // numbering a plain base: by position and type, own letters counted
      // as the translator counts them
      {"%P: %s cannot be used with %s", "%1$P: %3$s ne peut pas %2$s", {}},
      {"%P: %s cannot be used with %s",
       "%1$P: %3$s ne peut pas %2$d",
       {"retyped:%2$d<%s"}},
      // date formats: only forms that are no date conversion
      {"%a %b %e %H:%M:%S %Y", "%a %d. %b %Y %T %Z", {}},
      {"%m/%d/%y", "%Od-%Om-%Oy", {}},
      {"%d.%m.%Y", "%Y年%m月%d日 (%a)", {}},
      {"Yesterday at %H:%M", "Gestern um %-H.%M Uhr", {}},
      {"%H:%M",
       "%H:%M %s %lu %i %5.2f",
       {"notdate:%lu", "notdate:%i", "notdate:%5.2f"}},
      {"%-e %b %Y", "%O-e %b %OY", {"notdate:%O"}},
      {"%H:%M 100%%", "%H.%M 100%", {"literal:%%"}},
      // texts that are no date format
      {"%B:%u: bad checksum", "%B:%d: sai", {"retyped:%d<%u"}},
      {"read %lu bytes in %H", "%lu Bytes", {"dropped:%H"}},
      // braces the base treats as text are not compared
      {"character value in \\x{...} sequence is too large",
       "el valor en \\x{…} es demasiado largo",
       {}},
      {"references of the form $VARIABLE or ${VARIABLE}",
       "Referenzen der Form $VARIABLE oder ${VARIABLE_DE}",
       {}},
      {"cannot combine any two of {ascii,ebcdic,ibm}",
       "ascii、ebcdic、ibm のどの2個も",
       {}},
      {"  {INTEGER}   repeat the pattern",
       "  {GANZZAHL}  Muster wiederholen",
       {}},
      {"{n, plural, one {# file} other {# files}}",
       "{n, plural, one {# Datei} other {# Dateien}}",
       {}},
      {"{count} files",
       "{count, plural, one {# Datei} other {# Dateien}}",
       {"retyped:{count, plural, one {# Datei} other {# Dateien}}<{count}"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(differences(c.base, c.translation), c.want)
        << c.base << " / " << c.translation;
  }
}

}  // namespace
}  // namespace stblc

namespace stblc {
namespace {

// The messages, as compare_texts() gives them: "check@at: message".
TEST(Placeholders, Messages) {
  const struct {
    const char* base;
    const char* translation;
    std::vector<std::string> want;
  } cases[] = {
      {"cannot pread pack file",
       "Kann Paketdatei %s nicht lesen",
       {"placeholders@16: placeholder '%s' is not in the base text"}},
      {"flags: %#lx",
       "Flags: %lx",
       {"placeholders@7: placeholder '%lx' has other flags than the base's "
        "'%#lx'"}},
      {"%.*s: %d",
       "%d",
       {"placeholders@0: placeholder '%d' is of another type than the "
        "base's '%.*s'",
        "placeholders@0: the base's placeholder '%d' is missing"}},
      {"%.*s not found",
       "nicht gefunden",
       {"placeholders@0: the base's placeholder '%.*s' is missing"}},
      {"%1$s %2$s",
       "%2$s %d",
       {"placeholders@0: the text mixes positional and plain printf "
        "placeholders: '%2$s', '%d'"}},
      {"merge:\n%%s",
       "fusion:\n%s",
       {"placeholders@8: placeholder '%s' is not in the base text",
        "placeholders@0: the base's literal '%%' is missing"}},
      {"%H:%M", "%H:%M (%s)", {}},
      {"%H:%M",
       "%H:%M (%i)",
       {"placeholders@7: '%i' is no date or time conversion, and the base "
        "is a date format"}},
  };
  for (const auto& c : cases) {
    std::vector<TextFinding> found;
    compare_texts(u16(c.base), u16(c.translation), &found);
    std::vector<std::string> got;
    for (const TextFinding& f : found) {
      got.push_back(std::string(check_name(f.rule)) + "@" +
                    std::to_string(f.at) + f.message);
    }
    EXPECT_EQ(got, c.want) << c.base << " / " << c.translation;
  }
}

}  // namespace
}  // namespace stblc
