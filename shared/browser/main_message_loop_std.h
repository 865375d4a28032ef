#ifndef PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_STD_H_
#define PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_STD_H_

#include "shared/browser/main_message_loop.h"

namespace client {

// The default loop: the engine runs its own message loop on the main
// thread, which is its UI thread.
class MainMessageLoopStd : public MainMessageLoop {
 public:
  MainMessageLoopStd();

  int Run() override;
  void Quit() override;
  void PostTask(CefRefPtr<CefTask> task) override;
  bool RunsTasksOnCurrentThread() const override;
};

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_STD_H_
