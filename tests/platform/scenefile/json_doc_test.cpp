// The loader's compact JSON document against nlohmann's parser: the same
// values of the same kinds for every text either accepts, the same problems
// for every text that is wrong, and the fast reader handling the forms scene
// files are made of by itself.
#include "platform/scenefile/json_doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scenefile/scene_loader.h"

namespace haul {
namespace {

using nlohmann::json;

// Equal values of equal kinds (nlohmann's == calls 1, 1u and 1.0 equal).
::testing::AssertionResult sameJson(const json& a, const json& b) {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << a.dump() << " (" << a.type_name() << ") vs " << b.dump();
  if (a.is_number_float() &&
      !(a.get<double>() == b.get<double>() && std::signbit(a.get<double>()) == std::signbit(b.get<double>())))
    return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
  if (a.is_array() || a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end(); ++ia, ++ib) {
      if (a.is_object() && ia.key() != ib.key())
        return ::testing::AssertionFailure() << "key " << ia.key() << " vs " << ib.key();
      if (auto r = sameJson(*ia, *ib); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
  return ::testing::AssertionSuccess();
}

struct JsonText {
  const char* name;
  std::string text;
  bool fast;  // the fast reader takes it itself (else it is an error, or nlohmann's to read)
};

// Failures name the case, not its bytes.
void PrintTo(const JsonText& t, std::ostream* os) {
  *os << t.name;
}

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

const std::vector<JsonText>& texts() {
  static const std::vector<JsonText> t = {
      {"object", R"({"b": 1, "a": [true, false, null], "c": {"d": "e"}})", true},
      {"keys out of order", R"({"name": "x", "id": "a", "tag": "T", "active": true})", true},
      {"duplicate keys keep the last", R"({"a": 1, "b": 2, "a": 3})", true},
      {"duplicate keys side by side keep the last", R"({"a": 1, "a": 2, "b": 3})", true},
      {"empty containers", R"({"a": {}, "b": [], "c": [[], {}]})", true},
      {"whitespace of every kind", " \t\r\n{ \"a\" :\t[ 1 ,\n2 ] }\r\n ", true},
      {"zero is unsigned", "0", true},
      {"minus zero is signed", "-0", true},
      {"largest unsigned", "18446744073709551615", true},
      {"beyond unsigned", "18446744073709551616", false},
      {"smallest signed", "-9223372036854775808", true},
      {"below signed", "-9223372036854775809", false},
      {"floats", "[1.5, -0.0, 2.5e-3, 1E+2, 7e0, 0.1, 123456.789e-2]", true},
      {"double overflow", "[1e400]", false},
      {"double underflow", "[1e-400]", false},
      {"simple escapes", R"(["a\"b\\c\/d\n\t\r\b\f"])", true},
      {"unicode escape", R"(["\u00e9\ud83d\ude00"])", false},
      {"raw UTF-8", "[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"]", true},
      {"byte order mark", "\xef\xbb\xbf{\"a\": 1}", false},
      {"deep but allowed", nested(kMaxJsonDepth), true},
      {"too deep", nested(kMaxJsonDepth + 1), false},
      {"many keys",
       [] {
         std::string s = "{";
         for (int i = 40; i > 0; --i) s += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + (i > 1 ? ", " : "");
         return s + "}";
       }(),
       true},
      // Errors: nlohmann's parser says what is wrong.
      {"trailing comma", "[1, 2,]", false},
      {"leading zero", "[01]", false},
      {"bare fraction", "[1.]", false},
      {"no integer part", "[.5]", false},
      {"plus sign", "[+1]", false},
      {"bare exponent", "[1e]", false},
      {"broken literal", "[tru]", false},
      {"unterminated string", R"(["ab)", false},
      {"missing colon", R"({"a" 1})", false},
      {"unquoted key", "{a: 1}", false},
      {"empty text", "", false},
      {"only whitespace", "  \n", false},
      {"text after the value", "[1] x", false},
      {"two values", "{} {}", false},
      {"control character in a string", "[\"a\x01b\"]", false},
      {"invalid UTF-8", "[\"\xff\"]", false},
      {"overlong UTF-8", "[\"\xc0\xaf\"]", false},
      {"UTF-16 surrogate in UTF-8", "[\"\xed\xa0\x80\"]", false},
      {"truncated UTF-8", "[\"\xe2\x82\"]", false},
      {"unknown escape", R"(["\x"])", false},
      {"NUL after the value", std::string("[1]\0", 4), false},
      {"unclosed object", R"({"a": 1)", false},
  };
  return t;
}

class JsonDocText : public ::testing::TestWithParam<JsonText> {};

TEST_P(JsonDocText, ReadsAsNlohmannReadsIt) {
  const JsonText& c = GetParam();
  JsonDoc fast;
  EXPECT_EQ(fast.parseFast(c.text, kMaxJsonDepth), c.fast);
  if (c.fast) {
    EXPECT_TRUE(sameJson(fast.root().toJson(), json::parse(c.text)));
    // toJson() would fold a key kept twice into one: count the members too.
    if (fast.root().isObject()) {
      EXPECT_EQ(fast.root().size(), json::parse(c.text).size());
    }
  }
  // With the fallback: the document or the problems of nlohmann's path.
  std::vector<std::string> expected, got;
  json reference = parseJsonText(c.text, "t.json", expected);
  JsonDoc doc;
  bool ok = parseJsonDoc(c.text, "t.json", doc, got);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ok, expected.empty());
  if (ok) {
    EXPECT_TRUE(sameJson(doc.root().toJson(), reference));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonDocText, ::testing::ValuesIn(texts()), [](const auto& p) {
  std::string n;
  for (char ch : std::string(p.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

TEST(JsonDoc, MembersAreFoundByKeyInSmallAndLargeObjects) {
  for (int count : {1, 5, 8, 9, 33, 100}) {
    SCOPED_TRACE(count);
    std::string text = "{";
    for (int i = count; i > 0; --i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + (i > 1 ? "," : "");
    text += "}";
    JsonDoc doc;
    ASSERT_TRUE(doc.parseFast(text, kMaxJsonDepth));
    ASSERT_EQ(doc.root().size(), static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
      const JsonValue* v = doc.root().find("k" + std::to_string(i));
      ASSERT_NE(v, nullptr) << i;
      EXPECT_EQ(v->asInt64(), i);
    }
    EXPECT_EQ(doc.root().find("k0"), nullptr);
    EXPECT_EQ(doc.root().find("k"), nullptr);
    std::string previous;
    for (auto& m : members(doc.root())) {
      EXPECT_LT(previous, std::string(m.key));
      previous = std::string(m.key);
    }
  }
}

TEST(JsonDoc, NumbersConvertAsNlohmannConvertsThem) {
  JsonDoc doc;
  ASSERT_TRUE(doc.parseFast("[3, -3, 2.75, -2.75, 18446744073709551615]", kMaxJsonDepth));
  const json ref = json::parse("[3, -3, 2.75, -2.75, 18446744073709551615]");
  for (size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(doc.root()[i].asInt64(), ref[i].get<int64_t>());
    // A negative float has no unsigned value (the cast would be undefined).
    if (!(ref[i].is_number_float() && ref[i].get<double>() < 0)) {
      EXPECT_EQ(doc.root()[i].asUint64(), ref[i].get<uint64_t>());
    }
    EXPECT_EQ(doc.root()[i].asDouble(), ref[i].get<double>());
    EXPECT_EQ(doc.root()[i].isInteger(), ref[i].is_number_integer());
    EXPECT_EQ(doc.root()[i].isUnsigned(), ref[i].is_number_unsigned());
  }
  // Floats beyond the integer ranges give 0 instead of an undefined cast.
  ASSERT_TRUE(doc.parseFast("[1e300, -1e300, -2.75]", kMaxJsonDepth));
  EXPECT_EQ(doc.root()[0].asInt64(), 0);
  EXPECT_EQ(doc.root()[1].asInt64(), 0);
  EXPECT_EQ(doc.root()[0].asUint64(), 0u);
  EXPECT_EQ(doc.root()[2].asUint64(), 0u);
}

}  // namespace
}  // namespace haul

namespace haul {
namespace {

// Strings are read eight bytes at a time where nothing needs a look of its
// own: every kind of byte that does, at every place in strings of every
// length around a multiple of eight, and text ending inside the string, read
// as nlohmann reads them (a value, or the same problem).
TEST(JsonDoc, EveryByteThatMattersIsSeenAtEveryPlaceInAString) {
  struct Special {
    const char* name;
    std::string bytes;
    bool fast;  // the fast reader takes a string with it by itself
  };
  const std::vector<Special> specials = {
      {"quote", "\"", false},          {"escape", "\\n", true},
      {"escaped quote", "\\\"", true}, {"unicode escape", "\\u0041", false},
      {"control", "\x01", false},      {"unit separator", "\x1f", false},
      {"DEL", "\x7f", true},           {"space", " ", true},
      {"two bytes", "\xc3\xa9", true}, {"four bytes", "\xf0\x9f\x98\x80", true},
      {"bad byte", "\xff", false},     {"lone tail", "\x80", false},
  };
  for (const Special& sp : specials)
    for (size_t length = 0; length <= 19; ++length)
      for (size_t at = 0; at <= length; ++at) {
        std::string inner(length, 'a');
        for (size_t k = 0; k < length; ++k) inner[k] = static_cast<char>('a' + k % 26);
        inner.insert(at, sp.bytes);
        for (const std::string& text : {"[\"" + inner + "\", 1]", "[\"" + inner}) {
          SCOPED_TRACE(std::string(sp.name) + " at " + std::to_string(at) + " of " + std::to_string(length) +
                       (text.back() == ']' ? "" : ", unterminated"));
          std::vector<std::string> expected, got;
          json reference = parseJsonText(text, "t.json", expected);
          JsonDoc fast;
          ASSERT_EQ(fast.parseFast(text, kMaxJsonDepth), sp.fast && text.back() == ']');
          JsonDoc doc;
          const bool ok = parseJsonDoc(text, "t.json", doc, got);
          ASSERT_EQ(got, expected);
          ASSERT_EQ(ok, expected.empty());
          if (ok) {
            ASSERT_TRUE(sameJson(doc.root().toJson(), reference));
          }
        }
      }
}

}  // namespace
}  // namespace haul

namespace haul {
namespace {

// Runs of white space of every length and mix between the parts of a value,
// as indented files have them after each line break.
TEST(JsonDoc, WhiteSpaceRunsOfEveryLengthAreSkipped) {
  const std::string kinds[] = {" ", "\n", "\t", "\r", "\n  ", " \t"};
  for (size_t length = 0; length <= 20; ++length)
    for (const std::string& mix : kinds) {
      std::string run;
      while (run.size() < length) run += mix;
      run.resize(length);
      const std::string text = run + "{" + run + "\"a\"" + run + ":" + run + "[1," + run + "\"b\"" + run + "]" + run +
                               "," + run + "\"c\"" + run + ":" + run + "true" + run + "}" + run;
      SCOPED_TRACE(std::to_string(length) + " of " + ::testing::PrintToString(mix));
      JsonDoc doc;
      ASSERT_TRUE(doc.parseFast(text, kMaxJsonDepth));
      EXPECT_TRUE(sameJson(doc.root().toJson(), json::parse(text)));
    }
  // Something other than white space right after a run is not skipped.
  JsonDoc doc;
  EXPECT_FALSE(doc.parseFast("[1,        x]", kMaxJsonDepth));
  EXPECT_FALSE(doc.parseFast("[1,       \x01 2]", kMaxJsonDepth));
}

}  // namespace
}  // namespace haul
