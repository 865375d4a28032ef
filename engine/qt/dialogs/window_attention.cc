#include "dialogs/window_attention.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>

#include "dialogs/page_modality.h"

namespace cefqt {

namespace {

// The window a dialog is modal to; null for a dialog without a parent.
QWidget* ModalWindowOf(const QDialog* dialog) {
  QWidget* parent = dialog->parentWidget();
  return parent ? parent->window() : nullptr;
}

// A dialog other than |except| that shows modal to |window|, or to a page
// of it, if any.
QDialog* ShownDialogOf(const QWidget* window, const QDialog* except) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog != except && dialog->isVisible() &&
        (dialog->isModal() || IsModalToPage(dialog)) &&
        ModalWindowOf(dialog) == window) {
      return dialog;
    }
  }
  return nullptr;
}

// The last of the chain of dialogs shown modal to |dialog| (the question
// over a save dialog), or |dialog| itself: the one that takes the keys.
QDialog* TopDialogFrom(QDialog* dialog) {
  while (QDialog* over = ShownDialogOf(dialog, nullptr))
    dialog = over;
  return dialog;
}

// Windows never shown on screen, and the window the user sees for each.
std::map<const QWidget*, std::function<QWidget*()>>& ShownWindows() {
  static auto* windows =
      new std::map<const QWidget*, std::function<QWidget*()>>();
  return *windows;
}

// Keeps a dialog back until the user is in its window and, for a page's
// dialog, until its page shows there. Lives as the dialog's child, so it
// goes with it.
class AttentionWaiter : public QObject {
 public:
  // A |notice| asks nothing: it also stays back while a question of its
  // window shows or waits. A |page|'s dialog waits for the page too.
  AttentionWaiter(QDialog* dialog,
                  std::function<void(QDialog*)> show,
                  bool notice,
                  QWidget* page)
      : QObject(dialog),
        dialog_(dialog),
        window_(ModalWindowOf(dialog)),
        page_(page),
        show_(std::move(show)),
        notice_(notice) {
    dialog->installEventFilter(this);
    // Looked at once the change is done: a modal dialog shown while Qt
    // activates its window would be left under that window.
    QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, this,
        [this](QWindow*) { LookAgainSoon(); }, Qt::QueuedConnection);
    WatchPage();
  }

  ~AttentionWaiter() override {
    Waiting().erase(this);
    Shown().erase(this);
  }

  void Start() {
    // Behind any dialog of the same window still waiting: they show in the
    // order they were asked, the last on top, as Qt leaves only the last
    // window-modal dialog of a window open to input.
    if (MayShow())
      ShowNow();
    else
      Wait();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::WindowActivate)
      activated_ = true;
    // The page shows or goes: its tab was brought forward, or another was.
    if (watched == page_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      LookAgainSoon();
    }
    return false;
  }

 private:
  static std::set<AttentionWaiter*>& Waiting() {
    static auto* waiting = new std::set<AttentionWaiter*>();
    return *waiting;
  }
  // The waiters whose dialog has been shown.
  static std::set<AttentionWaiter*>& Shown() {
    static auto* shown = new std::set<AttentionWaiter*>();
    return *shown;
  }

  void WatchPage() {
    if (!page_)
      return;
    page_->installEventFilter(this);
    // A page drawn without a window of its own is shown and hidden by its
    // client, which the page's own visibility tells.
    if (auto* view = qobject_cast<QWebEngineView*>(page_.data())) {
      if (QWebEnginePage* page = view->page()) {
        QObject::connect(page, &QWebEnginePage::visibleChanged, this,
                         [this](bool) { LookAgainSoon(); });
      }
    }
  }

  void LookAgainSoon() {
    QTimer::singleShot(0, this, [this]() { OnActiveWindowChanged(); });
  }

  // Whether the dialog's page shows; always for a dialog of no page.
  bool PageShown() const { return !page_.isNull() ? PageShows(page_) : true; }

  // Whether this dialog keeps the dialogs of its window asked after it
  // back: one whose page is hidden (a background tab's) keeps none.
  bool HoldsItsWindow() const { return page_.isNull() || PageShown(); }

  bool MayShow() {
    if (!window_)
      return true;
    return UserIsInWindow(window_) && PageShown() && !AnyWaitingBefore() &&
           !(notice_ && QuestionShows());
  }

  // Whether a dialog of the same window that goes first still waits: one
  // asked before this one, or for a notice any question. A question never
  // waits for a notice, and a page's dialog never for another page's.
  bool AnyWaitingBefore() const {
    return std::any_of(Waiting().begin(), Waiting().end(),
                       [this](const AttentionWaiter* other) {
                         if (other == this || other->window_ != window_ ||
                             !other->HoldsItsWindow()) {
                           return false;
                         }
                         if (notice_ && !other->notice_)
                           return true;
                         if (page_ && other->page_ && page_ != other->page_)
                           return false;
                         return other->notice_ == notice_ &&
                                other->order_ < order_;
                       });
  }

  // Whether another dialog of the window shows. Qt gives the keys to the
  // window-modal dialog shown last: a notice over a question (a save dialog,
  // a page's dialog) would take them from it. Looked at again once that
  // dialog goes.
  bool QuestionShows() {
    QDialog* question = ShownDialogOf(window_, dialog_);
    if (!question)
      return false;
    auto again = [this]() { LookAgainAfterTheNextQuestion(); };
    QObject::connect(question, &QDialog::finished, this, again,
                     Qt::SingleShotConnection);
    QObject::connect(question, &QObject::destroyed, this, again,
                     Qt::SingleShotConnection);
    return true;
  }

  // A question that follows one just answered (the next save dialog) is
  // asked from the loop once the answered one has been deleted: the notice
  // looks again two turns later, so it comes after that question and never
  // maps in the same moment, which under load leaves Qt's keyboard focus
  // with the one and the desktop's with the other.
  void LookAgainAfterTheNextQuestion() {
    QTimer::singleShot(0, this, [this]() {
      QTimer::singleShot(0, this, [this]() { OnActiveWindowChanged(); });
    });
  }

  void ShowNow() {
    const bool was_waiting = Waiting().erase(this) > 0;
    waiting_ = false;
    activated_ = false;
    shown_order_ = ++last_order_;
    Shown().insert(this);
    show_(dialog_);
    // Dialogs of the window asked after this one come next, on top of it.
    if (was_waiting) {
      for (AttentionWaiter* other : Waiting()) {
        if (other->window_ == window_)
          other->LookAgainSoon();
      }
    }
  }

  void Wait() {
    waiting_ = true;
    Shown().erase(this);
    Waiting().insert(this);
    // The desktop's way to ask for the user: the window manager marks it
    // (_NET_WM_STATE_DEMANDS_ATTENTION) until it is activated. A page in a
    // background tab asks through its tab instead.
    if (PageShown())
      QApplication::alert(window_, 0);
  }

  // Hides the dialog shown, to wait again; the dialogs it kept back may
  // come now.
  void HideAndWait() {
    dialog_->hide();
    Wait();
    for (AttentionWaiter* other : Waiting()) {
      if (other != this && other->window_ == window_)
        other->LookAgainSoon();
    }
  }

  void OnActiveWindowChanged() {
    if (!window_)
      return;
    if (waiting_) {
      if (MayShow())
        ShowNow();
      return;
    }
    if (!dialog_->isVisible())
      return;
    // Its page went behind another (a tab the user went to): the dialog
    // goes with it, until the page shows again.
    if (!PageShown()) {
      HideAndWait();
      return;
    }
    if (QApplication::activeWindow() == window_) {
      GiveTheKeysBack();
      return;
    }
    // Shown while the user was in its window, but it has not had the
    // keyboard yet and the user went on to another of our windows: its
    // activation, which comes late on a busy desktop, would take the keys
    // typed there.
    QWidget* active = QApplication::activeWindow();
    if (!activated_ && active && !UserIsInWindow(window_))
      HideAndWait();
  }

  // The user activated the window the dialog blocks (a click on its page):
  // Qt gives such a window no key, so the dialog shown last over it, or the
  // question over that dialog, takes them. A page's dialog blocks only its
  // page, which gives the dialog the keys whenever it would take them.
  void GiveTheKeysBack() {
    if (page_ || !IsShownLast())
      return;
    QDialog* top = TopDialogFrom(dialog_);
    top->raise();
    top->activateWindow();
  }

  bool IsShownLast() const {
    return std::none_of(
        Shown().begin(), Shown().end(), [this](const AttentionWaiter* other) {
          return other->window_ == window_ && other->dialog_->isVisible() &&
                 other->shown_order_ > shown_order_;
        });
  }

  QDialog* const dialog_;
  const QPointer<QWidget> window_;
  const QPointer<QWidget> page_;
  const std::function<void(QDialog*)> show_;
  // The order in which dialogs were asked for.
  const uint64_t order_ = ++last_order_;
  // When it was last shown.
  uint64_t shown_order_ = 0;
  static inline uint64_t last_order_ = 0;
  const bool notice_;
  bool waiting_ = false;
  bool activated_ = false;
};

}  // namespace

bool UserIsInWindow(const QWidget* window) {
  // The active window may be a dialog or pop-up over |window|, or over a
  // dialog of it.
  return IsInOrOverWindow(QApplication::activeWindow(), window);
}

bool IsInOrOverWindow(const QWidget* widget, const QWidget* window) {
  if (!window)
    return false;
  for (const QWidget* top = widget ? widget->window() : nullptr; top;) {
    if (top == window)
      return true;
    const QWidget* parent = top->parentWidget();
    top = parent ? parent->window() : nullptr;
  }
  return false;
}

QWidget* WindowTheUserSees(QWidget* widget) {
  if (!widget)
    return nullptr;
  QWidget* window = widget->window();
  auto shown = ShownWindows().find(window);
  return shown == ShownWindows().end() ? window : shown->second();
}

void SetWindowTheUserSees(QWidget* hidden, std::function<QWidget*()> shown) {
  if (!hidden)
    return;
  const bool added = ShownWindows().count(hidden) == 0;
  ShownWindows()[hidden] = std::move(shown);
  if (added) {
    QObject::connect(hidden, &QObject::destroyed,
                     [hidden] { ShownWindows().erase(hidden); });
  }
}

bool PageShows(const QWidget* page) {
  if (!page || !page->isVisible())
    return false;
  // A page drawn without a window of its own: its client hides it.
  const auto* view = qobject_cast<const QWebEngineView*>(page);
  return !view || !view->page() || view->page()->isVisible();
}

bool PageIsInFront(const QWidget* page) {
  QWidget* window = WindowTheUserSees(const_cast<QWidget*>(page));
  return window && QApplication::activeWindow() == window && PageShows(page);
}

void ShowWhenItsWindowIsActive(QDialog* dialog,
                               std::function<void(QDialog*)> show) {
  if (!show)
    show = [](QDialog* shown) { shown->open(); };
  (new AttentionWaiter(dialog, std::move(show), /*notice=*/false,
                       /*page=*/nullptr))
      ->Start();
}

void ShowWhenItsPageIsInFront(QDialog* dialog,
                              QWidget* page,
                              std::function<void(QDialog*)> show) {
  (new AttentionWaiter(dialog, std::move(show), /*notice=*/false, page))
      ->Start();
}

void ShowNoticeWhenItsWindowIsFree(QDialog* dialog) {
  (new AttentionWaiter(
       dialog, [](QDialog* shown) { shown->open(); }, /*notice=*/true,
       /*page=*/nullptr))
      ->Start();
}

}  // namespace cefqt
