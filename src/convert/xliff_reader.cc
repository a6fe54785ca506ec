/*
 * Reads XLIFF 1.2 or 2.0 with expat into a Catalog. The static callbacks forward each start, end
 * and character event to Reader, and every start pushes a Frame whose End tells end() what to do
 * when that element closes, so the frame stack mirrors the element nesting. Character data goes to
 * pieces_ (a source or target) or to sink_ (a note's or data's text). A unit's pieces, notes and
 * data are gathered into entry_ and resolved in end_unit; end_file then settles monolingual texts
 * for the file's entries. Only the first error is kept, and it stops the parser.
 */
#include "convert/xliff_reader.h"

#include <expat.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/xliff_common.h"
#include "diagnostic/diagnostic.h"

namespace stblc {
namespace {

using xliff::append_utf8;

// A piece of a source or target: text, or a 2.0 code's reference to its
// original data, resolved when the unit ends (its fallback, equiv or disp,
// where the unit has no such data).
struct Piece {
  // When true, ref names a 2.0 data id and text is the fallback used if that id has no data.
  bool is_ref = false;
  std::string text;  // the text, or the fallback
  std::string ref;
};

// Appends to the last text piece, or starts a new one after a ref, so expat's split character data
// merges: "a" then "b" give one piece "ab".
void add_text(std::vector<Piece>* pieces, std::string_view text) {
  if (pieces->empty() || pieces->back().is_ref) pieces->emplace_back();
  pieces->back().text += text;
}

// A code with no data reference becomes plain text from its fallback, so every ref piece names an
// id that resolve can look up.
void add_ref(std::vector<Piece>* pieces, std::string_view ref,
             std::string_view fallback) {
  if (ref.empty()) {
    add_text(pieces, fallback);
    return;
  }
  pieces->push_back({true, std::string(fallback), std::string(ref)});
}

// An element's name or attribute split at expat's separator.
struct Name {
  std::string_view ns;
  std::string_view local;
};
// Expat joins a namespaced name as URI, this byte, local name.
constexpr char kSeparator = '\x1F';

// A name with no separator has no namespace: "unit" gives {"", "unit"}, while
// "urn:oasis:names:tc:xliff:document:2.0" plus the separator plus "unit" gives that URI and
// "unit".
Name split(const XML_Char* name) {
  const std::string_view all(name);
  const size_t at = all.find(kSeparator);
  if (at == std::string_view::npos) return {{}, all};
  return {all.substr(0, at), all.substr(at + 1)};
}

// What an element's end does.
enum class End {
  kNothing,
  kSkip,  // a foreign or ignored subtree
  kXliff,
  kFile,
  kGroup,
  kUnit,
  kSegment,
  kSource,
  kTarget,
  kNote,
  kData,
  kText,  // appends end_text (1.2 <g>)
  kRef,   // appends end_ref with end_text as fallback (2.0 <pc>)
};

// One per open element, pushed in start() and popped in end(), including skipped ones, so the
// stack stays balanced; end_text and end_ref are used only by kText and kRef.
struct Frame {
  End end = End::kNothing;
  std::string end_text;
  std::string end_ref;
};

class Reader {
 public:
  Reader(std::string_view bytes, Catalog* catalog)
      : bytes_(bytes), catalog_(catalog) {}

  CatalogRead run();

 private:
  static void XMLCALL on_start(void* self, const XML_Char* name,
                               const XML_Char** attributes) {
    static_cast<Reader*>(self)->start(name, attributes);
  }
  static void XMLCALL on_end(void* self, const XML_Char*) {
    static_cast<Reader*>(self)->end();
  }
  static void XMLCALL on_text(void* self, const XML_Char* text, int length) {
    static_cast<Reader*>(self)->text(std::string_view(text, length));
  }
  // A DOCTYPE without a system or public id passes; entity declarations inside it are stopped by
  // on_entity.
  static void XMLCALL on_doctype(void* self, const XML_Char*,
                                 const XML_Char* system_id,
                                 const XML_Char* public_id, int) {
    if (system_id != nullptr || public_id != nullptr) {
      static_cast<Reader*>(self)->fail("external DTDs are refused");
    }
  }
  static void XMLCALL on_entity(void* self, const XML_Char* name, int,
                                const XML_Char*, int, const XML_Char*,
                                const XML_Char*, const XML_Char*,
                                const XML_Char*) {
    static_cast<Reader*>(self)->fail("entity declarations are refused ('" +
                                     std::string(name) + "')");
  }

  // The index can be negative outside an event; it is then 0, and it never exceeds the input size.
  size_t here() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    return at < 0 ? 0 : std::min(static_cast<size_t>(at), bytes_.size());
  }
  void fail(std::string message) { fail_at(here(), std::move(message)); }
  // Only the first message is kept; stopping the parser makes XML_Parse fail, and run() then
  // leaves this error in place of expat's own.
  void fail_at(size_t offset, std::string message) {
    if (!result_.error) result_.error = ConvertProblem{offset, message};
    XML_StopParser(parser_, XML_FALSE);
  }

  void start(const XML_Char* name, const XML_Char** attributes);
  void end();
  void text(std::string_view text);
  void start_inline(std::string_view name, Frame* frame);
  void begin_segment();
  void end_segment();
  void end_unit();
  void end_file();
  void note(std::string_view category, std::string text);

  // Looks in the attributes of the element being started, so it is only meaningful during start()
  // and start_inline(); the default empty ns matches unprefixed attributes.
  std::string_view attribute(std::string_view local,
                             std::string_view ns = {}) const {
    for (const XML_Char** a = attributes_; a != nullptr && *a != nullptr;
         a += 2) {
      const Name n = split(a[0]);
      if (n.local == local && n.ns == ns) return a[1];
    }
    return {};
  }
  // Tells a present but empty unprefixed attribute from an absent one, which attribute() cannot,
  // as both give an empty view.
  bool has_attribute(std::string_view local) const {
    for (const XML_Char** a = attributes_; a != nullptr && *a != nullptr;
         a += 2) {
      if (split(a[0]).local == local && split(a[0]).ns.empty()) return true;
    }
    return false;
  }
  void append_code_point(std::string_view hex);

  std::string_view bytes_;
  Catalog* catalog_;
  CatalogRead result_;
  XML_Parser parser_ = nullptr;
  const XML_Char** attributes_ = nullptr;
  std::vector<Frame> stack_;

  // 0 until the root element is read; every later start depends on it.
  int version_ = 0;  // 1 or 2, from the root
  // Depth inside a skipped subtree: each start there increments it and each kSkip end decrements
  // it.
  int skip_ = 0;     // inside a subtree that gives nothing
  int groups_ = 0;
  // The file: whether it names a target language or holds a target, and
  // its entries' indexes with whether each had a target.
  bool bilingual_ = false;
  // An index rather than a reference, as catalog_->entries keeps growing and may reallocate.
  struct FileEntry {
    size_t index;
    bool had_target;
    bool msgid_is_source;
  };
  std::vector<FileEntry> file_entries_;
  // Spans the whole read, so a key repeated in a later file also warns.
  std::set<std::string> keys_;

  // The unit.
  bool in_unit_ = false;
  CatalogEntry entry_;
  bool unit_has_target_ = false;
  bool msgid_is_source_ = false;
  // Whether a note for translators was read in this unit: the next one
  // goes on a line of its own even after an empty one, which the writer
  // gives for a note's empty line.
  bool note_read_ = false;
  // The key exactly, where the unit's attributes could not hold it.
  std::optional<std::string> key_from_note_;
  // Segments are appended in document order; resolved in end_unit.
  std::vector<Piece> unit_source_, unit_target_;
  // A 2.0 unit's data id to its text, cleared at each unit start.
  std::map<std::string, std::string> data_;
  // The segment (1.2: the trans-unit).
  bool in_segment_ = false;
  bool segment_has_target_ = false;
  std::vector<Piece> segment_source_, segment_target_;
  std::vector<Piece>* pieces_ = nullptr;  // where text goes
  std::string* sink_ = nullptr;           // a note's or data's text
  std::string note_category_;
  std::string data_id_;
  std::string sink_text_;
};

// Parses one to six hex digits: "1F600" gives 0x1F600, written as four UTF-8 bytes; "" or "12G" or
// more than six digits fails, as do values past U+10FFFF and surrogates. The bytes go to a note or
// data text before a source or target.
void Reader::append_code_point(std::string_view hex) {
  int32_t c = 0;
  bool good = !hex.empty() && hex.size() <= 6;
  for (char h : hex) {
    int digit = h >= '0' && h <= '9'   ? h - '0'
                : h >= 'a' && h <= 'f' ? h - 'a' + 10
                : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                       : -1;
    if (digit < 0) good = false;
    if (good) c = c * 16 + digit;
  }
  if (!good || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    fail("invalid code point '" + std::string(hex) + "'");
    return;
  }
  std::string utf8;
  append_utf8(c, &utf8);
  if (sink_ != nullptr) {
    *sink_ += utf8;
  } else if (pieces_ != nullptr) {
    add_text(pieces_, utf8);
  }
}

void Reader::begin_segment() {
  in_segment_ = true;
  segment_has_target_ = false;
  segment_source_.clear();
  segment_target_.clear();
}

// A segment without a target lends its source to the unit's target: segments "A"/"a" and "B"/none
// give the target "aB", and the unit counts as having a target.
void Reader::end_segment() {
  in_segment_ = false;
  unit_source_.insert(unit_source_.end(), segment_source_.begin(),
                      segment_source_.end());
  const std::vector<Piece>& target =
      segment_has_target_ ? segment_target_ : segment_source_;
  unit_target_.insert(unit_target_.end(), target.begin(), target.end());
  unit_has_target_ |= segment_has_target_;
}

// po:* and stblc:* notes are unescaped first. Outside a unit only notes outside any group are
// read, and of those only the PO header and header comments are kept. In a unit, PO categories
// fill their fields; any other note is joined to the entry's note after a line break, even after
// an empty note.
void Reader::note(std::string_view category, std::string text) {
  if (xliff::is_po_note(category)) text = xliff::unescape_po_note(text);
  if (!in_unit_) {
    // Notes of the file: the PO header rides there.
    if (groups_ > 0) return;
    if (category == xliff::kPoHeader) {
      catalog_->po_header = std::move(text);
    } else if (category == xliff::kPoHeaderComment) {
      catalog_->po_header_comments.push_back(std::move(text));
    }
    return;
  }
  CatalogEntry& e = entry_;
  if (category == xliff::kPoTranslator) {
    e.translator_comments.push_back(std::move(text));
  } else if (category == xliff::kPoReference) {
    e.references.push_back(std::move(text));
  } else if (category == xliff::kPoFlag) {
    e.flags.push_back(std::move(text));
  } else if (category == xliff::kPoMsgctxt) {
    e.msgctxt = std::move(text);
  } else if (category == xliff::kPoMsgid) {
    e.msgid = std::move(text);
  } else if (category == xliff::kPoMsgidIsSource) {
    msgid_is_source_ = true;
  } else if (category == xliff::kPoMsgidPlural) {
    e.msgid_plural = std::move(text);
  } else if (category == xliff::kPoMsgstr) {
    e.msgstr_plural.push_back(std::move(text));
  } else if (category == xliff::kPoPreviousMsgctxt) {
    e.previous_msgctxt = std::move(text);
  } else if (category == xliff::kPoPreviousMsgid) {
    e.previous_msgid = std::move(text);
  } else if (category == xliff::kPoPreviousMsgidPlural) {
    e.previous_msgid_plural = std::move(text);
  } else if (category == xliff::kPoObsolete) {
    e.obsolete = true;
  } else if (category == xliff::kKey) {
    key_from_note_ = std::move(text);
  } else {
    if (note_read_) e.note += '\n';
    e.note += text;
    note_read_ = true;
  }
}

// A ref whose id has no data takes its fallback text.
std::string resolve(const std::vector<Piece>& pieces,
                    const std::map<std::string, std::string>& data) {
  std::string out;
  for (const Piece& piece : pieces) {
    if (!piece.is_ref) {
      out += piece.text;
      continue;
    }
    const auto it = data.find(piece.ref);
    out += it != data.end() ? it->second : piece.text;
  }
  return out;
}

// A key carried in a stblc:key note replaces the one from attributes. A duplicate key gives a
// warning, yet its entry is still added.
void Reader::end_unit() {
  in_unit_ = false;
  if (key_from_note_) {
    entry_.key = std::move(*key_from_note_);
    key_from_note_.reset();
  }
  entry_.source = resolve(unit_source_, data_);
  // Without a target the text is left empty for now; end_file decides whether the source stands in
  // for it.
  entry_.text = unit_has_target_ ? resolve(unit_target_, data_) : "";
  entry_.has_text = unit_has_target_;
  if (unit_has_target_) bilingual_ = true;
  if (!keys_.insert(entry_.key).second) {
    result_.warnings.push_back(
        {entry_.offset, "duplicate key " + quoted_key(entry_.key)});
  }
  // The text is settled when the file's kind is known.
  file_entries_.push_back(
      {catalog_->entries.size(), unit_has_target_, msgid_is_source_});
  catalog_->entries.push_back(std::move(entry_));
}

// Called at the end of each file and of the root; after a file's call file_entries_ is empty, so
// the root's call changes nothing. Where neither the file nor any unit had a target, each entry's
// source becomes its text; in a bilingual file an entry without a target keeps an empty text with
// has_text false.
void Reader::end_file() {
  for (const auto& [index, had_target, msgid_is_source] : file_entries_) {
    CatalogEntry& e = catalog_->entries[index];
    if (!had_target && !bilingual_) {
      // Monolingual: the source is the text.
      e.text = std::move(e.source);
      e.source.clear();
      e.has_text = true;
    }
    if (msgid_is_source) e.msgid = e.source;
  }
  file_entries_.clear();
}

// Once an error is set or inside a skipped subtree, every element gets a kSkip frame so end()
// still pops and counts in step.
void Reader::start(const XML_Char* name, const XML_Char** attributes) {
  attributes_ = attributes;
  stack_.emplace_back();
  Frame& frame = stack_.back();
  if (skip_ > 0 || result_.error) {
    ++skip_;
    frame.end = End::kSkip;
    return;
  }
  const Name n = split(name);
  const size_t offset = here();
  // The version attribute's prefix decides first, then the namespace: "1.2" gives 1, while no
  // version under the 2.0 namespace gives 2.
  if (version_ == 0) {
    if (n.local != "xliff") {
      fail_at(offset, "not an XLIFF file: the root element is '" +
                          std::string(n.local) + "'");
      return;
    }
    const std::string_view version = attribute("version");
    if (version.starts_with("1.")) {
      version_ = 1;
    } else if (version.starts_with("2.")) {
      version_ = 2;
    } else if (version.empty() && n.ns == xliff::kNamespace12) {
      version_ = 1;
    } else if (version.empty() && n.ns == xliff::kNamespace20) {
      version_ = 2;
    } else {
      fail_at(offset, version.empty() ? "'xliff' without a version"
                                      : "unsupported XLIFF version '" +
                                            std::string(version) + "'");
      return;
    }
    if (version_ == 2) {
      std::string_view source = attribute("srcLang");
      std::string_view target = attribute("trgLang");
      // The placeholder language is not stored, so a catalog that names none gets none back.
      if (source != xliff::kUnknownLanguage) {
        catalog_->source_language = source;
      }
      if (target != xliff::kUnknownLanguage) {
        catalog_->target_language = target;
      }
      bilingual_ = !target.empty();
    }
    frame.end = End::kXliff;
    return;
  }
  // Elements of other vocabularies (2.0 modules, extensions) and 1.2's
  // alternatives and segmented copies give nothing.
  if ((!n.ns.empty() && n.ns != xliff::kNamespace12 &&
       n.ns != xliff::kNamespace20) ||
      n.local == "alt-trans" || n.local == "seg-source" ||
      n.local == "bin-unit") {
    // Set rather than incremented: skip_ is 0 here, as checked above.
    skip_ = 1;
    frame.end = End::kSkip;
    return;
  }
  // Inside a source, target, note or data, child elements are inline codes, not structure.
  if (pieces_ != nullptr || sink_ != nullptr) {
    start_inline(n.local, &frame);
    return;
  }
  if (n.local == "file") {
    if (version_ == 1) {
      std::string_view source = attribute("source-language");
      std::string_view target = attribute("target-language");
      // Only the first 1.2 file to name a language sets it; bilingual_ follows each file's own
      // target-language.
      if (catalog_->source_language.empty() &&
          source != xliff::kUnknownLanguage) {
        catalog_->source_language = source;
      }
      if (catalog_->target_language.empty() &&
          target != xliff::kUnknownLanguage) {
        catalog_->target_language = target;
      }
      bilingual_ = !target.empty();
    }
    frame.end = End::kFile;
  } else if (n.local == "group") {
    ++groups_;
    frame.end = End::kGroup;
  } else if ((version_ == 1 && n.local == "trans-unit") ||
             (version_ == 2 && n.local == "unit")) {
    // The inner unit's frame stays kNothing, so its end does nothing and its content goes to the
    // outer unit.
    if (in_unit_) return;  // a unit in a unit: not XLIFF; read the outer
    if (!has_attribute("id")) {
      fail_at(offset, "'" + std::string(n.local) + "' without an id");
      return;
    }
    in_unit_ = true;
    entry_ = CatalogEntry();
    msgid_is_source_ = false;
    note_read_ = false;
    entry_.offset = offset;
    const std::string_view name_attribute =
        attribute(version_ == 1 ? "resname" : "name");
    // resname or name is used when present, even if empty; only an absent one falls back to the
    // id.
    entry_.key = has_attribute(version_ == 1 ? "resname" : "name")
                     ? name_attribute
                     : attribute("id");
    unit_has_target_ = false;
    unit_source_.clear();
    unit_target_.clear();
    data_.clear();
    // A 1.2 trans-unit is a single segment of its own.
    if (version_ == 1) begin_segment();
    frame.end = End::kUnit;
  } else if (!in_unit_) {
    if (n.local == "note") {
      sink_text_.clear();
      sink_ = &sink_text_;
      note_category_ = attribute(version_ == 1 ? "from" : "category");
      frame.end = End::kNote;
    }
  } else if (version_ == 2 &&
             (n.local == "segment" || n.local == "ignorable")) {
    begin_segment();
    // 2.0 takes the state of the first segment that names one; 1.2 takes it from each target, the
    // last one winning.
    if (entry_.state.empty()) entry_.state = attribute("state");
    frame.end = End::kSegment;
  } else if (n.local == "source" && in_segment_) {
    segment_source_.clear();
    pieces_ = &segment_source_;
    frame.end = End::kSource;
  } else if (n.local == "target" && in_segment_) {
    segment_target_.clear();
    segment_has_target_ = true;
    if (version_ == 1) entry_.state = attribute("state");
    pieces_ = &segment_target_;
    frame.end = End::kTarget;
  } else if (n.local == "note") {
    sink_text_.clear();
    sink_ = &sink_text_;
    note_category_ = attribute(version_ == 1 ? "from" : "category");
    frame.end = End::kNote;
  } else if (n.local == "data" && version_ == 2) {
    sink_text_.clear();
    sink_ = &sink_text_;
    data_id_ = attribute("id");
    frame.end = End::kData;
  }
}

// A code inside a source or target (or a <cp> inside <data>).
void Reader::start_inline(std::string_view name, Frame* frame) {
  // A cp is honoured in a note or data too, where pieces_ is null.
  if (name == "cp" && version_ == 2) {
    append_code_point(attribute("hex"));
    return;
  }
  // In a note or data any other inline element adds nothing; its text still arrives through
  // text().
  if (pieces_ == nullptr) return;
  const auto first_of = [&](std::string_view a, std::string_view b) {
    const std::string_view first = attribute(a);
    return first.empty() ? attribute(b) : first;
  };
  if (version_ == 2) {
    if (name == "ph" || name == "sc" || name == "ec") {
      // The fallback is equiv, or disp where equiv is empty.
      add_ref(pieces_, attribute("dataRef"), first_of("equiv", "disp"));
    } else if (name == "pc") {
      add_ref(pieces_, attribute("dataRefStart"),
              first_of("equivStart", "dispStart"));
      frame->end = End::kRef;
      frame->end_ref = attribute("dataRefEnd");
      frame->end_text = first_of("equivEnd", "dispEnd");
    }
    return;
  }
  if (name == "x" || name == "bx" || name == "ex") {
    const std::string_view equiv = attribute("equiv-text");
    if (attribute("ctype") == xliff::kCodePointType) {
      append_code_point(equiv);
    } else {
      add_text(pieces_, equiv);
    }
  } else if (name == "g") {
    // Our own start and end attributes give back the original tags exactly.
    const std::string_view own_start = attribute("start", xliff::kOwnNamespace);
    frame->end = End::kText;
    if (!own_start.empty()) {
      add_text(pieces_, own_start);
      frame->end_text = attribute("end", xliff::kOwnNamespace);
      return;
    }
    // Another tool's: the tag its type names, where it names one.
    const std::string_view type = attribute("ctype");
    // ctype "bold" wraps in <b> and </b>; "x-html-span" wraps in <span> and </span>; an unknown
    // type adds nothing at either end.
    std::string tag = type == "bold"         ? "b"
                      : type == "italic"     ? "i"
                      : type == "underlined" ? "u"
                      : type.starts_with("x-html-")
                          ? std::string(type.substr(7))
                          : "";
    if (!tag.empty()) {
      add_text(pieces_, "<" + tag + ">");
      frame->end_text = "</" + tag + ">";
    }
  }
  // bpt, ept, ph, it: their content is the native code, read as text;
  // mrk and sub: their content is text.
}

// The frame is moved out before popping, so its end data outlives the pop.
void Reader::end() {
  assert(!stack_.empty());
  Frame frame = std::move(stack_.back());
  stack_.pop_back();
  switch (frame.end) {
    case End::kSkip:
      --skip_;
      break;
    case End::kFile:
    case End::kXliff:
      end_file();
      break;
    case End::kGroup:
      --groups_;
      break;
    case End::kUnit:
      if (version_ == 1) end_segment();
      end_unit();
      break;
    case End::kSegment:
      end_segment();
      break;
    case End::kSource:
    case End::kTarget:
      pieces_ = nullptr;
      break;
    case End::kNote:
      sink_ = nullptr;
      // sink_ is cleared first, so note() files the text without anything more being appended to
      // it.
      note(note_category_, std::move(sink_text_));
      sink_text_.clear();
      break;
    case End::kData:
      sink_ = nullptr;
      // A second data element with the same id replaces the first.
      data_[data_id_] = std::move(sink_text_);
      sink_text_.clear();
      break;
    case End::kText:
      // The end tag is added only while a source or target is still open.
      if (pieces_ != nullptr) add_text(pieces_, frame.end_text);
      break;
    case End::kRef:
      if (pieces_ != nullptr) add_ref(pieces_, frame.end_ref, frame.end_text);
      break;
    case End::kNothing:
      break;
  }
}

void Reader::text(std::string_view text) {
  if (skip_ > 0) return;
  if (sink_ != nullptr) {
    *sink_ += text;
  } else if (pieces_ != nullptr) {
    add_text(pieces_, text);
  }
}

CatalogRead Reader::run() {
  // Namespace processing is on, so names arrive split as split() expects.
  parser_ = XML_ParserCreateNS(nullptr, kSeparator);
  if (parser_ == nullptr) return {{}, ConvertProblem{0, "out of memory"}};
  // Nothing outside the bytes given is read: no parameter entities, no
  // external entities (no handler), and a DOCTYPE that declares an entity
  // or names an external DTD stops the parse before any expansion.
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetEntityDeclHandler(parser_, on_entity);
  XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, on_start, on_end);
  XML_SetCharacterDataHandler(parser_, on_text);

  std::string_view rest = bytes_;
  bool parsed = true;
  do {
    // XML_Parse takes an int length, so the input goes in chunks of at most INT_MAX / 2; the last
    // chunk is flagged final, and empty input makes one final call.
    const size_t chunk = std::min<size_t>(rest.size(), INT_MAX / 2);
    const bool last = chunk == rest.size();
    parsed = XML_Parse(parser_, rest.data(), static_cast<int>(chunk), last) ==
             XML_STATUS_OK;
    rest.remove_prefix(chunk);
  } while (parsed && !rest.empty());
  // Expat's own message is used only when no error of ours stopped the parse.
  if (!parsed && !result_.error) {
    result_.error =
        ConvertProblem{here(), XML_ErrorString(XML_GetErrorCode(parser_))};
  }
  XML_ParserFree(parser_);
  parser_ = nullptr;
  // result_ is moved out, so run() gives its result once.
  return std::move(result_);
}

}  // namespace

// Entries are appended to catalog, which also gets the languages and the PO header found.
CatalogRead read_xliff(std::string_view bytes, Catalog* catalog) {
  assert(catalog != nullptr);
  Reader reader(bytes, catalog);
  return reader.run();
}

}  // namespace stblc
