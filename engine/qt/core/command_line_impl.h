// The engine's CefCommandLine.

#ifndef CEFQT_CORE_COMMAND_LINE_IMPL_H_
#define CEFQT_CORE_COMMAND_LINE_IMPL_H_

#include <map>
#include <string>
#include <vector>

#include "include/cef_command_line.h"

namespace cefqt {

// Switches and arguments as Chromium keeps them: argv holds the program, then
// every switch in the order appended, then the arguments; the switch map holds
// the last value of each (lower-cased) switch name.
class CommandLineImpl : public CefCommandLine {
 public:
  CommandLineImpl() : argv_(1) {}

  // Makes the read-only copy that GetGlobalCommandLine() hands out.
  void SetReadOnly() { read_only_ = true; }

  // CefCommandLine:
  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefCommandLine> Copy() override;
  void InitFromArgv(int argc, const char* const* argv) override;
  void InitFromString(const CefString& command_line) override;
  void Reset() override;
  void GetArgv(std::vector<CefString>& argv) override;
  CefString GetCommandLineString() override;
  CefString GetProgram() override;
  void SetProgram(const CefString& program) override;
  bool HasSwitches() override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;
  void GetSwitches(SwitchMap& switches) override;
  void AppendSwitch(const CefString& name) override;
  void AppendSwitchWithValue(const CefString& name,
                             const CefString& value) override;
  void RemoveSwitch(const CefString& name) override;
  bool HasArguments() override;
  void GetArguments(ArgumentList& arguments) override;
  void AppendArgument(const CefString& argument) override;
  void PrependWrapper(const CefString& wrapper) override;

  // Engine-internal access without CefString conversions.
  const std::vector<std::string>& argv() const { return argv_; }
  const std::map<std::string, std::string>& switches() const {
    return switches_;
  }

 private:
  bool CheckWritable();
  void InitFromVector(const std::vector<std::string>& argv);
  // |switch_with_prefix| keeps the prefix ("--" or "-") it was given with.
  void AppendSwitchInternal(const std::string& switch_with_prefix,
                            const std::string& value,
                            bool has_value);

  std::vector<std::string> argv_;
  std::map<std::string, std::string> switches_;
  size_t begin_args_ = 1;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

// The process command line built by CefInitialize (null before).
CefRefPtr<CommandLineImpl> GetGlobalCommandLineImpl();
void SetGlobalCommandLine(CefRefPtr<CommandLineImpl> command_line);

// Splits a command line string as a POSIX shell would for plain words, single
// and double quotes, and backslash escapes.
std::vector<std::string> SplitCommandLineString(const std::string& text);

}  // namespace cefqt

#endif  // CEFQT_CORE_COMMAND_LINE_IMPL_H_
