// Runs a table test twice: with the arrays filled in order on huge pages,
// as while the system hands them out cheaply, and on small pages, as once
// it has been judged dear (table/large_allocator.h).

#ifndef STBLC_TABLE_PAGE_CHOICE_TEST_H_
#define STBLC_TABLE_PAGE_CHOICE_TEST_H_

#include <gtest/gtest.h>

#include "table/large_allocator.h"

namespace stblc {

class PageChoice : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { judge_huge_pages_for_testing(GetParam()); }
  void TearDown() override { judge_huge_pages_for_testing(true); }
};

#define INSTANTIATE_PAGE_CHOICES(Fixture)                                 \
  INSTANTIATE_TEST_SUITE_P(                                               \
      Pages, Fixture, ::testing::Bool(),                                  \
      [](const ::testing::TestParamInfo<bool>& info) {                    \
        return std::string(info.param ? "HugeWhileCheap" : "SmallPages"); \
      })

}  // namespace stblc

#endif  // STBLC_TABLE_PAGE_CHOICE_TEST_H_
