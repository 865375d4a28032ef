/*
 * Keeps defaults and set values in two maps and answers a lookup from the set value first, then
 * from the default. Names have to be registered before Load, which drops stored values it finds no
 * default for. Set checks the type, changes the map, writes the file and only then tells the
 * applier and the observers, so a failed write is rolled back unseen. Values are copied on the way
 * in and out, so callers cannot change stored ones through their own references.
 */
#include "preferences/preference_store.h"

#include <QFile>
#include <QSaveFile>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

// Shared by the store and, weakly, by the registrations it hands out, so a registration may
// outlive the store.
struct PreferenceStore::Observers {
  struct Entry {
    int id;
    std::string name;
    CefRefPtr<CefPreferenceObserver> observer;
  };
  std::vector<Entry> entries;
  int next_id = 0;
};

namespace {

class ObserverRegistration : public CefRegistration {
 public:
  ObserverRegistration(std::weak_ptr<PreferenceStore::Observers> observers,
                       int id)
      : observers_(std::move(observers)), id_(id) {}
  ~ObserverRegistration() override {
    // Fails once the store is gone; its entries went with it.
    if (auto observers = observers_.lock()) {
      auto& entries = observers->entries;
      entries.erase(
          std::remove_if(entries.begin(), entries.end(),
                         [this](const auto& e) { return e.id == id_; }),
          entries.end());
    }
  }

 private:
  std::weak_ptr<PreferenceStore::Observers> observers_;
  const int id_;
  IMPLEMENT_REFCOUNTING(ObserverRegistration);
};

// Puts |value| under the dotted |name| in |root|, making the branches.
void SetDotted(CefRefPtr<CefDictionaryValue> root,
               const std::string& name,
               CefRefPtr<CefValue> value) {
  // Walks down one branch per dot. For "intl.accept_languages" the first turn makes or enters
  // "intl", and the second finds no further dot and stores the value under "accept_languages".
  CefRefPtr<CefDictionaryValue> dict = root;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    if (dot == std::string::npos) {
      dict->SetValue(name.substr(start), value);
      return;
    }
    const std::string key = name.substr(start, dot - start);
    // A plain value in the way of a branch is replaced: with "a" and "a.b" both present, "a" ends
    // up as a dictionary holding "b".
    if (!dict->HasKey(key) || dict->GetType(key) != VTYPE_DICTIONARY)
      dict->SetDictionary(key, CefDictionaryValue::Create());
    // GetDictionary refers to the nested data rather than copying it, so later writes land inside
    // |root|.
    dict = dict->GetDictionary(key);
    start = dot + 1;
  }
}

const char* TypeName(cef_value_type_t type) {
  switch (type) {
    case VTYPE_NULL:
      return "null";
    case VTYPE_BOOL:
      return "boolean";
    case VTYPE_INT:
      return "integer";
    case VTYPE_DOUBLE:
      return "double";
    case VTYPE_STRING:
      return "string";
    case VTYPE_BINARY:
      return "binary";
    case VTYPE_DICTIONARY:
      return "dictionary";
    case VTYPE_LIST:
      return "list";
    default:
      return "invalid";
  }
}

}  // namespace

PreferenceStore::PreferenceStore()
    : observers_(std::make_shared<Observers>()) {}

PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::Register(const std::string& name,
                               CefRefPtr<CefValue> default_value) {
  if (name.empty() || !default_value || defaults_.count(name))
    return false;
  defaults_[name] = default_value->Copy();
  return true;
}

void PreferenceStore::SetApplier(const std::string& name, Applier applier) {
  // One applier per name, a later one replacing the earlier. It is not run here; ApplyAll or a
  // change through Set does that.
  appliers_[name] = std::move(applier);
}

void PreferenceStore::ApplyAll() {
  for (auto& [name, applier] : appliers_) {
    // Null for a name that was not registered, whose applier is then skipped.
    if (CefRefPtr<CefValue> value = Get(name))
      applier(value);
  }
}

void PreferenceStore::Load(const std::string& path) {
  values_.clear();
  // Kept even when the file is absent or unreadable, so that the next Set writes there. Neither
  // appliers nor observers hear of loaded values; ApplyAll has to follow for the former.
  path_ = path;
  if (path_.empty())
    return;
  QFile file(QString::fromStdString(path_));
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return;
  const std::string text = file.readAll().toStdString();
  CefRefPtr<CefValue> root = CefParseJSON(text, JSON_PARSER_RFC);
  if (!root || root->GetType() != VTYPE_DICTIONARY) {
    LOG(WARNING) << "Ignoring damaged preferences file " << path_;
    return;
  }
  CefRefPtr<CefDictionaryValue> dict = root->GetDictionary();
  CefDictionaryValue::KeyList keys;
  dict->GetKeys(keys);
  for (const CefString& key : keys) {
    // Keys in the file are whole dotted names, as Save writes them. Types must match exactly: an
    // integer in the file is dropped where the default is a double.
    auto def = defaults_.find(key.ToString());
    CefRefPtr<CefValue> value = dict->GetValue(key);
    // Stored values of unknown or changed preferences are dropped.
    if (def != defaults_.end() && value &&
        value->GetType() == def->second->GetType()) {
      values_[key.ToString()] = value->Copy();
    }
  }
}

void PreferenceStore::Clear() {
  defaults_.clear();
  values_.clear();
  appliers_.clear();
  path_.clear();
  // The Observers object and its id counter stay, so a registration from before cannot remove an
  // observer added afterwards.
  observers_->entries.clear();
}

bool PreferenceStore::Has(const std::string& name) const {
  return defaults_.count(name) > 0;
}

bool PreferenceStore::IsSet(const std::string& name) const {
  return values_.count(name) > 0;
}

CefRefPtr<CefValue> PreferenceStore::Get(const std::string& name) const {
  auto value = values_.find(name);
  if (value != values_.end())
    return value->second->Copy();
  auto def = defaults_.find(name);
  return def == defaults_.end() ? nullptr : def->second->Copy();
}

CefRefPtr<CefDictionaryValue> PreferenceStore::GetAll(
    bool include_defaults) const {
  CefRefPtr<CefDictionaryValue> all = CefDictionaryValue::Create();
  // Walking the defaults covers each registered name, because values exist for registered names
  // only.
  for (const auto& [name, def] : defaults_) {
    auto value = values_.find(name);
    if (value != values_.end())
      SetDotted(all, name, value->second->Copy());
    else if (include_defaults)
      SetDotted(all, name, def->Copy());
  }
  return all;
}

bool PreferenceStore::Set(const std::string& name,
                          CefRefPtr<CefValue> value,
                          std::string* error) {
  auto def = defaults_.find(name);
  if (def == defaults_.end()) {
    *error = "Trying to modify an unregistered preference";
    return false;
  }
  if (value && value->GetType() != def->second->GetType()) {
    *error = std::string("Trying to set a preference of type ") +
             TypeName(def->second->GetType()) + " to value of type " +
             TypeName(value->GetType());
    return false;
  }
  // Not null, as the name is registered. It is the effective value, which may be the default,
  // while |old_value| below is the set value or null and serves the rollback.
  CefRefPtr<CefValue> before = Get(name);
  auto old = values_.find(name);
  CefRefPtr<CefValue> old_value = old != values_.end() ? old->second : nullptr;
  if (value)
    values_[name] = value->Copy();
  else
    values_.erase(name);
  if (!Save()) {
    // Nothing is lost: the old value stays in force.
    if (old_value)
      values_[name] = old_value;
    else
      values_.erase(name);
    *error = "The preferences could not be written";
    return false;
  }
  CefRefPtr<CefValue> after = Get(name);
  // Compares effective values. Setting a preference to what its default already is gets saved and
  // makes IsSet true, but tells nobody.
  if (!before->IsEqual(after)) {
    auto applier = appliers_.find(name);
    if (applier != appliers_.end())
      applier->second(after);
    Notify(name);
  }
  return true;
}

CefRefPtr<CefRegistration> PreferenceStore::AddObserver(
    const std::string& name,
    CefRefPtr<CefPreferenceObserver> observer) {
  if (!observer)
    return nullptr;
  // Ids start at 1 and are not reused, so each registration removes its own entry alone, even if
  // one observer was added twice.
  const int id = ++observers_->next_id;
  observers_->entries.push_back({id, name, observer});
  return new ObserverRegistration(observers_, id);
}

bool PreferenceStore::Save() const {
  if (path_.empty())
    return true;  // In memory only.
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  // Only set values are written, so a preference left alone follows its default if that changes in
  // a later run.
  for (const auto& [name, value] : values_)
    dict->SetValue(name, value->Copy());
  CefRefPtr<CefValue> root = CefValue::Create();
  root->SetDictionary(dict);
  const std::string text =
      CefWriteJSON(root, JSON_WRITER_PRETTY_PRINT).ToString();
  QSaveFile file(QString::fromStdString(path_));
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // Set before the contents are written, so that they are not readable by other users meanwhile.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(text.data(), static_cast<qint64>(text.size()));
  // QSaveFile writes to a temporary file and renames it here. After a failed write this returns
  // false and leaves the previous file as it was.
  return file.commit();
}

void PreferenceStore::Notify(const std::string& name) {
  // Observers may register or release others while they are told.
  const std::vector<Observers::Entry> entries = observers_->entries;
  for (const auto& entry : entries) {
    if (entry.name.empty() || entry.name == name)
      entry.observer->OnPreferenceChanged(name);
  }
}

}  // namespace cefqt
