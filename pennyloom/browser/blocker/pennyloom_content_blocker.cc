// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"

#include "pennyloom/browser/blocker/element_picker_js.h"
#include "pennyloom/browser/data/app_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "shared/browser/file_util.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

constexpr char kRulesFileName[] = "/content-blocker-rules.json";
constexpr char kSettingsFileName[] = "/blocker-settings.json";

// Request hosts that pages cannot work without: shared script and font
// hosting, hosted databases and sites, static content, a CDN and the account
// sign-in host. Requests to them, or below them, are never refused.
constexpr std::array<std::string_view, 9> kInfrastructureSafelist = {
    "googleapis.com",        // API domain
    "ajax.googleapis.com",   // hosted script libraries
    "fonts.googleapis.com",  // web fonts
    "maps.googleapis.com",   // maps
    "firebaseio.com",        // hosted real-time database
    "firebaseapp.com",       // hosted sites
    "gstatic.com",           // static content
    "cloudflare.com",        // CDN
    "accounts.google.com",   // account sign-in
};

// Each rule of the cosmetic style text holds at most this many selectors.
constexpr size_t kSelectorsPerStyleRule = 200;
// The observer applies at most this many selectors to added elements.
constexpr size_t kMaxCompoundSelectors = 500;

constexpr char kHideDeclarationStart[] =
    "{display:none!important;visibility:hidden!important;";
constexpr char kHideDeclarationEnd[] =
    "height:0!important;overflow:hidden!important}";

int64_t GetCurrentTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A whitelist entry, "[scheme://]host[/path...]": it matches a URL whose
// host is |host| or one of its subdomains and whose text after the host
// starts with |rest|.
struct WhitelistEntry {
  std::string scheme;  // Empty: any scheme.
  std::string host;
  std::string rest;
};

// The parts of a URL a whitelist entry is matched against.
struct UrlParts {
  std::string_view scheme;
  std::string_view host;  // Without user information and port.
  std::string_view rest;  // From the path on: path, query, fragment.
};

bool ParseUrlParts(std::string_view url, UrlParts* parts) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos)
    return false;
  parts->scheme = url.substr(0, scheme_end);
  const size_t authority_start = scheme_end + 3;
  size_t authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos)
    authority_end = url.size();
  std::string_view authority =
      url.substr(authority_start, authority_end - authority_start);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  const size_t colon = authority.find(':');
  parts->host = authority.substr(0, colon);
  parts->rest = url.substr(authority_end);
  return true;
}

char ToLowerASCII(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringASCIICase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ToLowerASCII(x) == ToLowerASCII(y);
         });
}

WhitelistEntry ParseWhitelistEntry(const std::string& text) {
  WhitelistEntry entry;
  std::string_view rest = text;
  const size_t scheme_end = rest.find("://");
  if (scheme_end != std::string_view::npos) {
    entry.scheme = std::string(rest.substr(0, scheme_end));
    rest.remove_prefix(scheme_end + 3);
  }
  const size_t host_end = std::min(rest.find_first_of("/?#"), rest.size());
  entry.host = std::string(rest.substr(0, host_end));
  entry.rest = std::string(rest.substr(host_end));
  return entry;
}

bool WhitelistEntryMatches(const WhitelistEntry& entry, const UrlParts& url) {
  if (!entry.scheme.empty() &&
      !EqualsIgnoringASCIICase(entry.scheme, url.scheme))
    return false;
  if (url.host.size() < entry.host.size())
    return false;
  const std::string_view tail =
      url.host.substr(url.host.size() - entry.host.size());
  if (!EqualsIgnoringASCIICase(tail, entry.host))
    return false;
  if (url.host.size() > entry.host.size() &&
      url.host[url.host.size() - entry.host.size() - 1] != '.')
    return false;
  return url.rest.substr(0, entry.rest.size()) == entry.rest;
}

// Host extraction and hashing run for every request, so they read eight
// bytes at a time (SWAR) on little-endian machines.
constexpr bool kWordScans = std::endian::native == std::endian::little;
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

uint64_t LoadWord(const char* bytes) {
  uint64_t word;
  memcpy(&word, bytes, sizeof(word));
  return word;
}

// The high bit of each byte of |word| that equals |c|; exact for the lowest
// such byte, which is all the callers use.
uint64_t BytesEqualTo(uint64_t word, char c) {
  const uint64_t diff = word ^ (kEveryByte * static_cast<uint8_t>(c));
  return (diff - kEveryByte) & ~diff & kHighBits;
}

bool IsHostDelimiter(char c) {
  return c == '/' || c == '@' || c == ':' || c == '?' || c == '#';
}

// Position of the first of '/', '@', ':', '?' or '#' in |text| at or after
// |from|, or the text's size.
size_t FindHostDelimiter(std::string_view text, size_t from) {
  if constexpr (kWordScans) {
    for (; from + 8 <= text.size(); from += 8) {
      const uint64_t word = LoadWord(text.data() + from);
      const uint64_t found = BytesEqualTo(word, '/') | BytesEqualTo(word, '@') |
                             BytesEqualTo(word, ':') | BytesEqualTo(word, '?') |
                             BytesEqualTo(word, '#');
      if (found)
        return from + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (from < text.size() && !IsHostDelimiter(text[from]))
    ++from;
  return from;
}

// The end of a host that starts at |from|: the next ':', '/', '?' or '#'.
size_t FindHostEnd(std::string_view text, size_t from) {
  size_t end = FindHostDelimiter(text, from);
  while (end < text.size() && text[end] == '@')
    end = FindHostDelimiter(text, end + 1);
  return end;
}

// Lower-cases the ASCII letters of |text| in place.
void LowerCaseASCII(std::string* text) {
  char* bytes = text->data();
  size_t i = 0;
  if constexpr (kWordScans) {
    // Per byte, without carries between bytes: the high bit of |upper| is
    // set for 'A'..'Z' only, and moved down it is the case bit 0x20.
    for (; i + 8 <= text->size(); i += 8) {
      const uint64_t word = LoadWord(bytes + i);
      const uint64_t low7 = word & ~kHighBits;
      const uint64_t above_z = low7 + kEveryByte * (0x7F - 'Z');
      const uint64_t from_a = low7 + kEveryByte * (0x80 - 'A');
      const uint64_t upper = (from_a ^ above_z) & ~word & kHighBits;
      if (upper) {
        const uint64_t lower = word | (upper >> 2);
        memcpy(bytes + i, &lower, sizeof(lower));
      }
    }
  }
  for (; i < text->size(); ++i) {
    if (bytes[i] >= 'A' && bytes[i] <= 'Z')
      bytes[i] = static_cast<char>(bytes[i] - 'A' + 'a');
  }
}

bool HasProductScheme(const std::string& url) {
  // Most URLs differ at the first byte already.
  return !url.empty() && url[0] == 'p' &&
         (url.starts_with("pennyloom://") ||
          url.starts_with("pennyloom-colossix://"));
}

// True when |domain| is |suffix| or ends with "." and |suffix|; compared
// from the end, where most hosts differ at once.
bool IsDomainOrSubdomainOf(std::string_view domain, std::string_view suffix) {
  if (domain.size() < suffix.size())
    return false;
  const size_t offset = domain.size() - suffix.size();
  for (size_t i = suffix.size(); i-- > 0;) {
    if (domain[offset + i] != suffix[i])
      return false;
  }
  return offset == 0 || domain[offset - 1] == '.';
}

bool IsSafelisted(std::string_view domain) {
  for (std::string_view safe : kInfrastructureSafelist) {
    if (IsDomainOrSubdomainOf(domain, safe))
      return true;
  }
  return false;
}

// The next candidate of the parent-domain walk: the text after the first '.',
// when that still contains a '.'; empty otherwise. The last label alone is
// never a candidate.
std::string_view ParentCandidate(std::string_view candidate) {
  const size_t dot = candidate.find('.');
  if (dot == std::string_view::npos)
    return std::string_view();
  std::string_view rest = candidate.substr(dot + 1);
  if (rest.find('.') == std::string_view::npos)
    return std::string_view();
  return rest;
}

// Keeps at most |max_chars| characters of UTF-8 |text|, ending an over-long
// text with "..." and never cutting a character in two.
std::string TruncateText(const std::string& text, size_t max_chars) {
  size_t chars = 0;
  size_t cut = std::string::npos;  // byte offset after max_chars - 3 chars
  const size_t keep = max_chars > 3 ? max_chars - 3 : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts_char =
        (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (!starts_char)
      continue;
    if (chars == keep)
      cut = i;
    ++chars;
    if (chars > max_chars)
      return text.substr(0, cut) + "...";
  }
  return text;
}

// Appends the string items of |list| to |out|, in order.
void AppendStrings(CefRefPtr<CefListValue> list,
                   std::vector<std::string>* out) {
  for (size_t i = 0; i < list->GetSize(); ++i) {
    if (list->GetType(i) == VTYPE_STRING)
      out->push_back(list->GetString(i).ToString());
  }
}

std::string GetStringMember(CefRefPtr<CefDictionaryValue> dict,
                            const char* key) {
  if (dict->GetType(key) != VTYPE_STRING)
    return std::string();
  return dict->GetString(key).ToString();
}

PennyloomContentBlocker::CategoryRules ReadCategory(
    CefRefPtr<CefDictionaryValue> object) {
  PennyloomContentBlocker::CategoryRules rules;
  rules.label = GetStringMember(object, "label");
  rules.description = GetStringMember(object, "description");
  if (object->HasKey("enabled_default")) {
    rules.enabled_default = object->GetType("enabled_default") == VTYPE_BOOL &&
                            object->GetBool("enabled_default");
  }
  if (object->GetType("blocked_domains") == VTYPE_LIST) {
    std::vector<std::string> domains;
    AppendStrings(object->GetList("blocked_domains"), &domains);
    rules.blocked_domains.insert(domains.begin(), domains.end());
  }
  if (object->GetType("cosmetic_generic") == VTYPE_LIST)
    AppendStrings(object->GetList("cosmetic_generic"), &rules.cosmetic_generic);
  if (object->GetType("cosmetic_per_domain") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> per_domain =
        object->GetDictionary("cosmetic_per_domain");
    CefDictionaryValue::KeyList domains;
    per_domain->GetKeys(domains);
    for (const CefString& domain : domains) {
      if (per_domain->GetType(domain) != VTYPE_LIST)
        continue;
      std::vector<std::string> selectors;
      AppendStrings(per_domain->GetList(domain), &selectors);
      if (!selectors.empty())
        rules.cosmetic_per_domain[domain.ToString()] = std::move(selectors);
    }
  }
  return rules;
}

std::string WriteCompactJSON(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

std::string WriteCompactJSON(CefRefPtr<CefDictionaryValue> dict) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  return WriteCompactJSON(value);
}

std::string WriteCompactJSON(CefRefPtr<CefListValue> list) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetList(list);
  return WriteCompactJSON(value);
}

CefRefPtr<CefDictionaryValue> BoolMapToDictionary(
    const std::unordered_map<std::string, bool>& map) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  for (const auto& [key, value] : map)
    dict->SetBool(key, value);
  return dict;
}

// Stores every boolean member of |dict| into |map|; other members are
// skipped.
void MergeBoolMembers(CefRefPtr<CefDictionaryValue> dict,
                      std::unordered_map<std::string, bool>* map) {
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  for (const CefString& key : keys) {
    if (dict->GetType(key) == VTYPE_BOOL)
      (*map)[key.ToString()] = dict->GetBool(key);
  }
}

// Shared by the cosmetic script's observer and its first pass over frames:
// copies the style into a reachable frame that has none yet.
constexpr char kCopyStyleToFrameFunction[] =
    "function plCopy(f){try{var d=f.contentDocument;"
    "if(d&&!d.getElementById('pl-cb')){var c=d.createElement('style');"
    "c.id='pl-cb';c.textContent=s.textContent;"
    "(d.head||d.documentElement).appendChild(c);}}catch(e){}}\n";

constexpr char kCosmeticObserver[] =
    "if(window.MutationObserver){\n"
    "var plHide=function(el){el.style.setProperty('display','none',"
    "'important');};\n"
    "var plObserver=new MutationObserver(function(ms){"
    "for(var i=0;i<ms.length;i++){var a=ms[i].addedNodes;"
    "for(var j=0;j<a.length;j++){var n=a[j];if(n.nodeType!==1)continue;"
    "try{if(n.matches(compound))plHide(n);}catch(e){}"
    "try{var q=n.querySelectorAll(compound);"
    "for(var k=0;k<q.length;k++)plHide(q[k]);}catch(e){}"
    "try{if(n.tagName==='IFRAME')plCopy(n);}catch(e){}}}});\n"
    "var plObserve=function(){if(document.body)plObserver.observe("
    "document.body,{childList:true,subtree:true});};\n"
    "if(document.body)plObserve();"
    "else document.addEventListener('DOMContentLoaded',plObserve);\n"
    "}\n";

constexpr char kCopyStyleToFrames[] =
    "try{var fs=document.getElementsByTagName('iframe');"
    "for(var i=0;i<fs.length;i++)plCopy(fs[i]);}catch(e){}\n";

// Identifies a blocker instance for the decision threads' private copies of
// the switched-off sites.
std::atomic<uint64_t> g_next_instance_serial{1};

struct SiteSnapshot {
  uint64_t instance_serial = 0;
  uint64_t version = 0;
  std::unordered_set<std::string> switched_off;
};

thread_local SiteSnapshot t_site_snapshot;

std::atomic<size_t> g_next_stats_stripe{0};

}  // namespace

struct PennyloomContentBlocker::RulesIndex {
  // One slot of the listed-domain table (open addressing, linear probing).
  // |length| 0 marks an empty slot.
  struct DomainSlot {
    uint32_t tag = 0;  // upper half of the domain's hash
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t category_set = 0;
  };

  // Eight bytes at a time with a multiply-xorshift mix: domains are short
  // and every candidate of every request is hashed.
  static uint64_t Hash(std::string_view domain) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = domain.size() * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= domain.size(); i += 8) {
      hash = (hash ^ LoadWord(domain.data() + i)) * kMultiplier;
      hash ^= hash >> 32;
    }
    uint64_t tail = 0;
    for (size_t shift = 0; i < domain.size(); ++i, shift += 8)
      tail |= uint64_t{static_cast<uint8_t>(domain[i])} << shift;
    hash = (hash ^ tail) * kMultiplier;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
  }

  // Two bits per listed domain in a filter small enough to stay in the CPU
  // cache: most candidates are not listed, and the filter turns them away
  // without touching the large table.
  static size_t FilterBit(uint64_t hash, int which) {
    return which == 0 ? static_cast<size_t>(hash)
                      : static_cast<size_t>((hash >> 32) ^ (hash << 11));
  }
  bool MayBeListed(uint64_t hash) const {
    for (int which = 0; which < 2; ++which) {
      const size_t bit = FilterBit(hash, which) & filter_mask;
      if (!(filter[bit / 64] & (uint64_t{1} << (bit % 64))))
        return false;
    }
    return true;
  }

  // The categories listing |domain| (ascending positions), or null.
  const std::vector<uint32_t>* FindListedDomain(std::string_view domain) const {
    const uint64_t hash = Hash(domain);
    if (!MayBeListed(hash))
      return nullptr;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & slot_mask;; i = (i + 1) & slot_mask) {
      const DomainSlot& slot = slots[i];
      if (slot.length == 0)
        return nullptr;
      if (slot.tag == tag && slot.length == domain.size() &&
          domain_chars.compare(slot.offset, slot.length, domain) == 0) {
        return &category_sets[slot.category_set];
      }
    }
  }

  void AddListedDomain(std::string_view domain, uint32_t category_set) {
    const uint64_t hash = Hash(domain);
    size_t i = hash & slot_mask;
    while (slots[i].length != 0)
      i = (i + 1) & slot_mask;
    slots[i] = {static_cast<uint32_t>(hash >> 32),
                static_cast<uint32_t>(domain_chars.size()),
                static_cast<uint32_t>(domain.size()), category_set};
    domain_chars.append(domain);
    for (int which = 0; which < 2; ++which) {
      const size_t bit = FilterBit(hash, which) & filter_mask;
      filter[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }

  // |categories_| in its iteration order; the position of a category below
  // is its index here.
  std::vector<const std::string*> category_ids;
  // Per category: false only while |category_enabled_| holds false for it.
  std::unique_ptr<std::atomic<bool>[]> category_on;
  // Every listed domain, packed into one buffer and found through a flat
  // table, so that a look-up touches a cache line or two.
  std::string domain_chars;
  std::vector<DomainSlot> slots;
  size_t slot_mask = 0;
  std::vector<uint64_t> filter;
  size_t filter_mask = 0;  // bit count - 1
  // Distinct sets of categories listing one domain.
  std::vector<std::vector<uint32_t>> category_sets;
  std::vector<WhitelistEntry> whitelist;
  bool whitelist_has_empty_entry = false;
};

PennyloomContentBlocker::PennyloomContentBlocker()
    : instance_serial_(g_next_instance_serial.fetch_add(1)) {}

PennyloomContentBlocker::~PennyloomContentBlocker() = default;

// static
PennyloomContentBlocker* PennyloomContentBlocker::GetInstance() {
  static PennyloomContentBlocker* instance = new PennyloomContentBlocker();
  return instance;
}

void PennyloomContentBlocker::Initialize(const std::string& resource_dir) {
  if (initialized_.load(std::memory_order_acquire))
    return;

  const std::string path = resource_dir + kRulesFileName;
  std::string json;
  if (file_util::ReadWholeFile(path, &json) != file_util::ReadResult::kOk) {
    LOG(ERROR) << "PENNYLOOM-CONTENT-BLOCKER: Failed to open " << path;
    return;
  }

  CefRefPtr<CefValue> root = CefParseJSON(json, JSON_PARSER_RFC);
  if (!root || root->GetType() != VTYPE_DICTIONARY) {
    LOG(ERROR) << "PENNYLOOM-CONTENT-BLOCKER: Invalid JSON format";
    return;
  }
  CefRefPtr<CefDictionaryValue> rules = root->GetDictionary();

  if (rules->GetType("categories") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> categories =
        rules->GetDictionary("categories");
    CefDictionaryValue::KeyList ids;
    categories->GetKeys(ids);
    for (const CefString& id_value : ids) {
      if (categories->GetType(id_value) != VTYPE_DICTIONARY)
        continue;
      const std::string id = id_value.ToString();
      CategoryRules category =
          ReadCategory(categories->GetDictionary(id_value));
      const bool enabled_default = category.enabled_default;
      categories_[id] = std::move(category);
      std::lock_guard<std::mutex> lock(category_mutex_);
      category_enabled_.emplace(id, enabled_default);
    }
  }

  if (rules->GetType("whitelisted_url_prefixes") == VTYPE_LIST)
    AppendStrings(rules->GetList("whitelisted_url_prefixes"),
                  &whitelisted_url_prefixes_);

  if (rules->GetType("tracker_info") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> trackers =
        rules->GetDictionary("tracker_info");
    CefDictionaryValue::KeyList domains;
    trackers->GetKeys(domains);
    for (const CefString& domain : domains) {
      if (trackers->GetType(domain) != VTYPE_DICTIONARY)
        continue;
      CefRefPtr<CefDictionaryValue> info = trackers->GetDictionary(domain);
      tracker_info_[domain.ToString()] = {GetStringMember(info, "owner"),
                                          GetStringMember(info, "purpose"),
                                          GetStringMember(info, "category")};
    }
  }

  BuildRulesIndex();
  {
    std::lock_guard<std::mutex> lock(category_mutex_);
    SyncCategorySwitchesLocked();
  }

  initialized_.store(true, std::memory_order_release);
  LoadSettings();

  size_t domain_count = 0, generic_count = 0, per_domain_count = 0;
  for (const auto& [id, category] : categories_) {
    domain_count += category.blocked_domains.size();
    generic_count += category.cosmetic_generic.size();
    for (const auto& [domain, selectors] : category.cosmetic_per_domain)
      per_domain_count += selectors.size();
  }
}

void PennyloomContentBlocker::BuildRulesIndex() {
  auto index = std::make_unique<RulesIndex>();
  index->category_on =
      std::make_unique<std::atomic<bool>[]>(categories_.size());
  std::unordered_map<std::string_view, std::vector<uint32_t>> domain_categories;
  for (const auto& [id, category] : categories_) {
    const uint32_t position = static_cast<uint32_t>(index->category_ids.size());
    index->category_ids.push_back(&id);
    index->category_on[position].store(true);
    for (const std::string& domain : category.blocked_domains) {
      if (!domain.empty())
        domain_categories[domain].push_back(position);
    }
  }
  size_t slot_count = 16;
  while (slot_count < domain_categories.size() * 2)
    slot_count *= 2;
  index->slots.resize(slot_count);
  index->slot_mask = slot_count - 1;
  // 16 bits per domain: about one candidate in a hundred passes the filter
  // without being listed.
  const size_t filter_bits = std::max<size_t>(slot_count * 8, 64);
  index->filter.assign(filter_bits / 64, 0);
  index->filter_mask = filter_bits - 1;
  // Most domains are listed by one category, so the distinct sets are few.
  std::map<std::vector<uint32_t>, uint32_t> set_ids;
  for (const auto& [domain, positions] : domain_categories) {
    auto [it, inserted] = set_ids.emplace(
        positions, static_cast<uint32_t>(index->category_sets.size()));
    if (inserted)
      index->category_sets.push_back(positions);
    index->AddListedDomain(domain, it->second);
  }
  for (const std::string& entry : whitelisted_url_prefixes_) {
    if (entry.empty())
      index->whitelist_has_empty_entry = true;
    else
      index->whitelist.push_back(ParseWhitelistEntry(entry));
  }
  rules_index_ = std::move(index);
}

void PennyloomContentBlocker::SyncCategorySwitchesLocked() {
  if (!rules_index_)
    return;
  for (size_t i = 0; i < rules_index_->category_ids.size(); ++i) {
    auto it = category_enabled_.find(*rules_index_->category_ids[i]);
    const bool on = it == category_enabled_.end() || it->second;
    rules_index_->category_on[i].store(on, std::memory_order_release);
  }
}

bool PennyloomContentBlocker::IsInitialized() const {
  return initialized_.load(std::memory_order_acquire);
}

bool PennyloomContentBlocker::IsEnabled() const {
  return enabled_.load();
}

// static
std::string PennyloomContentBlocker::ExtractDomain(const std::string& url) {
  std::string host;
  ExtractDomainInto(url, &host);
  return host;
}

// static
void PennyloomContentBlocker::ExtractDomainInto(std::string_view url,
                                                std::string* host) {
  host->clear();
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos)
    return;
  size_t start = scheme_end + 3;
  // One scan to the first '/' finds both the host's end and user
  // information: the first '@' before that '/' (or anywhere, without one)
  // moves the start past it.
  size_t end = std::string_view::npos;
  for (size_t i = FindHostDelimiter(url, start); i < url.size();
       i = FindHostDelimiter(url, i + 1)) {
    if (url[i] == '/') {
      end = std::min(end, i);
      break;
    }
    if (url[i] == '@') {
      start = i + 1;
      end = FindHostEnd(url, start);
      break;
    }
    end = std::min(end, i);  // ':', '?' or '#'; an '@' may still follow
  }
  end = std::min(end, url.size());
  std::string_view authority_host = url.substr(start, end - start);
  if (authority_host.size() > 4) {
    // The prefix is removed after lower-casing, so compare it that way.
    const std::string_view prefix = authority_host.substr(0, 4);
    if ((prefix[0] | 0x20) == 'w' && (prefix[1] | 0x20) == 'w' &&
        (prefix[2] | 0x20) == 'w' && prefix[3] == '.') {
      authority_host.remove_prefix(4);
    }
  }
  host->assign(authority_host);
  LowerCaseASCII(host);
}

bool PennyloomContentBlocker::IsWhitelisted(const std::string& url) const {
  // Entries match where the URL's host and path begin, never inside the
  // query or fragment; an empty entry matches every URL.
  if (!rules_index_)
    return false;
  if (rules_index_->whitelist_has_empty_entry)
    return true;
  UrlParts parts;
  if (!ParseUrlParts(url, &parts))
    return false;
  return std::any_of(rules_index_->whitelist.begin(),
                     rules_index_->whitelist.end(),
                     [&parts](const WhitelistEntry& entry) {
                       return WhitelistEntryMatches(entry, parts);
                     });
}

bool PennyloomContentBlocker::IsCategoryOnForDecision(
    size_t category_index) const {
  return rules_index_->category_on[category_index].load(
      std::memory_order_acquire);
}

bool PennyloomContentBlocker::IsDomainBlocked(const std::string& domain,
                                              std::string* category_out) {
  const int position = FindBlockingCategory(domain);
  if (position < 0)
    return false;
  if (category_out)
    *category_out = *rules_index_->category_ids[position];
  return true;
}

int PennyloomContentBlocker::FindBlockingCategory(
    std::string_view domain) const {
  if (domain.empty() || !rules_index_)
    return -1;
  // The candidates are the domain and, most specific first, the text after
  // each '.' that still leaves a '.' behind it (never the last label alone):
  // one scan up to the last '.'.
  const size_t last_dot = domain.rfind('.');
  int position = FindEnabledListingCategory(domain);
  for (size_t i = 0;
       position < 0 && last_dot != std::string_view::npos && i < last_dot;
       ++i) {
    if (domain[i] == '.')
      position = FindEnabledListingCategory(domain.substr(i + 1));
  }
  return position;
}

int PennyloomContentBlocker::FindEnabledListingCategory(
    std::string_view candidate) const {
  // One look-up finds every category that lists the candidate; the first
  // enabled one in the table's iteration order wins, as a walk over the
  // categories would find it.
  const std::vector<uint32_t>* positions =
      rules_index_->FindListedDomain(candidate);
  if (!positions)
    return -1;
  for (uint32_t position : *positions) {
    if (IsCategoryOnForDecision(position))
      return static_cast<int>(position);
  }
  return -1;
}

bool PennyloomContentBlocker::IsSiteSwitchedOffForDecision(
    const std::string& page_url) {
  SiteSnapshot& snapshot = t_site_snapshot;
  const uint64_t version =
      site_overrides_version_.load(std::memory_order_acquire);
  if (snapshot.instance_serial != instance_serial_ ||
      snapshot.version != version) {
    std::unordered_set<std::string> switched_off;
    {
      std::lock_guard<std::mutex> lock(site_mutex_);
      for (const auto& [domain, enabled] : site_overrides_) {
        if (!enabled)
          switched_off.insert(domain);
      }
    }
    snapshot.switched_off.swap(switched_off);
    snapshot.instance_serial = instance_serial_;
    snapshot.version = version;
  }
  if (snapshot.switched_off.empty())
    return false;
  const std::string page_domain = ExtractDomain(page_url);
  return !page_domain.empty() && snapshot.switched_off.count(page_domain) > 0;
}

bool PennyloomContentBlocker::ShouldBlockRequest(const std::string& request_url,
                                                 const std::string& page_url) {
  if (!initialized_.load(std::memory_order_acquire) || !enabled_.load())
    return false;
  if (HasProductScheme(request_url) || HasProductScheme(page_url))
    return false;
  if (IsSiteSwitchedOffForDecision(page_url))
    return false;

  // Reused per thread, so that a decision allocates nothing in the usual
  // case.
  thread_local std::string request_domain;
  ExtractDomainInto(request_url, &request_domain);
  if (request_domain.empty() || IsSafelisted(request_domain))
    return false;

  // The whitelist scan is the costliest step, so it only runs for requests
  // that would otherwise be refused; every step before the count only
  // allows, so the order does not change any answer.
  thread_local std::string category;
  if (!IsDomainBlocked(request_domain, &category))
    return false;
  if (IsWhitelisted(request_url))
    return false;

  CountRefusal(request_domain, category);
  return true;
}

void PennyloomContentBlocker::CountRefusal(const std::string& request_domain,
                                           const std::string& category) {
  // Threads take stripes in turn, so the few IO threads that decide at once
  // each count in a stripe of their own.
  thread_local const size_t stripe_index =
      g_next_stats_stripe.fetch_add(1, std::memory_order_relaxed) %
      kStatsStripes;
  StatsStripe& stripe = stats_stripes_[stripe_index];
  std::lock_guard<std::mutex> lock(stripe.stats_mutex);
  ++stripe.total_blocked;
  ++stripe.blocked_by_domain[request_domain];
  if (!category.empty())
    ++stripe.blocked_by_category[category];
}

PennyloomContentBlocker::MergedStats PennyloomContentBlocker::MergeStats() {
  MergedStats merged;
  for (StatsStripe& stripe : stats_stripes_) {
    std::lock_guard<std::mutex> lock(stripe.stats_mutex);
    merged.total_blocked += stripe.total_blocked;
    for (const auto& [domain, count] : stripe.blocked_by_domain)
      merged.blocked_by_domain[domain] += count;
    for (const auto& [category, count] : stripe.blocked_by_category)
      merged.blocked_by_category[category] += count;
  }
  return merged;
}

std::string PennyloomContentBlocker::GetCSSAndScriptForURL(
    const std::string& page_url) {
  if (!IsInitialized() || !IsEnabled())
    return std::string();
  const std::string domain = ExtractDomain(page_url);
  if (domain.empty())
    return std::string();
  {
    std::lock_guard<std::mutex> lock(site_mutex_);
    auto it = site_overrides_.find(domain);
    if (it != site_overrides_.end() && !it->second)
      return std::string();
  }

  std::vector<const std::string*> selectors;
  for (const auto& [id, category] : categories_) {
    {
      std::lock_guard<std::mutex> lock(category_mutex_);
      auto it = category_enabled_.find(id);
      if (it != category_enabled_.end() && !it->second)
        continue;
    }
    for (const std::string& selector : category.cosmetic_generic)
      selectors.push_back(&selector);
    for (std::string_view candidate = domain; !candidate.empty();
         candidate = ParentCandidate(candidate)) {
      auto it = category.cosmetic_per_domain.find(std::string(candidate));
      if (it == category.cosmetic_per_domain.end())
        continue;
      for (const std::string& selector : it->second)
        selectors.push_back(&selector);
    }
  }
  if (selectors.empty())
    return std::string();

  std::string script =
      "(function(){\n"
      "if(document.getElementById('pl-cb'))return;\n"
      "var s=document.createElement('style');\n"
      "s.id='pl-cb';\n"
      "s.textContent='";
  for (size_t i = 0; i < selectors.size(); ++i) {
    if (i % kSelectorsPerStyleRule != 0) {
      script += ",";
    } else if (i != 0) {
      script += kHideDeclarationStart;
      script += kHideDeclarationEnd;
    }
    script += EscapeForJS(*selectors[i]);
  }
  script += kHideDeclarationStart;
  script += kHideDeclarationEnd;
  script += "';\n";
  script += "(document.head||document.documentElement).appendChild(s);\n";

  std::string compound;
  size_t compound_count = 0;
  for (const std::string* selector : selectors) {
    if (compound_count == kMaxCompoundSelectors)
      break;
    if (selector->find("::") != std::string::npos ||
        selector->find(":has(") != std::string::npos) {
      continue;
    }
    if (compound_count++ > 0)
      compound += ",";
    compound += *selector;
  }
  script += "var compound='" + EscapeForJS(compound) + "';\n";
  script += kCopyStyleToFrameFunction;
  if (!compound.empty())
    script += kCosmeticObserver;
  script += kCopyStyleToFrames;
  script += "})();\n";
  return script;
}

std::string PennyloomContentBlocker::GetElementPickerScript() const {
  return kElementPickerScript;
}

bool PennyloomContentBlocker::SetEnabled(bool enabled) {
  const bool before = enabled_.exchange(enabled);
  return SaveOrUndo([this, before] { enabled_.store(before); });
}

bool PennyloomContentBlocker::SetCategoryEnabled(const std::string& category_id,
                                                 bool enabled) {
  std::optional<bool> before;
  {
    std::lock_guard<std::mutex> lock(category_mutex_);
    auto it = category_enabled_.find(category_id);
    if (it != category_enabled_.end())
      before = it->second;
    category_enabled_[category_id] = enabled;
    SyncCategorySwitchesLocked();
  }
  return SaveOrUndo([this, category_id, before] {
    std::lock_guard<std::mutex> lock(category_mutex_);
    if (before)
      category_enabled_[category_id] = *before;
    else
      category_enabled_.erase(category_id);
    SyncCategorySwitchesLocked();
  });
}

bool PennyloomContentBlocker::SaveOrUndo(const std::function<void()>& undo) {
  if (!IsInitialized())
    return false;  // Memory only until the rules and the file are in.
  if (SaveSettings())
    return true;
  // Without HOME nothing is stored by design: the change holds in memory.
  if (app_paths::GetProfileDir("Default").empty())
    return false;
  // What could not be stored does not take effect either: the page that
  // asked shows the old value, and it is the one in force.
  undo();
  return false;
}

bool PennyloomContentBlocker::IsCategoryEnabled(
    const std::string& category_id) {
  {
    std::lock_guard<std::mutex> lock(category_mutex_);
    auto it = category_enabled_.find(category_id);
    if (it != category_enabled_.end())
      return it->second;
  }
  if (!IsInitialized())
    return true;
  auto it = categories_.find(category_id);
  return it == categories_.end() || it->second.enabled_default;
}

bool PennyloomContentBlocker::SetSiteEnabled(const std::string& domain,
                                             bool enabled) {
  std::optional<bool> before;
  {
    std::lock_guard<std::mutex> lock(site_mutex_);
    auto it = site_overrides_.find(domain);
    if (it != site_overrides_.end())
      before = it->second;
    if (enabled)
      site_overrides_.erase(domain);
    else
      site_overrides_[domain] = false;
    site_overrides_version_.fetch_add(1, std::memory_order_release);
  }
  return SaveOrUndo([this, domain, before] {
    std::lock_guard<std::mutex> lock(site_mutex_);
    if (before)
      site_overrides_[domain] = *before;
    else
      site_overrides_.erase(domain);
    site_overrides_version_.fetch_add(1, std::memory_order_release);
  });
}

bool PennyloomContentBlocker::IsSiteEnabled(const std::string& domain) {
  std::lock_guard<std::mutex> lock(site_mutex_);
  auto it = site_overrides_.find(domain);
  return it == site_overrides_.end() || it->second;
}

void PennyloomContentBlocker::ResetStats() {
  for (StatsStripe& stripe : stats_stripes_) {
    std::lock_guard<std::mutex> lock(stripe.stats_mutex);
    stripe.total_blocked = 0;
    stripe.blocked_by_domain.clear();
    stripe.blocked_by_category.clear();
  }
}

std::string PennyloomContentBlocker::GetStatsJSON() {
  constexpr size_t kMaxListedDomains = 100;
  const MergedStats merged = MergeStats();
  std::vector<std::pair<std::string, int32_t>> by_domain(
      merged.blocked_by_domain.begin(), merged.blocked_by_domain.end());
  const size_t listed = std::min(by_domain.size(), kMaxListedDomains);
  std::partial_sort(
      by_domain.begin(), by_domain.begin() + listed, by_domain.end(),
      [](const auto& a, const auto& b) { return a.second > b.second; });

  CefRefPtr<CefListValue> domains = CefListValue::Create();
  for (size_t i = 0; i < listed; ++i) {
    const auto& [domain, count] = by_domain[i];
    CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
    entry->SetString("domain", domain);
    entry->SetInt("count", count);
    if (IsInitialized()) {
      auto info = tracker_info_.find(domain);
      if (info != tracker_info_.end()) {
        entry->SetString("owner", info->second.owner);
        entry->SetString("purpose", info->second.purpose);
        entry->SetString("tracker_category", info->second.category);
      }
    }
    domains->SetDictionary(i, entry);
  }

  CefRefPtr<CefDictionaryValue> by_category = CefDictionaryValue::Create();
  for (const auto& [category, count] : merged.blocked_by_category)
    by_category->SetInt(category, count);

  CefRefPtr<CefDictionaryValue> stats = CefDictionaryValue::Create();
  stats->SetInt("total_blocked", merged.total_blocked);
  stats->SetList("blocked_by_domain", domains);
  stats->SetDictionary("blocked_by_category", by_category);
  return WriteCompactJSON(stats);
}

std::string PennyloomContentBlocker::GetCategoriesJSON() {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  if (!IsInitialized())
    return WriteCompactJSON(list);
  const std::unordered_map<std::string, int32_t> blocked_by_category =
      MergeStats().blocked_by_category;
  size_t index = 0;
  for (const auto& [id, category] : categories_) {
    size_t per_domain_count = 0;
    for (const auto& [domain, selectors] : category.cosmetic_per_domain)
      per_domain_count += selectors.size();
    auto blocked = blocked_by_category.find(id);
    const int32_t blocked_count =
        blocked == blocked_by_category.end() ? 0 : blocked->second;
    CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
    entry->SetString("id", id);
    entry->SetString("label", category.label);
    entry->SetString("description", category.description);
    entry->SetBool("enabled", IsCategoryEnabled(id));
    entry->SetBool("enabled_default", category.enabled_default);
    entry->SetInt("blocked_domains_count",
                  static_cast<int>(category.blocked_domains.size()));
    entry->SetInt("cosmetic_generic_count",
                  static_cast<int>(category.cosmetic_generic.size()));
    entry->SetInt("cosmetic_per_domain_count",
                  static_cast<int>(per_domain_count));
    entry->SetInt("blocked_count", blocked_count);
    list->SetDictionary(index++, entry);
  }
  return WriteCompactJSON(list);
}

std::string PennyloomContentBlocker::GetSiteOverridesJSON() {
  std::unordered_map<std::string, bool> overrides;
  {
    std::lock_guard<std::mutex> lock(site_mutex_);
    overrides = site_overrides_;
  }
  return WriteCompactJSON(BoolMapToDictionary(overrides));
}

std::string PennyloomContentBlocker::GetTrackerInfoJSON() const {
  CefRefPtr<CefDictionaryValue> trackers = CefDictionaryValue::Create();
  if (IsInitialized()) {
    for (const auto& [domain, info] : tracker_info_) {
      CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
      entry->SetString("owner", info.owner);
      entry->SetString("purpose", info.purpose);
      entry->SetString("category", info.category);
      trackers->SetDictionary(domain, entry);
    }
  }
  return WriteCompactJSON(trackers);
}

void PennyloomContentBlocker::ReportElement(const std::string& page_url,
                                            const std::string& selector,
                                            const std::string& element_html,
                                            const std::string& element_text) {
  ElementReport report{TruncateText(page_url, kMaxReportPageUrlLength),
                       TruncateText(selector, kMaxReportSelectorLength),
                       TruncateText(element_html, kMaxReportHtmlLength),
                       TruncateText(element_text, kMaxReportTextLength),
                       std::to_string(GetCurrentTimeMs())};
  std::lock_guard<std::mutex> lock(reports_mutex_);
  pending_reports_.push_back(std::move(report));
  while (pending_reports_.size() > kMaxPendingReports)
    pending_reports_.pop_front();
}

std::string PennyloomContentBlocker::GetPendingReportsJSON() {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  std::lock_guard<std::mutex> lock(reports_mutex_);
  size_t index = 0;
  for (const ElementReport& report : pending_reports_) {
    CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
    entry->SetString("page_url", report.page_url);
    entry->SetString("selector", report.selector);
    entry->SetString("element_html", report.element_html);
    entry->SetString("element_text", report.element_text);
    entry->SetString("timestamp", report.timestamp);
    list->SetDictionary(index++, entry);
  }
  return WriteCompactJSON(list);
}

void PennyloomContentBlocker::ClearPendingReports() {
  std::lock_guard<std::mutex> lock(reports_mutex_);
  pending_reports_.clear();
}

std::string PennyloomContentBlocker::GetSettingsPath() {
  // The settings live in the default profile's folder.
  const std::string dir = app_paths::GetProfileDir("Default");
  if (dir.empty())
    return std::string();
  file_util::CreatePrivateDirectory(dir);
  return dir + kSettingsFileName;
}

namespace {

const data_notices::DataFileWords& BlockerSettingsWords() {
  static const data_notices::DataFileWords* words =
      new data_notices::DataFileWords{
          "Your content blocker settings",
          "your choices of what to block and the sites you let through",
          "Blocking is back to its defaults: make your choices again on the "
          "blocker page."};
  return *words;
}

}  // namespace

void PennyloomContentBlocker::LoadSettings() {
  const std::string path = GetSettingsPath();
  if (path.empty())
    return;
  file_util::RemoveStaleTemporaryFiles(path);
  std::string json;
  const file_util::ReadResult read = file_util::ReadWholeFile(path, &json);
  if (read == file_util::ReadResult::kMissing)
    return;
  CefRefPtr<CefValue> root = read == file_util::ReadResult::kOk
                                 ? CefParseJSON(json, JSON_PARSER_RFC)
                                 : nullptr;
  if (!root || root->GetType() != VTYPE_DICTIONARY) {
    // A whole settings object followed by junk still says what the user
    // chose; the file is kept aside for the user all the same, since the
    // next save would overwrite it.
    const std::string leading = read == file_util::ReadResult::kOk && !root
                                    ? damaged_file::LeadingJsonValue(json)
                                    : std::string();
    root = CefParseJSON(leading, JSON_PARSER_RFC);
    const bool keep = root && root->GetType() == VTYPE_DICTIONARY;
    damaged_file::SetAside(path, BlockerSettingsWords(), keep);
    if (!keep) {
      return;
    }
    file_util::WriteFileAtomically(path, leading);
  }
  CefRefPtr<CefDictionaryValue> settings = root->GetDictionary();

  // A member of the wrong type keeps its default.
  if (settings->GetType("enabled") == VTYPE_BOOL)
    enabled_.store(settings->GetBool("enabled"));
  if (settings->GetType("categories") == VTYPE_DICTIONARY) {
    std::lock_guard<std::mutex> lock(category_mutex_);
    MergeBoolMembers(settings->GetDictionary("categories"), &category_enabled_);
    SyncCategorySwitchesLocked();
  }
  if (settings->GetType("site_overrides") == VTYPE_DICTIONARY) {
    std::lock_guard<std::mutex> lock(site_mutex_);
    MergeBoolMembers(settings->GetDictionary("site_overrides"),
                     &site_overrides_);
    site_overrides_version_.fetch_add(1, std::memory_order_release);
  }
}

bool PennyloomContentBlocker::SaveSettings() {
  if (!IsInitialized())
    return false;

  CefRefPtr<CefDictionaryValue> settings = CefDictionaryValue::Create();
  settings->SetBool("enabled", enabled_.load());
  std::unordered_map<std::string, bool> categories;
  {
    std::lock_guard<std::mutex> lock(category_mutex_);
    categories = category_enabled_;
  }
  settings->SetDictionary("categories", BoolMapToDictionary(categories));
  std::unordered_map<std::string, bool> overrides;
  {
    std::lock_guard<std::mutex> lock(site_mutex_);
    overrides = site_overrides_;
  }
  settings->SetDictionary("site_overrides", BoolMapToDictionary(overrides));

  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(settings);
  const std::string json =
      CefWriteJSON(value, JSON_WRITER_PRETTY_PRINT).ToString();

  const std::string path = GetSettingsPath();
  if (path.empty()) {
    LOG(ERROR) << "PENNYLOOM-CONTENT-BLOCKER: HOME is not set; settings are "
                  "not stored";
    return false;
  }
  if (json.empty() || !file_util::WriteFileAtomically(path, json)) {
    LOG(ERROR) << "PENNYLOOM-CONTENT-BLOCKER: Failed to save settings to "
               << path;
    data_notices::ReportSavesFailing();
    return false;
  }
  return true;
}

}  // namespace client
