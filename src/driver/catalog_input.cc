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
#include "scan/line_tracker.h"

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

// Entries handed from the thread that reads a PO file to the one that adds
// them to the table, in batches (one lock per batch, not per entry), at
// most kBatches of them waiting so that memory stays bounded.
class EntryPipe {
 public:
  void put(std::string_view key, std::string_view text, size_t offset) {
    filling_.bytes.append(key);
    filling_.bytes.append(text);
    filling_.entries.push_back({key.size(), text.size(), offset});
    if (filling_.entries.size() == kBatchEntries) hand_over();
  }

  void close() {
    hand_over();
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // Gives every entry to add, in order, until the reader closes the pipe.
  template <typename Add>
  void drain(Add& add) {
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
      size_t at = 0;
      for (const Entry& entry : batch.entries) {
        const std::string_view key(batch.bytes.data() + at, entry.key_size);
        const std::string_view text(batch.bytes.data() + at + entry.key_size,
                                    entry.text_size);
        at += entry.key_size + entry.text_size;
        add(key, text, entry.offset);
      }
    }
  }

 private:
  static constexpr size_t kBatchEntries = 4096;
  static constexpr size_t kBatches = 4;
  struct Entry {
    size_t key_size;
    size_t text_size;
    size_t offset;
  };
  struct Batch {
    std::string bytes;  // each entry's key, then its text
    std::vector<Entry> entries;
  };

  void hand_over() {
    if (filling_.entries.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return full_.size() < kBatches; });
    full_.push_back(std::move(filling_));
    filling_ = Batch();
    changed_.notify_all();
  }

  Batch filling_;  // the reader's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;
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
  LineTracker lines(bytes);  // entries come in file order
  auto add = [&](std::string_view key, std::string_view text, size_t offset) {
    input.had_entries = true;
    if (input.add_error) return;  // the reader reads on; nothing is added
    using Kind = CatalogInput::AddError::Kind;
    auto fail = [&](Kind kind) {
      input.add_error = CatalogInput::AddError{kind, std::string(key), offset};
    };
    if (one_per_byte && !is_ascii(text)) return fail(Kind::kNotAscii);
    uint64_t line = 0;
    uint64_t column = 0;
    lines.position(offset, &line, &column);
    const Origin origin{
        file, static_cast<uint32_t>(std::min<uint64_t>(line, UINT32_MAX)),
        static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX))};
    const AddResult added = table.add(key, text, origin);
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
                           key, added.previous, 0, &lines, offset});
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
            add(entry.key, entry.text, entry.offset);
          },
          &input.skipped);
    } else {
      EntryPipe pipe;
      std::thread reader([&] {
        input.read = read_po_for_table(
            bytes, language,
            [&](const CatalogEntry& entry) {
              pipe.put(entry.key, entry.text, entry.offset);
            },
            &input.skipped);
        pipe.close();
      });
      pipe.drain(add);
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
    add(entry->key, entry->text, entry->offset);
    if (input.add_error) break;
  }
  input.had_entries = !catalog.entries.empty();
  return input;
}

}  // namespace stblc
