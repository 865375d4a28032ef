// The pages of windowless browsers live in hidden top-level widgets. Their
// own accessibility trees stay out of what the desktop's assistive software
// sees: the client shows each page through its own mirror of the tree, and
// the page must not be met twice.
#ifndef CEFQT_OSR_HIDDEN_PAGE_ACCESSIBILITY_H_
#define CEFQT_OSR_HIDDEN_PAGE_ACCESSIBILITY_H_

class QObject;

namespace cefqt {

// Takes over the application's accessible object, which lists the
// top-level windows; once, on the UI thread, before anything asked for it.
void InstallHiddenPageAccessibility();

// |host| holds a hidden page from now on, until it is forgotten.
void HideFromAccessibility(QObject* host);
void ForgetHiddenPage(QObject* host);

}  // namespace cefqt

#endif  // CEFQT_OSR_HIDDEN_PAGE_ACCESSIBILITY_H_
