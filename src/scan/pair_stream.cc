#include "scan/pair_stream.h"

#include <algorithm>

namespace stblc {
namespace {

// Below this, a source is searched faster than a thread starts.
constexpr size_t kThreadFrom = size_t{4} << 20;
// The shortest pair, <KEY>k</KEY><STR></STR>: a source holds at most its
// size over this many pairs.
constexpr size_t kShortestPair = 23;

}  // namespace

bool PairStream::worth_a_thread(size_t source_size) {
  return source_size >= kThreadFrom;
}

PairStream::PairStream(std::string_view source, bool on_thread, TextCheck check,
                       size_t decode_room)
    : finder_(source),
      check_(check),
      ahead_(
          [this](PairBatch& batch) { return fill(batch); }, on_thread,
          // As many as a batch can get, which a small source bounds.
          [size = source.size(), check, decode_room](PairBatch& batch) {
            batch.pairs.reserve(std::min(kBatchSize, size / kShortestPair + 1));
            if (check != TextCheck::kCountUtf8) return;
            // A byte gives at most one unit.
            batch.units_room = std::min(decode_room, 2 * size + kDecodeSlack);
            batch.units =
                std::make_unique_for_overwrite<uint8_t[]>(batch.units_room);
          }) {}

bool PairStream::fill(PairBatch& batch) {
  batch.pairs.clear();
  batch.error.reset();
  batch.last = false;
  while (!batch.last && batch.pairs.size() < kBatchSize) {
    HashedPair& next = batch.pairs.emplace_back();
    PairError error;
    switch (finder_.next_pair(&next.pair, &error)) {
      case PairSearch::kPair:
        next.hashes = hash_key_twice(next.pair.key);
        continue;
      case PairSearch::kError:
        batch.error = error;
        [[fallthrough]];
      case PairSearch::kEnd:
        batch.pairs.pop_back();
        batch.last = true;
    }
  }
  batch.near_tags = finder_.near_tags();
  // What the texts are, learnt here where it costs the adding thread
  // nothing.
  if (check_ == TextCheck::kNone) {
    for (HashedPair& found : batch.pairs) found.holds_utf8 = false;
  } else if (check_ == TextCheck::kHoldsUtf8) {
    for (HashedPair& found : batch.pairs) {
      found.holds_utf8 = holds_utf8(found.pair.text);
    }
  } else if (check_ == TextCheck::kCountUtf8) {
    size_t used = 0;
    for (HashedPair& found : batch.pairs) {
      found.utf8 = count_utf8_units(found.pair.text);
      found.units = nullptr;
      const size_t size = 2 * found.utf8.units;
      if (found.utf8.error || size == 0 ||
          size + kDecodeSlack > batch.units_room - used) {
        continue;
      }
      uint8_t* out = batch.units.get() + used;
      decode_utf8_with_slack(found.pair.text, out, found.utf8.units);
      found.units = out;
      used += size;
    }
  }
  return !batch.last;
}

}  // namespace stblc
