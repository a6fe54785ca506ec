// The pairs of a source, found ahead of the scanner that adds them and
// handed over in batches, in source order, each with its key hashed. A
// large source is searched on a second thread while the caller adds the
// batches before; a small one, where starting a thread would cost more than
// it saves, in the caller's thread when it asks. The batches are the same
// either way. The pair rule itself is PairFinder's; this only batches and
// hashes.
//
// The search allocates nothing once started, so it cannot fail. The first
// malformed pair ends the stream as a value in its last batch.

#ifndef STBLC_SCAN_PAIR_STREAM_H_
#define STBLC_SCAN_PAIR_STREAM_H_

#include <cassert>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "format/hash_key.h"
#include "format/text_encoding.h"
#include "scan/fill_ahead.h"
#include "scan/pair_finder.h"

namespace stblc {

// What is learnt of each text ahead of adding it, where asked for.
enum class TextCheck {
  kNone,
  kHoldsUtf8,  // whether it is UTF-8 that one unit per byte would garble
  kCountUtf8,  // its UTF-16 units as UTF-8, or where it is not valid
};

struct HashedPair {
  Pair pair;
  KeyHashes hashes;
  // By the TextCheck: holds_utf8, or the text's count of units as UTF-8.
  bool holds_utf8;
  Utf8Count utf8;
};

struct PairBatch {
  std::vector<HashedPair> pairs;
  bool last = false;  // no pairs follow this batch
  // On the last batch: the malformed pair that ended the search, if any.
  std::optional<PairError> error;
  // The near tags outside the pairs so far (on the last batch: all).
  NearTags near_tags;
};

class PairStream {
 public:
  // The source must outlive the stream (a zero byte in it is a byte like
  // any other, as for PairFinder). With on_thread, the batches are filled
  // on a second thread.
  PairStream(std::string_view source, bool on_thread,
             TextCheck check = TextCheck::kNone);

  // Whether a source of this size is worth a second thread.
  static bool worth_a_thread(size_t source_size);

  // The next batch, valid until the next call; none may follow the last.
  const PairBatch& next() {
    const PairBatch* batch = ahead_.next();
    assert(batch);  // not called again after the last batch
    return *batch;
  }

 private:
  static constexpr size_t kBatchSize = 4096;

  bool fill(PairBatch& batch);

  PairFinder finder_;
  TextCheck check_;
  FillAhead<PairBatch> ahead_;  // last: its thread uses the members above
};

}  // namespace stblc

#endif  // STBLC_SCAN_PAIR_STREAM_H_
