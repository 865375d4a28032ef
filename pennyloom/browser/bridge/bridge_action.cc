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

void ActionTable::Add(const std::string& name, ActionFunction action) {
  const bool added = actions_.emplace(name, std::move(action)).second;
  CHECK(added) << "action registered twice: " << name;
}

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

bool IsAllowedTypedURL(const std::string& url) {
  const std::string lower = AsciiStrToLower(url);
  return IsAllowedNavigationURL(url) || lower.starts_with("file://") ||
         lower.starts_with("about:");
}

namespace {

// The length of the UTF-8 sequence that starts with |lead|; 0 when |lead|
// starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

// The code point of the |length| bytes at |bytes|; none when they are not a
// well-formed sequence.
std::optional<uint32_t> DecodeSequence(const unsigned char* bytes,
                                       size_t length) {
  static constexpr uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t code_point = bytes[0] & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) {
      return std::nullopt;
    }
    code_point = (code_point << 6) | (bytes[i] & 0x3F);
  }
  if (code_point < kSmallest[length] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  return code_point;
}

bool IsUnwantedInTitle(uint32_t code_point) {
  const bool control =
      code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
  const bool bidi_override = code_point >= 0x202A && code_point <= 0x202E;
  const bool bidi_isolate = code_point >= 0x2066 && code_point <= 0x2069;
  return control || bidi_override || bidi_isolate;
}

}  // namespace

CefRefPtr<ViewsWindow> GetPageScriptWindow(const ActionRequest& request) {
  return request.sender == BridgeSender::kProductPage
             ? GetActiveViewsWindow()
             : FindWindowShowing(request.browser);
}

bool RequireActiveSenderTab(const ActionRequest& request) {
  if (request.sender == BridgeSender::kProductPage ||
      FindWindowShowing(request.browser)) {
    return true;
  }
  AnswerFailure(request, kNotTheActiveTab);
  return false;
}

std::string TextForTitle(const std::string& text) {
  std::string title;
  size_t characters = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size() && characters < kPageTitleMaxCharacters) {
    const size_t length = SequenceLength(bytes[i]);
    const std::optional<uint32_t> code_point =
        length && i + length <= text.size() ? DecodeSequence(bytes + i, length)
                                            : std::nullopt;
    if (!code_point) {
      ++i;
      continue;
    }
    if (!IsUnwantedInTitle(*code_point)) {
      title.append(text, i, length);
      ++characters;
    }
    i += length;
  }
  return title;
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
