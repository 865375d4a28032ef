#include "dialogs/page_modality.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "dialogs/modal_input.h"

namespace cefqt {

namespace {

constexpr char kPageModalProperty[] = "cefqt_modal_to_page";

struct PageModalDialog {
  QPointer<QDialog> dialog;
  QPointer<QWidget> page;
};

// The dialogs now modal to a page, oldest first (UI thread).
std::vector<PageModalDialog>& PageModalDialogs() {
  static auto* dialogs = new std::vector<PageModalDialog>();
  return *dialogs;
}

void Forget(const QDialog* dialog) {
  std::erase_if(PageModalDialogs(), [dialog](const PageModalDialog& entry) {
    return !entry.dialog || entry.dialog == dialog;
  });
}

// The widget of |page| that |object| is: the page's view or one inside it;
// null for any other object. Found by comparing pointers only: the
// application's filter sees objects Qt is still making or unmaking, which
// can't be asked anything.
QWidget* WidgetOfPage(QWidget* page, const QObject* object) {
  if (object == page)
    return page;
  for (QWidget* inside : page->findChildren<QWidget*>()) {
    // Not a window of its own over the page (a pop-up).
    if (static_cast<const QObject*>(inside) == object)
      return page->isAncestorOf(inside) ? inside : nullptr;
  }
  return nullptr;
}

// The newest dialog modal to the page |object| is in, if any, and the
// page's widget |object| is.
QDialog* DialogHolding(const QObject* object, QWidget** widget) {
  const std::vector<PageModalDialog>& dialogs = PageModalDialogs();
  for (auto entry = dialogs.rbegin(); entry != dialogs.rend(); ++entry) {
    if (!entry->dialog || !entry->page)
      continue;
    if ((*widget = WidgetOfPage(entry->page, object)))
      return entry->dialog;
  }
  return nullptr;
}

// Whether the keys are still in |page| (in the widget given them).
bool KeysIn(const QWidget* widget) {
  QWidget* focus = QApplication::focusWidget();
  return widget && focus && focus->isActiveWindow() &&
         (focus == widget || widget->isAncestorOf(focus) ||
          focus->isAncestorOf(widget));
}

// The dialog that takes the keys for |dialog|: a question shown modal over
// it (a save dialog's "Replace it?"), or the dialog itself.
QDialog* TopDialogOf(QDialog* dialog) {
  for (QDialog* over :
       dialog->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
    if (over->isVisible() && over->isModal())
      return TopDialogOf(over);
  }
  return dialog;
}

// The dialog takes the keys, when it shows: one waiting for its page or
// its window to come forward shows then.
void BringForward(QDialog* dialog) {
  if (!dialog->isVisible())
    return;
  QDialog* top = TopDialogOf(dialog);
  top->raise();
  top->activateWindow();
}

// Sees every event of the application while any dialog is modal to a page.
class PageInputFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool input = IsUserInput(type);
    if ((!input && type != QEvent::FocusIn) || PageModalDialogs().empty())
      return false;
    QWidget* widget = nullptr;
    QDialog* dialog = DialogHolding(watched, &widget);
    if (!dialog)
      return false;
    if (TurnsKeysToHeld(type)) {
      const bool activation = IsActivationFocus(event);
      // Not inside the event: the window may still be becoming active.
      QPointer<QDialog> holding(dialog);
      QPointer<QWidget> page(widget);
      QTimer::singleShot(activation ? kActivationSettleMs : 0, dialog,
                         [holding, page, activation]() {
                           if (holding && (!activation || KeysIn(page)))
                             BringForward(holding);
                         });
    }
    if (input)
      event->ignore();
    return input;
  }
};

// Gives the keys back to a dialog's window when the dialog goes while it
// has them (answered), as a window-modal dialog's going does: the desktop
// would give them to whichever window had them before, maybe another
// window, where the user is not. Lives as the dialog's child.
class KeysBackOnHide : public QObject {
 public:
  explicit KeysBackOnHide(QDialog* dialog) : QObject(dialog) {
    dialog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window that is being hidden loses the keys before it hears of its
    // hiding. One being destroyed is no dialog any more.
    if (event->type() != QEvent::WindowDeactivate || watched != parent())
      return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->testAttribute(Qt::WA_WState_Hidden))
      return false;
    QWidget* parent = dialog->parentWidget();
    QPointer<QWidget> window = parent ? parent->window() : nullptr;
    QTimer::singleShot(0, window, [window]() {
      if (window && window->isVisible())
        window->activateWindow();
    });
    return false;
  }
};

void InstallPageInputFilter() {
  static PageInputFilter* const filter = [] {
    auto* installed = new PageInputFilter();
    qApp->installEventFilter(installed);
    return installed;
  }();
  (void)filter;
}

}  // namespace

void MakeModalToPage(QDialog* dialog, QWidget* page) {
  if (!dialog || !page)
    return;
  InstallPageInputFilter();
  dialog->setWindowModality(Qt::NonModal);
  dialog->setProperty(kPageModalProperty, true);
  PageModalDialogs().push_back({dialog, page});
  new KeysBackOnHide(dialog);
  // The page is free again once the dialog is answered, before the dialog
  // itself is deleted.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog](int) { Forget(dialog); });
  QObject::connect(dialog, &QObject::destroyed, [dialog]() { Forget(dialog); });
}

bool IsModalToPage(const QDialog* dialog) {
  return dialog && dialog->property(kPageModalProperty).toBool();
}

QWidget* PageOfDialog(const QDialog* dialog) {
  const std::vector<PageModalDialog>& dialogs = PageModalDialogs();
  auto entry = std::find_if(dialogs.begin(), dialogs.end(),
                            [dialog](const PageModalDialog& candidate) {
                              return candidate.dialog == dialog;
                            });
  return entry == dialogs.end() ? nullptr : entry->page.data();
}

}  // namespace cefqt
