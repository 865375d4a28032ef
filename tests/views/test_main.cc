// Runs the Views tests inside one engine under a display (Xvfb in CI).
#include "include/cef_app.h"
#include "support/engine_main.h"

namespace {

class ViewsTestApp : public CefApp {
 private:
  IMPLEMENT_REFCOUNTING(ViewsTestApp);
};

}  // namespace

int main(int argc, char** argv) {
  return test_support::RunAllTestsInEngine(argc, argv, new ViewsTestApp());
}
