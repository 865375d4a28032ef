/*
 * Keeps, for each profile, a copy in memory of the watched lists and the signed-in flag, and
 * mirrors it to a JSON file in the profile's folder. ForContext finds the copy of a request
 * context's profile and fills it from the file the first time; after that UpdateFromJSON and
 * SetSignedIn change memory only, and nothing reaches the disk until Save is called. The update
 * and the stored file go through the same reading functions, so both must keep the same keys. One
 * lock guards the table of copies and another each copy's data; neither is held while the file is
 * read or written.
 */
#include "pennyloom/browser/data/pennyloom_watching_cache.h"

#include <map>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/data/app_paths.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "shared/browser/file_util.h"

namespace client {

namespace {

// The copies by profile name; never freed, as the copy of one was before.
std::map<std::string, PennyloomWatchingCache*>& Copies() {
  static auto* copies = new std::map<std::string, PennyloomWatchingCache*>();
  return *copies;
}
// Guards the table only; what a copy holds is under its own lock_. Like the table it is never
// destroyed, so both can still be used while static objects are torn down at exit.
std::mutex& CopiesLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

constexpr char kDefaultCurrency[] = "USD";
constexpr char kStorageFileName[] = "watching.json";
// A copy of lists the web application keeps in its own settings, which are
// at most 2 MiB; a larger file is not this one's.
constexpr size_t kMaxStorageFileBytes = 2 * 1024 * 1024;

const data_notices::DataFileWords& StoredWords() {
  static const data_notices::DataFileWords* words =
      new data_notices::DataFileWords{
          "The browser's copy of your watched items and sign-in",
          "the Watching menu's list until the web application reports it "
          "again",
          "Nothing to do: the web application keeps the items themselves."};
  return *words;
}

// Members of another JSON type than expected read as empty, false or 0.
std::string ReadString(const CefRefPtr<CefDictionaryValue>& dict,
                       const char* key) {
  // A missing key has the type VTYPE_INVALID, so it reads as empty too.
  return dict->GetType(key) == VTYPE_STRING ? dict->GetString(key).ToString()
                                            : std::string();
}

// The JSON parser gives 12 as an int and 12.5 as a double, so both types have to be accepted; with
// the double case alone a price of 12 would read as 0.
double ReadNumber(const CefRefPtr<CefDictionaryValue>& dict, const char* key) {
  switch (dict->GetType(key)) {
    case VTYPE_INT:
      return dict->GetInt(key);
    case VTYPE_DOUBLE:
      return dict->GetDouble(key);
    default:
      return 0;
  }
}

bool ReadBool(const CefRefPtr<CefDictionaryValue>& dict, const char* key) {
  return dict->GetType(key) == VTYPE_BOOL && dict->GetBool(key);
}

// Calls |append| with each object element of the list member |key|.
template <typename AppendFunction>
void ForEachObject(const CefRefPtr<CefDictionaryValue>& dict,
                   const char* key,
                   AppendFunction append) {
  // Covers a missing key as well: |append| is then never called and the caller's vector stays
  // empty.
  if (dict->GetType(key) != VTYPE_LIST) {
    return;
  }
  CefRefPtr<CefListValue> list = dict->GetList(key);
  for (size_t i = 0; list && i < list->GetSize(); ++i) {
    if (list->GetType(i) == VTYPE_DICTIONARY) {
      append(list->GetDictionary(i));
    }
  }
}

std::vector<WatchedProductItem> ReadProducts(
    const CefRefPtr<CefDictionaryValue>& update) {
  std::vector<WatchedProductItem> products;
  ForEachObject(update, "products",
                [&products](CefRefPtr<CefDictionaryValue> item) {
                  WatchedProductItem product;
                  product.path = ReadString(item, "path");
                  // An item without a path is dropped. The return leaves just this lambda, so the
                  // items after it are still read.
                  if (product.path.empty()) {
                    return;
                  }
                  product.title = ReadString(item, "title");
                  product.image = ReadString(item, "image");
                  product.price = ReadNumber(item, "price");
                  // The default is for a missing key alone. A currency that is there with another
                  // type, such as 5, reads as an empty string and not as USD.
                  product.currency = item->HasKey("currency")
                                         ? ReadString(item, "currency")
                                         : std::string(kDefaultCurrency);
                  product.time_updated =
                      TimeFromJSONNumber(ReadNumber(item, "time_updated"));
                  products.push_back(std::move(product));
                });
  return products;
}

std::vector<WatchedSearchItem> ReadSearches(
    const CefRefPtr<CefDictionaryValue>& update) {
  std::vector<WatchedSearchItem> searches;
  ForEachObject(update, "searches",
                [&searches](CefRefPtr<CefDictionaryValue> item) {
                  WatchedSearchItem search;
                  search.path = ReadString(item, "path");
                  if (search.path.empty()) {
                    return;
                  }
                  search.name = ReadString(item, "name");
                  search.include = ReadString(item, "include");
                  search.time_updated =
                      TimeFromJSONNumber(ReadNumber(item, "time_updated"));
                  searches.push_back(std::move(search));
                });
  return searches;
}

// Null when the text does not parse and also when it is valid JSON of another kind, such as a
// list. Empty text is no JSON, so it gives null too, which RestoreFrom relies on.
CefRefPtr<CefDictionaryValue> ParseObject(const std::string& json) {
  CefRefPtr<CefValue> value =
      CefParseJSON(json, JSON_PARSER_ALLOW_TRAILING_COMMAS);
  return value && value->GetType() == VTYPE_DICTIONARY ? value->GetDictionary()
                                                       : nullptr;
}

// Writes the keys that ReadProducts reads. A key changed on one side only would lose that field at
// the next restore.
CefRefPtr<CefListValue> ProductsToList(
    const std::vector<WatchedProductItem>& products) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (const WatchedProductItem& product : products) {
    CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
    item->SetString("path", product.path);
    item->SetString("title", product.title);
    item->SetString("image", product.image);
    item->SetDouble("price", product.price);
    item->SetString("currency", product.currency);
    // The dictionary has no 64-bit integer type; a double holds whole numbers exactly up to 2^53.
    item->SetDouble("time_updated", static_cast<double>(product.time_updated));
    // Setting the index equal to the current size appends.
    list->SetDictionary(list->GetSize(), item);
  }
  return list;
}

CefRefPtr<CefListValue> SearchesToList(
    const std::vector<WatchedSearchItem>& searches) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (const WatchedSearchItem& search : searches) {
    CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
    item->SetString("path", search.path);
    item->SetString("name", search.name);
    item->SetString("include", search.include);
    item->SetDouble("time_updated", static_cast<double>(search.time_updated));
    list->SetDictionary(list->GetSize(), item);
  }
  return list;
}

// The stored file's text; empty when there is none or it was set aside.
std::string ReadStoredText(const std::string& path) {
  std::string text;
  // A missing file is the normal first run and is not reported. A file that fails to read, goes
  // over the size limit or holds anything but a JSON object is set aside. The text is parsed here
  // just to check it; RestoreFrom parses it again for the values.
  const file_util::ReadResult read =
      file_util::ReadWholeFile(path, &text, kMaxStorageFileBytes);
  if (read == file_util::ReadResult::kMissing) {
    return std::string();
  }
  if (read != file_util::ReadResult::kOk || !ParseObject(text)) {
    // Only a copy: the web application reports the lists again.
    damaged_file::SetAside(path, StoredWords(), false);
    return std::string();
  }
  return text;
}

}  // namespace

// static
std::string PennyloomWatchingCache::StoragePath(const std::string& profile) {
  if (profile.empty()) {
    return std::string();
  }
  // The names come from the profile manager, which made a context for the
  // profile's folder.
  const std::string folder = app_paths::GetProfileDir(profile);
  // Without this test an empty folder would give "/watching.json", a file at the root of the file
  // system.
  return folder.empty() ? std::string() : folder + "/" + kStorageFileName;
}

// static
PennyloomWatchingCache* PennyloomWatchingCache::ForProfile(
    const std::string& profile) {
  // The lock covers both the lookup and the creation, so two threads asking for a new name get the
  // same copy. operator[] adds a null pointer for an unknown name, and the reference lets the new
  // copy be put straight into the table. The copy is not restored here: until RestoreFrom gives it
  // a path, Save does nothing.
  std::lock_guard<std::mutex> guard(CopiesLock());
  PennyloomWatchingCache*& copy = Copies()[profile];
  if (!copy) {
    copy = new PennyloomWatchingCache();
  }
  return copy;
}

// static
PennyloomWatchingCache* PennyloomWatchingCache::ForContext(
    CefRefPtr<CefRequestContext> context) {
  const std::string profile =
      PennyloomProfileManager::GetInstance()->GetProfileNameForContext(context);
  PennyloomWatchingCache* copy = ForProfile(profile);
  // RestoreFrom sets the flag even for an empty path or a missing file, so this runs once for the
  // private windows' copy as well. The test and the restore each take the copy's lock on their
  // own, so calls for one profile must come from one thread.
  if (!copy->IsRestored()) {
    copy->RestoreFrom(StoragePath(profile));
  }
  return copy;
}

void PennyloomWatchingCache::UpdateFromJSON(const std::string& json) {
  CefRefPtr<CefValue> value =
      CefParseJSON(json, JSON_PARSER_ALLOW_TRAILING_COMMAS);
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    LOG(ERROR) << "PENNYLOOM-WATCHING: Failed to parse JSON";
    return;
  }
  CefRefPtr<CefDictionaryValue> update = value->GetDictionary();
  if (!update) {
    LOG(ERROR) << "PENNYLOOM-WATCHING: JSON is not a dictionary";
    return;
  }

  std::lock_guard<std::mutex> guard(lock_);
  // A missing flag keeps its old value, but a missing list empties that list: {"isSignedIn": true}
  // alone clears both. A flag that is there and is not a boolean counts as signed out.
  if (update->HasKey("isSignedIn")) {
    data_.signed_in = ReadBool(update, "isSignedIn");
  }
  data_.products = ReadProducts(update);
  data_.searches = ReadSearches(update);
  // Not stored in the file and not set by RestoreFrom, so it is 0 in a copy filled from its file
  // alone.
  data_.last_updated = GetCurrentTimeMs();

  LOG(INFO) << "PENNYLOOM-WATCHING: Updated cache - " << data_.products.size()
            << " products, " << data_.searches.size() << " searches, "
            << "signed_in=" << (data_.signed_in ? "true" : "false");
}

WatchingData PennyloomWatchingCache::GetData() {
  // The result is copied before the lock is released; changing it does not change the cache.
  std::lock_guard<std::mutex> guard(lock_);
  return data_;
}

void PennyloomWatchingCache::SetSignedIn(bool signed_in) {
  std::lock_guard<std::mutex> guard(lock_);
  data_.signed_in = signed_in;
  // Signing in keeps the lists as they are. After signing out the file still has the old lists
  // until the next Save.
  if (!signed_in) {
    data_.products.clear();
    data_.searches.clear();
  }
  LOG(INFO) << "PENNYLOOM-WATCHING: Auth state changed - signed_in="
            << (signed_in ? "true" : "false");
}

void PennyloomWatchingCache::RestoreFrom(const std::string& path) {
  {
    // The path is set before the file is looked at, so a missing or damaged file still gets
    // written by a later Save. Clearing stored_text_ makes that Save see a difference, as
    // ToJSONLocked's text is never empty. The block ends here to release the lock before the file
    // is read.
    std::lock_guard<std::mutex> guard(lock_);
    restored_ = true;
    path_ = path;
    stored_text_.clear();
  }
  if (path.empty()) {
    return;
  }
  file_util::RemoveStaleTemporaryFiles(path);
  const std::string text = ReadStoredText(path);
  CefRefPtr<CefDictionaryValue> stored = ParseObject(text);
  if (!stored) {
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  data_.signed_in = ReadBool(stored, "isSignedIn");
  data_.products = ReadProducts(stored);
  data_.searches = ReadSearches(stored);
  // The file's exact text, not a new serialization: if its spacing differs from what ToJSONLocked
  // writes, the next Save rewrites it once.
  stored_text_ = text;
  LOG(INFO) << "PENNYLOOM-WATCHING: Restored " << data_.products.size()
            << " products, " << data_.searches.size()
            << " searches, signed_in=" << (data_.signed_in ? "true" : "false");
}

bool PennyloomWatchingCache::IsRestored() {
  std::lock_guard<std::mutex> guard(lock_);
  return restored_;
}

void PennyloomWatchingCache::Save() {
  std::string path;
  std::string text;
  {
    // The text and the path are taken under the lock and written after it is released, so a slow
    // disk does not hold up GetData.
    std::lock_guard<std::mutex> guard(lock_);
    if (path_.empty()) {
      return;
    }
    text = ToJSONLocked();
    if (text == stored_text_) {
      return;
    }
    path = path_;
  }
  // The path needs a '/': "/a/b/watching.json" gives "/a/b", while a bare file name would give
  // itself as the folder.
  const std::string folder = path.substr(0, path.rfind('/'));
  // After a failure stored_text_ keeps its old value, so the next Save finds the difference again
  // and retries.
  if (!file_util::CreatePrivateDirectory(folder) ||
      !file_util::WriteFileAtomically(path, text)) {
    LOG(ERROR) << "PENNYLOOM-WATCHING: Failed to save " << path;
    data_notices::ReportSavesFailing();
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  // Records what was written, not what data_ holds by now. A change made during the write
  // therefore still differs at the next Save.
  stored_text_ = text;
}

// Without the update's time, so that a report that changes nothing writes
// nothing.
std::string PennyloomWatchingCache::ToJSONLocked() const {
  // The caller must hold lock_. Taking it here would deadlock Save, as std::mutex can't be locked
  // twice by one thread.
  CefRefPtr<CefDictionaryValue> stored = CefDictionaryValue::Create();
  stored->SetBool("isSignedIn", data_.signed_in);
  stored->SetList("products", ProductsToList(data_.products));
  stored->SetList("searches", SearchesToList(data_.searches));
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(stored);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

}  // namespace client
