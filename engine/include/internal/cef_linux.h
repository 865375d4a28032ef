// Process arguments and native window information of the engine API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_LINUX_H_
#define CEF_INCLUDE_INTERNAL_CEF_LINUX_H_

#include "include/internal/cef_types_linux.h"
#include "include/internal/cef_types_wrappers.h"

class CefMainArgs : public cef_main_args_t {
 public:
  CefMainArgs() : cef_main_args_t{0, nullptr} {}
  CefMainArgs(const cef_main_args_t& r) : cef_main_args_t(r) {}  // NOLINT
  CefMainArgs(int argc_arg, char** argv_arg)
      : cef_main_args_t{argc_arg, argv_arg} {}
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_LINUX_H_
