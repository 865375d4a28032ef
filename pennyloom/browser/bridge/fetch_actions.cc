/*
 * Runs page fetches and remote API calls and turns their results into bridge answers. For a fetch,
 * HandleHttpFetch checks the request and creates one PageFetch and one RequestClient; StartFetchTo
 * checks the target, StartFetchRequest sends it, and a redirect returns to StartFetchTo with the
 * same two objects. The client's completion then removes the fetch from RequestTracker, through
 * which HandleCancelExpedition finds it, and answers the page. A remote call is a single POST with
 * its own rules for success.
 */
#include "pennyloom/browser/bridge/fetch_actions.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_request_context.h"
#include "include/cef_urlrequest.h"
#include "pennyloom/browser/bridge/body_charset.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/fetch_rules.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/bridge/request_client.h"
#include "pennyloom/browser/bridge/request_tracker.h"

namespace client::pennyloom_http {

namespace {

// What every request of one page fetch shares; the URL is the one of the
// request now running (redirects are resolved against it).
struct PageFetch {
  CefRefPtr<CefFrame> frame;
  CefRefPtr<CefRequestContext> context;
  CefRequest::HeaderMap headers;
  std::string url;
};

// Passes the engine's lookup result to a function. While the engine holds this object, whatever
// the function captured stays alive too.
class ResolveCallback : public CefResolveCallback {
 public:
  using Done = std::function<void(cef_errorcode_t result,
                                  const std::vector<CefString>& addresses)>;
  explicit ResolveCallback(Done done) : done_(std::move(done)) {}

  void OnResolveCompleted(cef_errorcode_t result,
                          const std::vector<CefString>& addresses) override {
    done_(result, addresses);
  }

 private:
  Done done_;
  IMPLEMENT_REFCOUNTING(ResolveCallback);
};

void StartFetchRequest(std::shared_ptr<PageFetch> fetch,
                       CefRefPtr<RequestClient> client) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(fetch->url);
  request->SetMethod("GET");
  request->SetHeaderMap(fetch->headers);
  // Each redirect is checked before it is followed; no cookies or stored
  // credentials (the flag that would send them is not set).
  request->SetFlags(UR_FLAG_STOP_ON_REDIRECT);
  CefRefPtr<CefURLRequest> url_request =
      fetch->frame->CreateURLRequest(request, client.get());
  // Without a request the engine will report nothing to the client, so the failure is given here
  // rather than left to the timeout.
  if (!url_request) {
    client->Fail(kFailedToCreateRequest);
    return;
  }
  client->SetRequest(url_request);
}

// One refused address refuses the host, since a connection might use any of them: a public and a
// private address together give false. An empty list gives true, so callers must deal with that
// case first.
bool AllAddressesAllowed(const FetchTarget& target,
                         const std::vector<CefString>& addresses) {
  for (const CefString& address : addresses) {
    if (!IsAllowedDestination(target, address.ToString())) {
      LOG(WARNING) << "PennyloomHTTP: refused a fetch of " << target.host
                   << " (" << address.ToString() << " is not public)";
      return false;
    }
  }
  return true;
}

// Starts the request for |url| once its scheme and every address its host
// resolves to are allowed; the first request and every redirect come here.
void StartFetchTo(std::shared_ptr<PageFetch> fetch,
                  CefRefPtr<RequestClient> client,
                  const std::string& url) {
  std::optional<FetchTarget> target = ParseFetchTarget(url);
  if (!target) {
    client->Fail(kURLNotAllowed);
    return;
  }
  // Stored before the request starts: StartFetchRequest reads it, and the next redirect is
  // resolved against it.
  fetch->url = url;
  if (IsTestOrigin(*target)) {
    StartFetchRequest(fetch, client);  // Answered inside the process.
    return;
  }
  fetch->context->ResolveHost(
      url, new ResolveCallback([fetch, client, target = *target](
                                   cef_errorcode_t result,
                                   const std::vector<CefString>& addresses) {
        // The client may have been answered during the lookup, for example by its timeout; no
        // request is started then.
        if (client->IsAnswered()) {
          return;
        }
        // An empty list counts as a failed lookup, because AllAddressesAllowed would accept it.
        if (result != ERR_NONE || addresses.empty()) {
          client->FailWithoutResponse();
          return;
        }
        if (!AllAddressesAllowed(target, addresses)) {
          client->Fail(kDestinationNotAllowed);
          return;
        }
        StartFetchRequest(fetch, client);
      }));
}

// Only a result with error text becomes a Failure. A status such as 404 goes to Success, as does a
// timeout without error text, so the page must read "status" and "timed_out" itself.
void AnswerFetch(CefRefPtr<BridgeCallback> callback,
                 const RequestResult& result) {
  if (!result.error.empty()) {
    callback->Failure(-1, result.error);
    return;
  }
  callback->Success(BuildFetchAnswer(result.status, result.timed_out,
                                     result.redirect_url,
                                     BodyToUTF8(result.body, result.charset)));
}

void HandleHttpFetch(const ActionRequest& request) {
  // Being a product page is not enough: the sending browser must also belong to a sidebar in some
  // window.
  if (!FindSidebarInAnyWindow(request.browser).sidebar) {
    AnswerFailure(request, kNotAllowedFromThisPage);
    return;
  }
  if (!RequireMember(request, "url")) {
    return;
  }
  const std::string url = GetStringMember(request, "url");
  if (!ParseFetchTarget(url)) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  auto fetch = std::make_shared<PageFetch>();
  if (request.args->GetType("headers") == VTYPE_DICTIONARY) {
    if (std::optional<std::string> refused = ReadFetchHeaders(
            request.args->GetDictionary("headers"), fetch->headers)) {
      AnswerFailure(request, *refused);
      return;
    }
  }
  fetch->frame = request.frame;
  fetch->context = request.browser->GetHost()->GetRequestContext();
  if (!fetch->context) {
    fetch->context = CefRequestContext::GetGlobalContext();
  }

  const std::string expedition_id = GetStringMember(request, "expeditionId");
  // The completion needs its own reference, as it can run after this function has returned.
  CefRefPtr<BridgeCallback> callback = request.callback;
  // The tracker's entry holds the client; the completion only names it.
  auto client_key = std::make_shared<RequestClient*>(nullptr);
  // The completion needs the client's address, which is known only after construction, so it reads
  // it through client_key. Binding a CefRefPtr instead would make the client hold a reference to
  // itself.
  CefRefPtr<RequestClient> client = new RequestClient(
      base::BindOnce(
          [](CefRefPtr<BridgeCallback> callback, std::string expedition_id,
             std::shared_ptr<RequestClient*> client_key, RequestResult result) {
            if (!expedition_id.empty()) {
              RequestTracker::GetInstance()->RemoveRequest(expedition_id,
                                                           *client_key);
            }
            AnswerFetch(callback, result);
          },
          callback, expedition_id, client_key),
      FetchTimeoutMs(request.args));
  *client_key = client.get();
  // The client comes in as an argument and only the fetch is captured, which avoids a reference
  // cycle.
  client->SetRedirectHandler([fetch](CefRefPtr<RequestClient> client,
                                     const std::string& location) {
    StartFetchTo(fetch, client, ResolveRedirectTarget(fetch->url, location));
    return true;
  });
  // Registered before the start, so that a fetch that fails at once finds its entry to remove.
  // Without an id it is not tracked.
  if (!expedition_id.empty()) {
    RequestTracker::GetInstance()->AddRequest(expedition_id, client);
  }
  // Started before StartFetchTo so that the time limit covers the host lookup as well.
  client->StartTimeoutTimer();
  StartFetchTo(fetch, client, url);
}

void HandleCancelExpedition(const ActionRequest& request) {
  if (!RequireMember(request, "expeditionId")) {
    return;
  }
  RequestTracker::GetInstance()->CancelExpedition(
      GetStringMember(request, "expeditionId"));
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  // The answer is the same whether or not a fetch was running under this id.
  answer->SetBool("cancelled", true);
  AnswerJSON(request, answer);
}

// The timeout is tested first, so it gives kRequestTimedOut whatever else the result holds. Then
// error text, then the status: 204 is a Success, while 404 becomes Failure(404, body), which keeps
// the service's own message.
void AnswerRemoteCall(CefRefPtr<BridgeCallback> callback,
                      RequestResult result) {
  if (result.timed_out) {
    callback->Failure(-1, kRequestTimedOut);
  } else if (!result.error.empty()) {
    callback->Failure(-1, result.error);
  } else if (result.status < 200 || result.status >= 300) {
    callback->Failure(result.status, result.body);
  } else {
    callback->Success(result.body);
  }
}

CefRefPtr<CefRequest> BuildRemoteCallRequest(const std::string& url,
                                             const std::string& body) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  request->SetMethod("POST");
  CefRequest::HeaderMap headers;
  headers.insert(std::make_pair("Content-Type", "application/json"));
  headers.insert(std::make_pair("Accept", "application/json"));
  request->SetHeaderMap(headers);
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  // CEF copies the bytes, so the request does not depend on |body| afterwards.
  element->SetToBytes(body.size(), body.data());
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  post_data->AddElement(element);
  request->SetPostData(post_data);
  return request;
}

void HandleVerbRemote(const ActionRequest& request) {
  if (!RequireMember(request, "verb")) {
    return;
  }
  const std::string verb = GetStringMember(request, "verb");
  // Must come before the verb is logged and appended to the API's base URL.
  if (!IsValidVerb(verb)) {
    AnswerFailure(request, kInvalidVerb);
    return;
  }
  LOG(INFO) << "PennyloomHTTP: verbRemote request for: " << verb;
  const std::string api = GetProductApiBaseUrl();
  if (api.empty()) {
    AnswerFailure(request, kNoProductApi);
    return;
  }
  // Absent params, or params of another type, are sent as an empty object. Copy(false) keeps empty
  // nested dictionaries and lists.
  const std::string body =
      request.args->GetType("params") == VTYPE_DICTIONARY
          ? ToJSON(request.args->GetDictionary("params")->Copy(false))
          : std::string("{}");
  CefRefPtr<RequestClient> client =
      new RequestClient(base::BindOnce(&AnswerRemoteCall, request.callback),
                        kRemoteCallTimeoutMs);
  CefRefPtr<CefURLRequest> url_request =
      request.frame
          ? request.frame->CreateURLRequest(
                BuildRemoteCallRequest(api + verb, body), client.get())
          : nullptr;
  if (!url_request) {
    AnswerFailure(request, kFailedToCreateRequest);
    return;
  }
  client->SetRequest(url_request);
  client->StartTimeoutTimer();
}

}  // namespace

std::string EscapeForJSON(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x",
                        static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Joins the JSON by hand, so text members must pass through EscapeForJSON. Status 200 with the
// body ok and no redirect gives {"status":200,"timed_out":false,"body":"ok"}.
std::string BuildFetchAnswer(int status,
                             bool timed_out,
                             const std::string& redirect_url,
                             const std::string& body) {
  std::string answer;
  answer.reserve(body.size() + body.size() / 4 + 128);
  answer += "{\"status\":" + std::to_string(status);
  answer += timed_out ? ",\"timed_out\":true" : ",\"timed_out\":false";
  if (!redirect_url.empty()) {
    answer += ",\"redirect_url\":\"" + EscapeForJSON(redirect_url) + "\"";
  }
  answer += ",\"body\":\"";
  answer += EscapeForJSON(body);
  answer += "\"}";
  return answer;
}

void RegisterFetchActions(ActionTable& table) {
  table.Add(kActionHttpFetch, &HandleHttpFetch);
  table.Add(kActionCancelExpedition, &HandleCancelExpedition);
  table.Add(kActionVerbRemote, &HandleVerbRemote);
}

}  // namespace client::pennyloom_http
