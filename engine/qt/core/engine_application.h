// The application object the engine makes when the embedder made none.
#ifndef CEFQT_CORE_ENGINE_APPLICATION_H_
#define CEFQT_CORE_ENGINE_APPLICATION_H_

#include <QApplication>

#include <optional>

class QKeyEvent;

namespace cefqt {

// Flags the auto-repeats of a held key as repeats before anyone sees them.
// The display sends each repeat as a release and a press of the key at the
// same moment; the toolkit tells it from a new press only when the press
// has already arrived as the release is handled, so on a busy machine many
// repeats came as new presses (a held Ctrl+N opened a window with each).
class EngineApplication : public QApplication {
 public:
  EngineApplication(int& argc, char** argv);
  ~EngineApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // A key event from the display, as the marks below compare them: a press
  // (its shortcut override included) or a release.
  struct KeyStroke {
    bool press;
    quint32 scan_code;
    quint64 timestamp;
    bool repeat;
  };

  // Whether |event| is a press that repeats a held key unflagged.
  bool IsUnflaggedRepeat(const QKeyEvent& event);

  std::optional<KeyStroke> last_stroke_;
};

}  // namespace cefqt

#endif  // CEFQT_CORE_ENGINE_APPLICATION_H_
