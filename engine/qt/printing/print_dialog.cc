#include "printing/print_dialog.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <vector>

#include "dialogs/window_attention.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {
namespace {

const char kDialogName[] = "cefqt-print-dialog";

// The web engine draws the page into the printer on a thread of its own
// and reports the end through the view; its drawing thread may still hold
// the printer for a moment after that report, and when the view goes first
// no report comes at all. So a printer is let go only at the end of a later
// print, once it is reported done and nothing paints on it.
struct AcceptedPrinter {
  std::shared_ptr<QPrinter> printer;
  bool finished = false;
};

std::vector<AcceptedPrinter>& AcceptedPrinters() {
  static auto* printers = new std::vector<AcceptedPrinter>();
  return *printers;
}

void OnPrintFinished(const QPrinter* printer) {
  std::vector<AcceptedPrinter>& printers = AcceptedPrinters();
  std::erase_if(printers, [printer](const AcceptedPrinter& accepted) {
    return accepted.finished && accepted.printer.get() != printer &&
           !accepted.printer->paintingActive();
  });
  for (AcceptedPrinter& accepted : printers) {
    if (accepted.printer.get() == printer)
      accepted.finished = true;
  }
}

// A file chosen as the printer gets the engine's own PDF: text stays text,
// where drawing the page into the printer would give page-sized images.
bool PrintToFile(QWebEngineView* view, const QPrinter& printer) {
  if (printer.outputFormat() != QPrinter::PdfFormat ||
      printer.outputFileName().isEmpty() || !view->page()) {
    return false;
  }
  const QString path = printer.outputFileName();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection =
      QObject::connect(view->page(), &QWebEnginePage::pdfPrintingFinished,
                       [path, connection](const QString& file_path, bool ok) {
                         if (file_path != path)
                           return;
                         QObject::disconnect(*connection);
                         if (!ok)
                           LOG(WARNING) << "Printing the page to "
                                        << path.toStdString() << " failed";
                       });
  view->page()->printToPdf(path, printer.pageLayout(), printer.pageRanges());
  return true;
}

void PrintAccepted(QWebEngineView* view, std::shared_ptr<QPrinter> printer) {
  if (PrintToFile(view, *printer))
    return;
  AcceptedPrinters().push_back({printer});
  QPrinter* target = printer.get();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(view, &QWebEngineView::printFinished,
                                 [target, connection](bool ok) {
                                   QObject::disconnect(*connection);
                                   OnPrintFinished(target);
                                   if (!ok)
                                     LOG(WARNING) << "Printing the page failed";
                                 });
  view->print(target);
}

}  // namespace

void RunPrintDialog(QWebEngineView* view) {
  CEF_REQUIRE_UI_THREAD();
  if (!view)
    return;
  // The dialog is modal to the whole window, so a window has one at most.
  QWidget* window = WindowTheUserSees(view);
  // A windowless page with no window to show it in keeps its own.
  if (!window)
    window = view->window();
  auto* open_dialog =
      window->findChild<QPrintDialog*>(kDialogName, Qt::FindDirectChildrenOnly);
  if (open_dialog && open_dialog->isVisible()) {
    open_dialog->raise();
    open_dialog->activateWindow();
    return;
  }
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(printer.get(), window);
  dialog->setObjectName(kDialogName);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Modal to its browser's window only: other windows stay usable.
  dialog->setWindowModality(Qt::WindowModal);
  QPointer<QWebEngineView> guarded_view(view);
  QObject::connect(dialog, &QDialog::finished,
                   [guarded_view, printer](int result) {
                     if (guarded_view && result == QDialog::Accepted)
                       PrintAccepted(guarded_view, printer);
                   });
  dialog->open();
}

}  // namespace cefqt
