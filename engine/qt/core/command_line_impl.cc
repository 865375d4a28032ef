// The engine's CefCommandLine.

#include "qt/core/command_line_impl.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace cefqt {
namespace {

// Ends the switches in InitFromVector: what follows it is an argument even if it starts with a
// dash.
constexpr char kSwitchTerminator[] = "--";
constexpr char kSwitchValueSeparator = '=';

// Guards the global pointer, not the object it points to.
std::mutex g_global_lock;
// Both callers hold g_global_lock while they use the returned reference.
CefRefPtr<CommandLineImpl>& GlobalCommandLine() {
  static CefRefPtr<CommandLineImpl> command_line;
  return command_line;
}

std::string ToLowerAscii(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can have outside ASCII.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimWhitespace(const std::string& text) {
  const char* kWhitespace = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string::npos)
    return std::string();
  const size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

// "--" has to be tested first, since such a text also starts with "-". The result is 0 for text
// that is no switch.
size_t SwitchPrefixLength(const std::string& text) {
  if (text.rfind("--", 0) == 0)
    return 2;
  if (text.rfind("-", 0) == 0)
    return 1;
  return 0;
}

// Splits "--name=value" into the prefixed name and the value.
bool IsSwitch(const std::string& text,
              std::string* switch_string,
              std::string* switch_value,
              bool* has_value) {
  const size_t prefix_length = SwitchPrefixLength(text);
  // A bare "-" or "--" has no name after its prefix and counts as an argument.
  if (prefix_length == 0 || prefix_length == text.size())
    return false;
  // The first '=' splits, so "--a=b=c" has the name "--a" and the value "b=c". Without one, find
  // returns npos and substr takes the whole text as the name.
  const size_t equals = text.find(kSwitchValueSeparator);
  *switch_string = text.substr(0, equals);
  *has_value = equals != std::string::npos;
  *switch_value = *has_value ? text.substr(equals + 1) : std::string();
  return true;
}

}  // namespace

CefRefPtr<CommandLineImpl> GetGlobalCommandLineImpl() {
  // The reference is copied under the lock, so the caller's object stays alive even if
  // SetGlobalCommandLine replaces it right after.
  std::lock_guard<std::mutex> lock(g_global_lock);
  return GlobalCommandLine();
}

void SetGlobalCommandLine(CefRefPtr<CommandLineImpl> command_line) {
  std::lock_guard<std::mutex> lock(g_global_lock);
  GlobalCommandLine() = command_line;
}

std::vector<std::string> SplitCommandLineString(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  // Tells an empty word from no word: a pair of quotes with nothing inside sets it, so '' gives an
  // empty string, while a run of spaces gives nothing. For example, a "b c"d '' splits into a, b
  // cd and an empty word.
  bool in_word = false;
  // The quote character that is open, or 0 outside quotes. If it is still open when the text ends,
  // the rest, blanks included, belongs to the last word.
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) {
        // Closing a quote doesn't end the word; text right after it is joined on.
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < text.size() &&
                 (text[i + 1] == '"' || text[i + 1] == '\\')) {
        // Inside double quotes a backslash escapes just a double quote or another backslash and
        // otherwise stays in the word. Inside single quotes it is an ordinary character.
        current += text[++i];
      } else {
        current += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      // Outside quotes the next character is taken as it is, so an escaped blank doesn't split. A
      // backslash at the very end of the text has nothing to escape and is kept.
      current += text[++i];
      in_word = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_word)
        words.push_back(current);
      current.clear();
      in_word = false;
    } else {
      current += c;
      in_word = true;
    }
  }
  if (in_word)
    words.push_back(current);
  return words;
}

// Methods that change the object call this first and give up when it returns false.
bool CommandLineImpl::CheckWritable() {
  if (read_only_)
    LOG(ERROR) << "The command line is read-only; change ignored.";
  return !read_only_;
}

CefRefPtr<CefCommandLine> CommandLineImpl::Copy() {
  // read_only_ is deliberately left at its default here: a copy of a read-only command line can be
  // changed.
  CefRefPtr<CommandLineImpl> copy = new CommandLineImpl();
  copy->argv_ = argv_;
  copy->switches_ = switches_;
  copy->begin_args_ = begin_args_;
  return copy;
}

void CommandLineImpl::InitFromArgv(int argc, const char* const* argv) {
  if (!CheckWritable())
    return;
  std::vector<std::string> args;
  // A null |argv| gives an empty list, and a null entry becomes an empty string, so the later
  // entries keep their positions.
  for (int i = 0; i < argc && argv; ++i)
    args.push_back(argv[i] ? argv[i] : "");
  InitFromVector(args);
}

void CommandLineImpl::InitFromString(const CefString& command_line) {
  if (!CheckWritable())
    return;
  InitFromVector(SplitCommandLineString(TrimWhitespace(command_line)));
}

void CommandLineImpl::InitFromVector(const std::vector<std::string>& argv) {
  // argv_ gets exactly one entry, the program, even for empty input. The other methods count on
  // argv_[0] being there.
  argv_.assign(1, argv.empty() ? std::string() : argv[0]);
  switches_.clear();
  begin_args_ = 1;
  bool parse_switches = true;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string arg = TrimWhitespace(argv[i]);
    // Once cleared by "--" this stays false. The "--" itself fails IsSwitch and is stored as an
    // argument, which GetArguments takes out again.
    parse_switches &= (arg != kSwitchTerminator);
    std::string switch_string;
    std::string switch_value;
    bool has_value = false;
    if (parse_switches &&
        IsSwitch(arg, &switch_string, &switch_value, &has_value)) {
      // Inserts before the arguments collected so far: "prog file --a" is stored as prog, --a,
      // file with begin_args_ at 2.
      AppendSwitchInternal(switch_string, switch_value, has_value);
    } else {
      argv_.push_back(arg);
    }
  }
}

void CommandLineImpl::Reset() {
  if (!CheckWritable())
    return;
  // The program survives a reset; switches and arguments go.
  argv_.resize(1);
  switches_.clear();
  begin_args_ = 1;
}

void CommandLineImpl::GetArgv(std::vector<CefString>& argv) {
  argv.assign(argv_.begin(), argv_.end());
}

CefString CommandLineImpl::GetCommandLineString() {
  std::string text;
  for (size_t i = 0; i < argv_.size(); ++i) {
    if (i)
      text += ' ';
    text += argv_[i];
  }
  return text;
}

CefString CommandLineImpl::GetProgram() {
  return argv_[0];
}

void CommandLineImpl::SetProgram(const CefString& program) {
  if (CheckWritable())
    argv_[0] = TrimWhitespace(program);
}

bool CommandLineImpl::HasSwitches() {
  return !switches_.empty();
}

bool CommandLineImpl::HasSwitch(const CefString& name) {
  // |name| is looked up without a prefix and in any letter case, as the keys are stored in lower
  // case.
  return switches_.count(ToLowerAscii(name)) != 0;
}

CefString CommandLineImpl::GetSwitchValue(const CefString& name) {
  auto it = switches_.find(ToLowerAscii(name));
  // An absent switch and one without a value both give an empty string; HasSwitch tells them
  // apart.
  return it == switches_.end() ? std::string() : it->second;
}

void CommandLineImpl::GetSwitches(SwitchMap& switches) {
  switches.clear();
  for (const auto& [name, value] : switches_)
    switches.emplace(name, value);
}

void CommandLineImpl::AppendSwitch(const CefString& name) {
  if (!CheckWritable())
    return;
  if (name.empty()) {
    LOG(ERROR) << "Empty switch name ignored.";
    return;
  }
  AppendSwitchInternal("--" + name.ToString(), std::string(), false);
}

void CommandLineImpl::AppendSwitchWithValue(const CefString& name,
                                            const CefString& value) {
  if (!CheckWritable())
    return;
  if (name.empty()) {
    LOG(ERROR) << "Empty switch name ignored.";
    return;
  }
  AppendSwitchInternal("--" + name.ToString(), value, true);
}

void CommandLineImpl::AppendSwitchInternal(
    const std::string& switch_with_prefix,
    const std::string& value,
    bool has_value) {
  const size_t prefix_length = SwitchPrefixLength(switch_with_prefix);
  const std::string prefix = switch_with_prefix.substr(0, prefix_length);
  const std::string key =
      ToLowerAscii(switch_with_prefix.substr(prefix_length));
  // A repeated switch overwrites its value here, while argv_ keeps each occurrence.
  switches_[key] = value;
  std::string combined = prefix + key;
  // A switch with an empty value is written without '=', so "--name=" becomes "--name".
  if (has_value && !value.empty())
    combined += kSwitchValueSeparator + value;
  // begin_args_ is the index of the first argument. Inserting there puts the switch after the
  // earlier switches, and moving the index on keeps the arguments behind it.
  argv_.insert(argv_.begin() + static_cast<std::ptrdiff_t>(begin_args_),
               combined);
  ++begin_args_;
}

void CommandLineImpl::RemoveSwitch(const CefString& name) {
  if (!CheckWritable())
    return;
  const std::string key = ToLowerAscii(name);
  if (!switches_.erase(key))
    return;
  // Goes from the last switch down to index 1, so an erase doesn't shift entries still to be
  // looked at. With p, --a, --b, --a=1, f and begin_args_ at 4, removing "a" erases indexes 3 and
  // 1 and leaves p, --b, f with begin_args_ at 2. Arguments that look like the switch are out of
  // reach.
  for (size_t i = begin_args_; i-- > 1;) {
    const std::string& arg = argv_[i];
    const size_t prefix_length = SwitchPrefixLength(arg);
    const std::string rest = arg.substr(prefix_length);
    const std::string arg_key = ToLowerAscii(rest.substr(0, rest.find('=')));
    if (prefix_length && arg_key == key) {
      argv_.erase(argv_.begin() + static_cast<std::ptrdiff_t>(i));
      --begin_args_;
    }
  }
}

bool CommandLineImpl::HasArguments() {
  // Goes through GetArguments so that a lone "--" doesn't count as an argument.
  std::vector<CefString> arguments;
  GetArguments(arguments);
  return !arguments.empty();
}

void CommandLineImpl::GetArguments(ArgumentList& arguments) {
  arguments.assign(argv_.begin() + static_cast<std::ptrdiff_t>(begin_args_),
                   argv_.end());
  // The first "--" only ends the switches; it is not an argument.
  auto terminator = std::find(arguments.begin(), arguments.end(),
                              CefString(kSwitchTerminator));
  if (terminator != arguments.end())
    arguments.erase(terminator);
}

void CommandLineImpl::AppendArgument(const CefString& argument) {
  if (CheckWritable())
    argv_.push_back(argument.ToString());
}

void CommandLineImpl::PrependWrapper(const CefString& wrapper) {
  if (!CheckWritable() || wrapper.empty())
    return;
  const std::vector<std::string> words = SplitCommandLineString(wrapper);
  if (words.empty())
    return;
  // The wrapper's words go before the program, and begin_args_ moves by their number: p, --a, f
  // with begin_args_ at 2 and the wrapper "w -x" become w, -x, p, --a, f with 4. Its switches
  // don't enter switches_, and GetProgram now returns "w".
  argv_.insert(argv_.begin(), words.begin(), words.end());
  begin_args_ += words.size();
}

}  // namespace cefqt

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  // Starts out writable, with an empty program and no switches.
  return new cefqt::CommandLineImpl();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  return cefqt::GetGlobalCommandLineImpl();
}
