// The loader's id index: every id finds its own number and nothing else,
// also after the table has grown many times, for ids that differ in one
// byte, in length only, or share a long prefix.
#include "platform/scenefile/id_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace haul {
namespace {

TEST(IdIndexTest, AddsOnceAndFindsOnlyWhatItHolds) {
  struct Case {
    std::vector<std::string> added;  // numbered 0, 1, ... in this order
    std::vector<std::pair<std::string, uint32_t>> expect;
  };
  const uint32_t none = IdIndex::kNone;
  const std::vector<Case> cases = {
      {{}, {{"a", none}, {"", none}}},
      {{"a"}, {{"a", 0}, {"b", none}, {"", none}, {"aa", none}}},
      // Differ in length only, or in the last byte.
      {{"o1", "o12", "o123", "o124"}, {{"o1", 0}, {"o12", 1}, {"o123", 2}, {"o124", 3}, {"o125", none}, {"o", none}}},
      // Instance ids: a long shared prefix.
      {{"crate/lid", "crate/handle", "crate"}, {{"crate", 2}, {"crate/lid", 0}, {"crate/handle", 1}, {"crate/", none}}},
      // The empty id and a byte beyond ASCII are ids like any other.
      {{"", "\xc3\xa9t\xc3\xa9"}, {{"", 0}, {"\xc3\xa9t\xc3\xa9", 1}, {"\xc3\xa9", none}}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    IdIndex index;
    for (size_t i = 0; i < cases[k].added.size(); ++i) {
      auto [number, fresh] = index.insert(cases[k].added[i], static_cast<uint32_t>(i));
      EXPECT_TRUE(fresh);
      EXPECT_EQ(number, i);
    }
    EXPECT_EQ(index.size(), cases[k].added.size());
    for (auto& [id, number] : cases[k].expect) EXPECT_EQ(index.find(id), number) << id;
  }
}

TEST(IdIndexTest, ASecondInsertKeepsTheFirstNumberAndAssignReplacesIt) {
  IdIndex index;
  EXPECT_TRUE(index.insert("truck", 4).second);
  auto [number, fresh] = index.insert("truck", 9);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(number, 4u);
  EXPECT_EQ(index.find("truck"), 4u);
  index.assign("truck", 7);
  index.assign("trailer", 8);
  EXPECT_EQ(index.find("truck"), 7u);
  EXPECT_EQ(index.find("trailer"), 8u);
  EXPECT_EQ(index.size(), 2u);
}

// Keys are copied: the text they were read from may go away.
TEST(IdIndexTest, KeepsItsOwnCopyOfEachKey) {
  IdIndex index;
  {
    std::string temporary = "gate07";
    index.insert(temporary, 3);
    temporary.assign("xxxxxx");
  }
  EXPECT_EQ(index.find("gate07"), 3u);
  EXPECT_EQ(index.find("xxxxxx"), IdIndex::kNone);
}

// Growth from the smallest table (and from a reserved one) keeps every entry.
TEST(IdIndexTest, ThousandsOfIdsSurviveEveryGrowth) {
  for (size_t reserved : {size_t{0}, size_t{100}, size_t{30000}}) {
    SCOPED_TRACE(reserved);
    IdIndex index;
    index.reserve(reserved, reserved * 8);
    const uint32_t n = 25000;
    for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(index.insert("o" + std::to_string(i), i).second);
    ASSERT_EQ(index.size(), n);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(index.find("o" + std::to_string(i)), i);
    for (uint32_t i = n; i < n + 1000; ++i) ASSERT_EQ(index.find("o" + std::to_string(i)), IdIndex::kNone);
  }
}

// Among 300,000 ids of one length some share their hash: each must still
// be told apart by its bytes.
TEST(IdIndexTest, IdsWithTheSameHashAndLengthStayApart) {
  IdIndex index;
  auto id = [](uint32_t i) {
    std::string s = std::to_string(i);
    return "k" + std::string(7 - s.size(), '0') + s;
  };
  const uint32_t n = 300000;
  for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(index.insert(id(i), i).second) << id(i);
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(index.find(id(i)), i) << id(i);
}

}  // namespace
}  // namespace haul
