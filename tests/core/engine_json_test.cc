// JSON reading and writing of the engine core.

#include <string>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "include/cef_values.h"

namespace {

// Pins down how JSON text becomes a CefValue and how a CefValue becomes text again. Parse and
// Write wrap the library calls with default options, and tests pass other options where a flag is
// the subject. A refused text shows as a null reference, a failed write as an empty string. Most
// writing cases compare whole strings, so a change in key order, spacing or escaping breaks them.
CefRefPtr<CefValue> Parse(const std::string& text,
                          cef_json_parser_options_t options = JSON_PARSER_RFC) {
  return CefParseJSON(text, options);
}

// The options are an int because combining enum flags with | yields one; the cast restores the
// type that CefWriteJSON takes.
std::string Write(CefRefPtr<CefValue> value,
                  int options = JSON_WRITER_DEFAULT) {
  return CefWriteJSON(value, static_cast<cef_json_writer_options_t>(options))
      .ToString();
}

// A number as JSON text, the type it must parse to, and its value, kept as a double so that one
// field serves integers too.
struct NumberCase {
  const char* json;
  cef_value_type_t type;
  double value;
};

TEST(EngineJsonTest, IntegersThatFitStayIntegersOthersAreDoubles) {
  // The split follows the signed 32-bit range: 2147483647 stays an integer, while 2147483648, one
  // more, becomes a double. 1.0 and 1e2 are whole numbers, but the point or exponent in the text
  // makes them doubles.
  const NumberCase kCases[] = {
      {"0", VTYPE_INT, 0},
      {"-17", VTYPE_INT, -17},
      {"2147483647", VTYPE_INT, 2147483647.0},
      {"-2147483648", VTYPE_INT, -2147483648.0},
      {"2147483648", VTYPE_DOUBLE, 2147483648.0},
      {"-2147483649", VTYPE_DOUBLE, -2147483649.0},
      {"18446744073709551615", VTYPE_DOUBLE, 18446744073709551615.0},
      {"1.0", VTYPE_DOUBLE, 1.0},
      {"1e2", VTYPE_DOUBLE, 100.0},
      {"-0.5", VTYPE_DOUBLE, -0.5},
  };
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(c.json);
    CefRefPtr<CefValue> value = Parse(c.json);
    ASSERT_TRUE(value);
    EXPECT_EQ(c.type, value->GetType());
    // Integer results are read through GetDouble as well. A double holds any 32-bit integer
    // exactly, so plain equality is enough.
    EXPECT_EQ(c.value, value->GetDouble());
  }
}

TEST(EngineJsonTest, TrailingCommasOnlyWhenAsked) {
  const char* kTexts[] = {"[1, 2,]", "{\"a\": 1,}", "{\"a\": [true,],}"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Parse(text));
    EXPECT_TRUE(Parse(text, JSON_PARSER_ALLOW_TRAILING_COMMAS));
  }
  // A lone comma is no value, even when trailing commas are allowed.
  EXPECT_FALSE(Parse("[,]", JSON_PARSER_ALLOW_TRAILING_COMMAS));
}

TEST(EngineJsonTest, MalformedInputGivesNothing) {
  // Among the less obvious entries, "01" has a leading zero, "[1] [2]" has a second value after a
  // complete one, and the \xff string is not valid UTF-8.
  const char* kTexts[] = {"",          "{",        "[1 2]",   "{'a': 1}",
                          "{\"a\" 1}", "tru",      "01",      "[1] [2]",
                          "// x\n1",   "NaN",      "\"\\x\"", "\"a\nb\"",
                          "\"\xff\"",  "{\"a\":}", "[",       "\"unterminated"};
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Parse(text));
  }
  CefString error;
  EXPECT_FALSE(CefParseJSONAndReturnError("[1,\n2,,]", JSON_PARSER_RFC, error));
  // The line break in the input puts the stray comma on the second line, so the message has to
  // count lines from 1.
  EXPECT_NE(std::string::npos, error.ToString().find("Line: 2"));
}

TEST(EngineJsonTest, NestingIsLimitedTo200) {
  // nested(2) gives "[[]]", so the depth equals the number of opening brackets, and 200 and 201
  // test the limit from both sides.
  const auto nested = [](int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_TRUE(Parse(nested(200)));
  EXPECT_FALSE(Parse(nested(201)));
  // Far deeper input is refused without exhausting the stack.
  EXPECT_FALSE(Parse(nested(100000)));
}

TEST(EngineJsonTest, KeysAreWrittenSorted) {
  CefRefPtr<CefValue> value =
      Parse("{\"b\": 1, \"a\": {\"z\": null, \"y\": false}, \"A\": \"x\"}");
  ASSERT_TRUE(value);
  // The order follows character codes: "A" (65) comes before "a" (97), and the inner object is
  // sorted as well.
  EXPECT_EQ("{\"A\":\"x\",\"a\":{\"y\":false,\"z\":null},\"b\":1}",
            Write(value));
}

TEST(EngineJsonTest, DoublesKeepTheirType) {
  struct Case {
    double value;
    const char* written;
    const char* written_without_preservation;
  };
  // A whole double is written with ".0" so that parsing gives a double again; without preservation
  // 1.0 becomes "1", which would come back as an integer. 1e+21 has an exponent and needs no
  // suffix.
  const Case kCases[] = {
      {1.0, "1.0", "1"},
      {-3.0, "-3.0", "-3"},
      {0.5, "0.5", "0.5"},
      {-0.25, "-0.25", "-0.25"},
      {0.1, "0.1", "0.1"},
      {1e21, "1e+21", "1e+21"},
      {1e-7, "1e-7", "1e-7"},
      {123456.789, "123456.789", "123456.789"},
      {2147483648.0, "2147483648.0", "2147483648"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.written);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDouble(c.value);
    EXPECT_EQ(c.written, Write(value));
    EXPECT_EQ(c.written_without_preservation,
              Write(value, JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION));
  }
}

TEST(EngineJsonTest, PrettyPrintUsesThreeSpacesAndAFinalNewline) {
  CefRefPtr<CefValue> value =
      Parse("{\"list\": [1, {\"x\": true}], \"name\": \"n\", \"empty\": {}}");
  ASSERT_TRUE(value);
  EXPECT_EQ(
      "{\n"
      "   \"empty\": {\n"
      "\n"
      "   },\n"
      "   \"list\": [ 1, {\n"
      "      \"x\": true\n"
      "   } ],\n"
      "   \"name\": \"n\"\n"
      "}\n",
      Write(value, JSON_WRITER_PRETTY_PRINT));
}

TEST(EngineJsonTest, StringsAreEscapedForPages) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString("a\"b\\c\n</script>\x01\u2028é");
  // Escaping the < is enough to keep the text from closing a script element around it, so / and >
  // stay as they are. U+2028 is escaped, while é is written directly.
  EXPECT_EQ("\"a\\\"b\\\\c\\n\\u003C/script>\\u0001\\u2028é\"", Write(value));
}

TEST(EngineJsonTest, RoundTripsKeepValues) {
  const char* kTexts[] = {
      "{\"a\":[1,2.5,\"x\",null,true,{\"b\":[]}],\"c\":-7}",
      "[\"\\u00e9\\u4e2d\",1.0e10,-2147483648,{}]",
      "\"plain\"",
      "null",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    CefRefPtr<CefValue> first = Parse(text);
    ASSERT_TRUE(first);
    CefRefPtr<CefValue> second = Parse(Write(first));
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->IsEqual(second));
    // The input may be spelled differently from the output, as with 1.0e10, so the two written
    // forms are compared with each other and not with the input.
    EXPECT_EQ(Write(first), Write(second));
  }
}

TEST(EngineJsonTest, BinaryValuesFailUnlessOmitted) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  const char bytes[] = {1, 2, 3};
  dict->SetBinary("bin", CefBinaryValue::Create(bytes, sizeof(bytes)));
  dict->SetInt("n", 1);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  // One binary entry makes the whole write fail, although "n" alone could be written.
  EXPECT_EQ("", Write(value));
  EXPECT_EQ("{\"n\":1}", Write(value, JSON_WRITER_OMIT_BINARY_VALUES));
}

TEST(EngineJsonTest, RepeatedKeyKeepsTheLastValue) {
  CefRefPtr<CefValue> value = Parse("{\"a\": 1, \"a\": 2}");
  ASSERT_TRUE(value);
  EXPECT_EQ(2, value->GetDictionary()->GetInt("a"));
}

}  // namespace
