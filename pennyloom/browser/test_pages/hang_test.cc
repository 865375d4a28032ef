/*
 * Lets the /hang page read and change what its browser's client handler does when a renderer
 * hangs. The text after the message name is the command: "getcommand" returns the current action,
 * and three "set" commands replace it. The action is stored in the BaseClientHandler, not here, so
 * this handler has no state of its own.
 */
#include "pennyloom/browser/test_pages/hang_test.h"

#include <optional>
#include <string>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/base_client_handler.h"

namespace client::hang_test {

namespace {

const char kTestUrlPath[] = "/hang";
const char kTestMessageName[] = "HangTest";

using HangAction = BaseClientHandler::HangAction;

// The words match the endings of the set commands, so an answer of "wait" corresponds to
// "setwait". Values other than the two named ones read as "default".
std::string ActionName(HangAction action) {
  switch (action) {
    case HangAction::kWait:
      return "wait";
    case HangAction::kTerminate:
      return "terminate";
    default:
      return "default";
  }
}

// Reads and sets the hang action of the page's client handler.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    CefRefPtr<BaseClientHandler> client_handler =
        BaseClientHandler::GetForBrowser(browser);
    // Without a client handler there is no action to read or set, so the query is declined, not
    // failed.
    if (!client_handler) {
      return false;
    }
    const std::optional<std::string> argument =
        test_runner::MessageArgument(request, kTestMessageName);
    if (!argument) {
      return false;
    }
    // The message name matched but no command came with it. That is this handler's own request, so
    // it is answered with a failure and not passed on.
    if (argument->empty()) {
      callback->Failure(1, "Missing command");
      return true;
    }
    const std::string& command = *argument;
    if (command == "getcommand") {
      callback->Success(ActionName(client_handler->GetHangAction()));
    } else if (command == "setdefault" || command == "setwait" ||
               command == "setterminate") {
      // The condition above admits just three commands, so the last arm is reached only by
      // "setdefault".
      client_handler->SetHangAction(command == "setwait" ? HangAction::kWait
                                    : command == "setterminate"
                                        ? HangAction::kTerminate
                                        : HangAction::kDefault);
      // Answered, so that the page's query does not stay open.
      callback->Success(std::string());
    } else {
      LOG(ERROR) << "Unrecognized command: " << command;
      callback->Failure(1, "Unrecognized command: " + command);
    }
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::hang_test
