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

PairStream::PairStream(std::string_view source, bool on_thread, TextCheck check)
    : finder_(source),
      check_(check),
      ahead_(
          [this](PairBatch& batch) { return fill(batch); }, on_thread,
          // As many as a batch can get, which a small source bounds.
          [size = source.size()](PairBatch& batch) {
            batch.pairs.reserve(std::min(kBatchSize, size / kShortestPair + 1));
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
    for (HashedPair& found : batch.pairs) {
      found.utf8 = count_utf8_units(found.pair.text);
    }
  }
  return !batch.last;
}

}  // namespace stblc
