// CefValue, CefDictionaryValue, CefListValue and CefBinaryValue semantics.

#include <cstring>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "include/cef_values.h"

namespace {

// Shows by example who owns the data in nested CEF values. Reading a nested container gives a
// reference to the stored data, so writes reach the parent. Storing one hands over a free value
// but copies one that already belongs to a container, and removing or replacing it invalidates
// references held outside. The other tests cover copies, equality, defaults for wrong types and
// binary data.
TEST(EngineValuesTest, SubDictionaryWritesThroughToItsParent) {
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetDictionary("child", CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> child = root->GetDictionary("child");
  ASSERT_TRUE(child);
  // Owned means that the data belongs to another container, here root.
  EXPECT_TRUE(child->IsOwned());
  child->SetString("name", "value");
  EXPECT_EQ("value",
            root->GetDictionary("child")->GetString("name").ToString());

  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetList(0, CefListValue::Create());
  // Setting index 2 of an empty list grows it to three entries, and the skipped 0 and 1 are filled
  // with null.
  list->GetList(0)->SetInt(2, 7);
  EXPECT_EQ(3u, list->GetList(0)->GetSize());
  EXPECT_EQ(VTYPE_NULL, list->GetList(0)->GetType(0));
  EXPECT_EQ(7, list->GetList(0)->GetInt(2));
}

TEST(EngineValuesTest, AFreeValueMovesInAnOwnedOneIsCopied) {
  CefRefPtr<CefDictionaryValue> first = CefDictionaryValue::Create();
  CefRefPtr<CefDictionaryValue> free_child = CefDictionaryValue::Create();
  first->SetDictionary("c", free_child);
  // The caller's reference now refers to the stored data.
  free_child->SetInt("x", 1);
  EXPECT_EQ(1, first->GetDictionary("c")->GetInt("x"));

  CefRefPtr<CefDictionaryValue> second = CefDictionaryValue::Create();
  // The value passed in belongs to first, so second receives a copy, and the 2 written below
  // leaves the 1 in first alone.
  second->SetDictionary("c", first->GetDictionary("c"));
  second->GetDictionary("c")->SetInt("x", 2);
  EXPECT_EQ(1, first->GetDictionary("c")->GetInt("x"));
  EXPECT_EQ(2, second->GetDictionary("c")->GetInt("x"));
}

TEST(EngineValuesTest, RemovedValuesBecomeInvalid) {
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetDictionary("c", CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> child = root->GetDictionary("c");
  EXPECT_TRUE(root->Remove("c"));
  EXPECT_FALSE(child->IsValid());
  // The reference itself can still be called, but its data is gone, so the write reports false and
  // stores nothing.
  EXPECT_FALSE(child->SetInt("x", 1));
  EXPECT_FALSE(root->HasKey("c"));

  root->SetList("l", CefListValue::Create());
  CefRefPtr<CefListValue> list = root->GetList("l");
  root->SetInt("l", 3);  // replacing invalidates the old value too
  EXPECT_FALSE(list->IsValid());
  EXPECT_EQ(3, root->GetInt("l"));
}

TEST(EngineValuesTest, CopyAndEquality) {
  CefRefPtr<CefValue> parsed = CefParseJSON(
      "{\"a\": [1, {\"b\": 2.5}], \"e\": {}, \"l\": []}", JSON_PARSER_RFC);
  ASSERT_TRUE(parsed);
  CefRefPtr<CefDictionaryValue> original = parsed->GetDictionary();
  // The argument says whether empty children are left out; false keeps "e" and "l", so the copy
  // equals the original.
  CefRefPtr<CefDictionaryValue> copy = original->Copy(false);
  EXPECT_TRUE(copy->IsEqual(original));
  EXPECT_FALSE(copy->IsSame(original));
  EXPECT_FALSE(copy->IsOwned());
  // The change is two levels down, in a dictionary inside a list, so the 2.5 left in the original
  // shows that the copy is deep.
  copy->GetList("a")->GetDictionary(1)->SetDouble("b", 3.5);
  EXPECT_FALSE(copy->IsEqual(original));
  EXPECT_EQ(2.5, original->GetList("a")->GetDictionary(1)->GetDouble("b"));

  CefRefPtr<CefDictionaryValue> trimmed = original->Copy(true);
  CefDictionaryValue::KeyList keys;
  trimmed->GetKeys(keys);
  // With empty children excluded, "e" and "l" are gone and "a" is the one key left.
  ASSERT_EQ(1u, keys.size());
  EXPECT_EQ("a", keys[0].ToString());
}

TEST(EngineValuesTest, SimpleValuesAreCopiedOutComplexOnesReferenced) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetInt("n", 1);
  dict->SetDictionary("d", CefDictionaryValue::Create());
  CefRefPtr<CefValue> n = dict->GetValue("n");
  // n holds its own copy of the number, so 5 does not reach dict. The value d below refers to the
  // stored dictionary, and its change does.
  n->SetInt(5);
  EXPECT_EQ(1, dict->GetInt("n"));
  CefRefPtr<CefValue> d = dict->GetValue("d");
  d->GetDictionary()->SetBool("flag", true);
  EXPECT_TRUE(dict->GetDictionary("d")->GetBool("flag"));

  // A CefValue keeps a reference to the dictionary it is given.
  CefRefPtr<CefValue> holder = CefValue::Create();
  CefRefPtr<CefDictionaryValue> held = CefDictionaryValue::Create();
  holder->SetDictionary(held);
  held->SetString("k", "v");
  EXPECT_EQ("v", holder->GetDictionary()->GetString("k").ToString());
}

TEST(EngineValuesTest, TypeMismatchesGiveDefaults) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetString(0, "text");
  list->SetInt(1, 4);
  // A wrong type gives a default and no error: text reads as 0, and the integer 4 as false. Where
  // 0 or false could be real data, check GetType first.
  EXPECT_EQ(0, list->GetInt(0));
  EXPECT_FALSE(list->GetBool(1));
  EXPECT_EQ(4.0, list->GetDouble(1));  // an int reads as a double
  EXPECT_FALSE(list->GetDictionary(1));
  // The list has two entries, so index 9 is past the end; reading its type and removing it both
  // fail quietly.
  EXPECT_EQ(VTYPE_INVALID, list->GetType(9));
  EXPECT_FALSE(list->Remove(9));
  EXPECT_TRUE(list->SetSize(1));
  EXPECT_EQ(1u, list->GetSize());
}

TEST(EngineValuesTest, AContainerCannotHoldItself) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetInt("n", 1);
  EXPECT_TRUE(dict->SetDictionary("self", dict));
  // It holds a copy of what it held then.
  EXPECT_EQ(1, dict->GetDictionary("self")->GetInt("n"));
  // The copy was taken before "self" was added, so the nesting ends after one level and no cycle
  // forms.
  EXPECT_FALSE(dict->GetDictionary("self")->HasKey("self"));
}

TEST(EngineValuesTest, BinaryValuesCopyTheirBytes) {
  char bytes[] = {'a', 'b', 'c', 'd'};
  CefRefPtr<CefBinaryValue> binary = CefBinaryValue::Create(bytes, 4);
  // Changed after Create, so the 'a' found in the raw data below shows that the bytes were copied.
  bytes[0] = 'z';
  char out[8] = {};
  // The arguments are buffer, buffer size and offset: two bytes from offset 1 are "bc".
  EXPECT_EQ(2u, binary->GetData(out, 2, 1));
  EXPECT_EQ(0, std::memcmp(out, "bc", 2));
  // The result is the number of bytes copied. From offset 3 one of the four bytes is left,
  // although 8 are asked for, and from offset 4 none.
  EXPECT_EQ(1u, binary->GetData(out, 8, 3));
  EXPECT_EQ(0u, binary->GetData(out, 8, 4));
  EXPECT_EQ('a', static_cast<const char*>(binary->GetRawData())[0]);
  // A null source gives no object at all, not an empty one, so the result must be tested before
  // use.
  EXPECT_FALSE(CefBinaryValue::Create(nullptr, 4));
  EXPECT_TRUE(binary->Copy()->IsEqual(binary));
}

}  // namespace
