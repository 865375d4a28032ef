// The content blocker's settings, statistics and element reports for the
// internal blocking page; "contentBlockerReportElement" also comes from the
// element picker in web pages.

#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"

namespace client::pennyloom_http {

namespace {

PennyloomContentBlocker* Blocker() {
  return PennyloomContentBlocker::GetInstance();
}

// The setters answer whether the blocker's settings file now holds the
// change, so that a page never shows a switch that will not survive.
void AnswerSaved(const ActionRequest& request, bool saved) {
  AnswerOutcome(request, saved, "Failed to save content blocker settings");
}

// The global switch as the blocker holds it, which is the one stored: a
// change that could not be saved was taken back.
void HandleGetEnabled(const ActionRequest& request) {
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetBool("enabled", Blocker()->IsEnabled());
  AnswerJSON(request, answer);
}

void HandleSetEnabled(const ActionRequest& request) {
  AnswerSaved(request,
              Blocker()->SetEnabled(GetBoolMember(request, "enabled", true)));
}

void HandleSetCategory(const ActionRequest& request) {
  AnswerSaved(request, Blocker()->SetCategoryEnabled(
                           GetStringMember(request, "category"),
                           GetBoolMember(request, "enabled", true)));
}

void HandleSetSiteEnabled(const ActionRequest& request) {
  AnswerSaved(request, Blocker()->SetSiteEnabled(
                           GetStringMember(request, "domain"),
                           GetBoolMember(request, "enabled", true)));
}

void HandleResetStats(const ActionRequest& request) {
  Blocker()->ResetStats();
  AnswerText(request, "{}");
}

// The blocker bounds the queue and the length of each text.
void HandleReportElement(const ActionRequest& request) {
  // The picker runs in the tab the user looks at; no other tab reports.
  if (!RequireActiveSenderTab(request)) {
    return;
  }
  Blocker()->ReportElement(GetStringMember(request, "page_url"),
                           GetStringMember(request, "selector"),
                           GetStringMember(request, "element_html"),
                           GetStringMember(request, "element_text"));
  AnswerText(request, "{}");
}

void HandleClearReports(const ActionRequest& request) {
  Blocker()->ClearPendingReports();
  AnswerText(request, "{}");
}

}  // namespace

void RegisterContentBlockerActions(ActionTable& table) {
  // The getters pass the blocker's own JSON documents through unchanged.
  table.Add("contentBlockerGetStats", [](const ActionRequest& request) {
    AnswerText(request, Blocker()->GetStatsJSON());
  });
  table.Add("contentBlockerGetCategories", [](const ActionRequest& request) {
    AnswerText(request, Blocker()->GetCategoriesJSON());
  });
  table.Add("contentBlockerGetSiteOverrides", [](const ActionRequest& request) {
    AnswerText(request, Blocker()->GetSiteOverridesJSON());
  });
  table.Add("contentBlockerGetTrackerInfo", [](const ActionRequest& request) {
    AnswerText(request, Blocker()->GetTrackerInfoJSON());
  });
  table.Add("contentBlockerGetReports", [](const ActionRequest& request) {
    AnswerText(request, Blocker()->GetPendingReportsJSON());
  });
  table.Add("contentBlockerGetEnabled", HandleGetEnabled);
  table.Add("contentBlockerSetEnabled", HandleSetEnabled);
  table.Add("contentBlockerSetCategory", HandleSetCategory);
  table.Add("contentBlockerSetSiteEnabled", HandleSetSiteEnabled);
  table.Add("contentBlockerResetStats", HandleResetStats);
  table.Add("contentBlockerReportElement", HandleReportElement);
  table.Add("contentBlockerClearReports", HandleClearReports);
}

}  // namespace client::pennyloom_http
