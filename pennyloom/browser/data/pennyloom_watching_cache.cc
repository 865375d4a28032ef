#include "pennyloom/browser/data/pennyloom_watching_cache.h"

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace client {

namespace {

PennyloomWatchingCache* g_watching_cache = nullptr;

constexpr char kDefaultCurrency[] = "USD";

// Members of another JSON type than expected read as empty, false or 0.
std::string ReadString(const CefRefPtr<CefDictionaryValue>& dict,
                       const char* key) {
  return dict->GetType(key) == VTYPE_STRING ? dict->GetString(key).ToString()
                                            : std::string();
}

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
                  if (product.path.empty()) {
                    return;
                  }
                  product.title = ReadString(item, "title");
                  product.image = ReadString(item, "image");
                  product.price = ReadNumber(item, "price");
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

}  // namespace

// static
PennyloomWatchingCache* PennyloomWatchingCache::GetInstance() {
  if (!g_watching_cache) {
    g_watching_cache = new PennyloomWatchingCache();
  }
  return g_watching_cache;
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
  if (update->HasKey("isSignedIn")) {
    data_.signed_in = ReadBool(update, "isSignedIn");
  }
  data_.products = ReadProducts(update);
  data_.searches = ReadSearches(update);
  data_.last_updated = GetCurrentTimeMs();

  LOG(INFO) << "PENNYLOOM-WATCHING: Updated cache - " << data_.products.size()
            << " products, " << data_.searches.size() << " searches, "
            << "signed_in=" << (data_.signed_in ? "true" : "false");
}

WatchingData PennyloomWatchingCache::GetData() {
  std::lock_guard<std::mutex> guard(lock_);
  return data_;
}

void PennyloomWatchingCache::SetSignedIn(bool signed_in) {
  std::lock_guard<std::mutex> guard(lock_);
  data_.signed_in = signed_in;
  if (!signed_in) {
    data_.products.clear();
    data_.searches.clear();
  }
  LOG(INFO) << "PENNYLOOM-WATCHING: Auth state changed - signed_in="
            << (signed_in ? "true" : "false");
}

}  // namespace client
