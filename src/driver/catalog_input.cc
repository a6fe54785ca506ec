#include "driver/catalog_input.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "convert/po_reader.h"
#include "convert/xliff_reader.h"
#include "format/hash_key.h"
#include "format/text_encoding.h"
#include "scan/line_tracker.h"
#include "table/hashed_adder.h"

namespace stblc {
namespace {

bool ends_with_any_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s.remove_prefix(s.size() - suffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != suffix[i]) {
      return false;
    }
  }
  return true;
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Below this size a PO file is read and added on one thread: a second
// one costs more than it saves.
constexpr size_t kPipeThreshold = 1 << 20;

// An entry as the table takes it: the key's hashes, the text's UTF-16
// length in a UTF-8 table, and the entry's line and column, worked out
// where the entry was read.
struct PreparedEntry {
  std::string_view key;
  std::string_view text;
  size_t offset;
  KeyHashes hashes;
  Utf8Count utf8;
  Origin origin;
};

// What a reader thread works out of an entry, so that the thread that
// adds it does no more than add.
class EntryPreparer {
 public:
  EntryPreparer(std::string_view bytes, uint32_t file, bool utf8_table)
      : lines_(bytes), file_(file), utf8_table_(utf8_table) {}

  PreparedEntry prepare(std::string_view key, std::string_view text,
                        size_t offset) {
    uint64_t line = 0;
    uint64_t column = 0;
    lines_.position(offset, &line, &column);
    return {
        key,
        text,
        offset,
        hash_key_twice(key),
        utf8_table_ ? count_utf8_units(text) : Utf8Count{},
        Origin{file_,
               static_cast<uint32_t>(std::min<uint64_t>(line, UINT32_MAX)),
               static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX))}};
  }

 private:
  LineTracker lines_;  // entries come in file order
  uint32_t file_;
  bool utf8_table_;
};

// Entries handed from the thread that reads a PO file to the one that adds
// them to the table, in batches (one lock per batch, not per entry), at
// most kBatches of them waiting so that memory stays bounded.
class EntryPipe {
 public:
  void put(const PreparedEntry& entry) {
    filling_.bytes.append(entry.key);
    filling_.bytes.append(entry.text);
    filling_.entries.push_back(entry);
    if (filling_.entries.size() == kBatchEntries) hand_over();
  }

  void close() {
    hand_over();
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Gives every entry to add, in order, until the reader closes the pipe,
  // the index slots and entries of the keys a few entries ahead fetched
  // into the cache first, as the scanner's adder fetches them.
  template <typename Add>
  void drain(HashedAdder& adder, Add& add) {
    constexpr size_t kSlotsAhead = 8;
    constexpr size_t kEntriesAhead = 4;
    for (;;) {
      Batch batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !full_.empty() || closed_; });
        if (full_.empty()) return;
        batch = std::move(full_.front());
        full_.pop_front();
        changed_.notify_all();
      }
      std::vector<PreparedEntry>& entries = batch.entries;
      size_t at = 0;  // the views now point into the batch's bytes
      for (PreparedEntry& entry : entries) {
        const size_t key_size = entry.key.size();
        const size_t text_size = entry.text.size();
        entry.key = std::string_view(batch.bytes.data() + at, key_size);
        entry.text =
            std::string_view(batch.bytes.data() + at + key_size, text_size);
        at += key_size + text_size;
      }
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kSlotsAhead < entries.size()) {
          adder.prefetch_slot(entries[i + kSlotsAhead].hashes.key_hash);
        }
        if (i + kEntriesAhead < entries.size()) {
          adder.prefetch_entry(entries[i + kEntriesAhead].hashes.key_hash);
        }
        add(entries[i]);
      }
      // Back to the reader, its room kept: fresh batches of this size
      // would each be new pages the system must clear.
      batch.bytes.clear();
      batch.entries.clear();
      std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(batch));
    }
  }

 private:
  static constexpr size_t kBatchEntries = 4096;
  static constexpr size_t kBatches = 4;
  struct Batch {
    std::string bytes;  // each entry's key, then its text
    std::vector<PreparedEntry> entries;
  };

  void hand_over() {
    if (filling_.entries.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return full_.size() < kBatches; });
    full_.push_back(std::move(filling_));
    filling_ = Batch();
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    changed_.notify_all();
  }

  Batch filling_;  // the reader's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;
  std::vector<Batch> spare_;  // added, to be filled again
  bool closed_ = false;
};

}  // namespace

std::optional<CatalogFormat> catalog_format_of(std::string_view path) {
  if (ends_with_any_case(path, ".po")) return CatalogFormat::kPo;
  if (ends_with_any_case(path, ".xlf") || ends_with_any_case(path, ".xliff")) {
    return CatalogFormat::kXliff;
  }
  return std::nullopt;
}

CatalogInput compile_catalog(
    StringTable& table, const char* path, CatalogFormat format, uint32_t file,
    const WarningHandler& warn,
    const std::function<void(const char*)>& while_mapped, ScanThreads threads) {
  CatalogInput input;
  // Mapped, as tagged sources are: a copy of a large catalog costs more
  // than reading it (its pages cleared, then filled).
  ReadResult read = read_file(path, ReadUntil::kEnd, FileAccess::kMap);
  input.read_status = read.status;
  input.read_error = read.error_number;
  if (read.status != ReadStatus::kRead) return input;
  input.file = std::move(read.file);
  const std::string_view bytes = input.file.bytes();
  // A PO file whose header names no language takes it from its name
  // (de.po, pt_BR.po), for its plural forms.
  std::string_view name = path;
  name.remove_prefix(name.find_last_of('/') + 1);
  const std::string_view language = name.substr(0, name.find('.'));

  // Texts of these files are UTF-8 whatever the run's encoding: a table of
  // one unit per byte takes them only where that is the same (ASCII).
  const bool one_per_byte = one_unit_per_byte(table.encoding());
  LineTracker lines(bytes);  // for warnings, on this thread
  EntryPreparer preparer(bytes, file, !one_per_byte);
  HashedAdder adder(table);
  auto add = [&](const PreparedEntry& entry) {
    input.had_entries = true;
    if (input.add_error) return;  // the reader reads on; nothing is added
    using Kind = CatalogInput::AddError::Kind;
    auto fail = [&](Kind kind) {
      input.add_error =
          CatalogInput::AddError{kind, std::string(entry.key), entry.offset};
    };
    if (one_per_byte && !is_ascii(entry.text)) return fail(Kind::kNotAscii);
    const AddResult added =
        adder.add(entry.hashes, entry.text, entry.origin, entry.utf8);
    switch (added.status) {
      case AddStatus::kAdded:
        ++input.added;
        break;
      case AddStatus::kReplaced:
        ++input.added;
        // Across files a key given again is the intended override.
        if (!added.same_key ||
            (added.previous.file == file && format == CatalogFormat::kPo)) {
          warn(ScanWarning{added.same_key ? ScanWarning::Kind::kKeyRedefined
                                          : ScanWarning::Kind::kHashCollision,
                           entry.key, added.previous, 0, &lines, entry.offset});
        }
        break;
      case AddStatus::kTextTooLong:
        return fail(Kind::kTextTooLong);
      case AddStatus::kTooManyEntries:
        return fail(Kind::kTooManyEntries);
      case AddStatus::kInvalidText:
        return fail(Kind::kInvalidText);
    }
  };
  const bool told = input.file.is_mapped() && while_mapped;
  if (told) while_mapped(path);
  if (format == CatalogFormat::kPo) {
    // Read entry by entry into the table: a catalog of a million entries
    // is never held whole. A large one is read on a second thread while
    // this one adds what it has read, as a tagged source is scanned.
    const bool two =
        threads == ScanThreads::kTwo ||
        (threads == ScanThreads::kAuto && bytes.size() >= kPipeThreshold);
    if (!two) {
      input.read = read_po_for_table(
          bytes, language,
          [&](const CatalogEntry& entry) {
            add(preparer.prepare(entry.key, entry.text, entry.offset));
          },
          &input.skipped);
    } else {
      EntryPipe pipe;
      std::thread reader([&] {
        input.read = read_po_for_table(
            bytes, language,
            [&](const CatalogEntry& entry) {
              pipe.put(preparer.prepare(entry.key, entry.text, entry.offset));
            },
            &input.skipped);
        pipe.close();
      });
      pipe.drain(adder, add);
      reader.join();
    }
    if (told) while_mapped(nullptr);
    return input;
  }
  Catalog catalog;
  input.read = read_xliff(bytes, &catalog);
  if (told) while_mapped(nullptr);
  if (!input.read.ok()) return input;
  for (const CatalogEntry* entry :
       entries_to_compile(catalog, &input.skipped)) {
    add(preparer.prepare(entry->key, entry->text, entry->offset));
    if (input.add_error) break;
  }
  input.had_entries = !catalog.entries.empty();
  return input;
}

}  // namespace stblc
