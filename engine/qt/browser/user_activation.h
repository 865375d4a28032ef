// The user's activation of a browser's page, as the page bridge hands it to
// the router's handlers: a press of the main mouse button, or a touch, on the
// page's view. Only the user makes one (a page's scripts can't), it lasts
// kLifespan, belongs to the document shown when it came (a new document
// forgets it, and so does a key typed into the page: that click was to
// write), and goes with the first query that follows it: one click lets a
// page's scripts send one query on the user's word. UI thread.
#ifndef CEFQT_BROWSER_USER_ACTIVATION_H_
#define CEFQT_BROWSER_USER_ACTIVATION_H_

#include <chrono>
#include <optional>

namespace cefqt {

class UserActivation {
 public:
  using Clock = std::chrono::steady_clock;

  // As long as the web engine's own transient activation (pop-ups) lasts.
  static constexpr std::chrono::seconds kLifespan{5};

  // The user pressed or touched the page at |at|.
  void Note(Clock::time_point at = Clock::now());
  // Whether an activation of the last kLifespan is there; takes it.
  bool Take(Clock::time_point now = Clock::now());
  // The page's document changed, or the user typed into it: an earlier
  // activation no longer holds.
  void Forget();

 private:
  std::optional<Clock::time_point> noted_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_USER_ACTIVATION_H_
