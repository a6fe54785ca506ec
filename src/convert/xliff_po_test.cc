// PO -> XLIFF -> PO: every field of a PO file rides through XLIFF (2.0 and
// 1.2 alike), so that the PO written after is the PO written before.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "convert/catalog.h"
#include "convert/po_reader.h"
#include "convert/po_writer.h"
#include "convert/xliff_reader.h"
#include "convert/xliff_writer.h"

namespace stblc {
namespace {

TEST(XliffPo, PoFieldsSurviveXliff) {
  std::ifstream in(std::string(STBLC_XLIFF_FIXTURES) + "/de.po",
                   std::ios::binary);
  const std::string po((std::istreambuf_iterator<char>(in)),
                       std::istreambuf_iterator<char>());
  Catalog catalog;
  const CatalogRead read = read_po(po, &catalog);
  ASSERT_TRUE(read.ok()) << read.error->message;
  const std::string want = write_po(catalog);
  for (XliffVersion version : {XliffVersion::k20, XliffVersion::k12}) {
    const std::string xliff = write_xliff(catalog, version);
    Catalog back;
    const CatalogRead again = read_xliff(xliff, &back);
    ASSERT_TRUE(again.ok()) << again.error->message;
    EXPECT_EQ(write_po(back), want) << xliff;
    // What the compiler takes is the same too.
    size_t skipped_po = 0, skipped_xliff = 0;
    const auto from_po = entries_to_compile(catalog, &skipped_po);
    const auto from_xliff = entries_to_compile(back, &skipped_xliff);
    ASSERT_EQ(from_po.size(), from_xliff.size());
    for (size_t i = 0; i < from_po.size(); ++i) {
      EXPECT_EQ(from_po[i]->key, from_xliff[i]->key);
      EXPECT_EQ(from_po[i]->text, from_xliff[i]->text);
    }
    EXPECT_EQ(skipped_po, skipped_xliff);
  }
}

}  // namespace
}  // namespace stblc
