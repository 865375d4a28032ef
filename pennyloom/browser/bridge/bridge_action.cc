/*
 * Gives bridge actions their common tools: a table from name to function, typed readers for
 * request arguments, a window lookup for the sender, and the answers sent back. The readers check
 * a member's stored type first, so a wrong type yields a default or no value, not a conversion.
 * Answers leave through the request's callback: a refusal is a successful callback whose JSON says
 * success false, while AnswerFailure takes the callback's failure path. The Require functions have
 * already answered when they return false, so the caller must then stop without answering again.
 */
#include "pennyloom/browser/bridge/bridge_action.h"

#include <cmath>
#include <limits>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

// Doubles hold every whole number below this exactly.
constexpr double kLargestExactDouble = 9007199254740992.0;  // 2^53

}  // namespace

// emplace leaves an existing entry alone and reports it, so registering a name twice ends the
// process at the CHECK and does not silently keep the first action.
void ActionTable::Add(const std::string& name, ActionFunction action) {
  const bool added = actions_.emplace(name, std::move(action)).second;
  CHECK(added) << "action registered twice: " << name;
}

// The pointer refers to the entry inside the table, so it must not be used after the table is
// gone. Null means the name is not registered.
const ActionFunction* ActionTable::Find(const std::string& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : &it->second;
}

bool HasMember(const ActionRequest& request, const char* key) {
  return request.args->HasKey(key);
}

std::string GetStringMember(const ActionRequest& request, const char* key) {
  return request.args->GetType(key) == VTYPE_STRING
             ? request.args->GetString(key).ToString()
             : std::string();
}

int GetIntMember(const ActionRequest& request, const char* key) {
  return request.args->GetType(key) == VTYPE_INT ? request.args->GetInt(key)
                                                 : 0;
}

// The fallback applies just to an absent key. A member that is present but not a boolean reads as
// false, even with a fallback of true.
bool GetBoolMember(const ActionRequest& request,
                   const char* key,
                   bool fallback) {
  if (!request.args->HasKey(key)) {
    return fallback;
  }
  return request.args->GetType(key) == VTYPE_BOOL && request.args->GetBool(key);
}

std::optional<int64_t> GetRowIdMember(const ActionRequest& request,
                                      const char* key) {
  switch (request.args->GetType(key)) {
    case VTYPE_INT:
      return request.args->GetInt(key);
    case VTYPE_DOUBLE: {
      const double value = request.args->GetDouble(key);
      // Takes whole numbers strictly below 2^53 in magnitude, since 2^53 + 1 would already round
      // to 2^53 and name another row. 3000000000.0 is accepted, 1.5 is not.
      if (std::isfinite(value) && value == std::floor(value) &&
          std::fabs(value) < kLargestExactDouble) {
        return static_cast<int64_t>(value);
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// Dictionary integers are 32 bits wide, so 2147483647 is stored as an int and 2147483648 as a
// double. GetRowIdMember reads both forms.
void SetRowId(CefRefPtr<CefDictionaryValue> dictionary,
              const char* key,
              int64_t id) {
  if (id >= std::numeric_limits<int32_t>::min() &&
      id <= std::numeric_limits<int32_t>::max()) {
    dictionary->SetInt(key, static_cast<int>(id));
  } else {
    dictionary->SetDouble(key, static_cast<double>(id));
  }
}

CefRefPtr<ViewsWindow> GetPageScriptWindow(const ActionRequest& request) {
  return request.sender == BridgeSender::kProductPage
             ? GetActiveViewsWindow()
             : FindWindowShowing(request.browser);
}

// A product page passes without a window lookup, so true does not promise that GetPageScriptWindow
// finds a window for it.
bool RequireActiveSenderTab(const ActionRequest& request) {
  if (request.sender == BridgeSender::kProductPage ||
      FindWindowShowing(request.browser)) {
    return true;
  }
  AnswerFailure(request, kNotTheActiveTab);
  return false;
}

void AnswerText(const ActionRequest& request, const std::string& text) {
  request.callback->Success(text);
}

void AnswerJSON(const ActionRequest& request,
                CefRefPtr<CefDictionaryValue> dictionary) {
  request.callback->Success(ToJSON(dictionary));
}

void AnswerSucceeded(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", true);
  AnswerJSON(request, answer);
}

void AnswerRefused(const ActionRequest& request, const std::string& error) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("success", false);
  answer->SetString("error", error);
  AnswerJSON(request, answer);
}

void AnswerFailure(const ActionRequest& request, const std::string& message) {
  request.callback->Failure(-1, message);
}

void AnswerMissingParameter(const ActionRequest& request, const char* name) {
  AnswerFailure(request, std::string("Missing required parameter: ") + name);
}

// Checks presence alone: a member of the wrong type passes here and then reads as its getter's
// default.
bool RequireMember(const ActionRequest& request, const char* name) {
  if (HasMember(request, name)) {
    return true;
  }
  AnswerMissingParameter(request, name);
  return false;
}

void AnswerOutcome(const ActionRequest& request,
                   bool succeeded,
                   const std::string& error) {
  if (succeeded) {
    AnswerSucceeded(request);
  } else {
    AnswerRefused(request, error);
  }
}

}  // namespace client::pennyloom_http
