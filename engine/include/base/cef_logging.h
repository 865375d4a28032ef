// Logging and fatal checks of the engine API: LOG(...), DLOG(...), VLOG(n),
// PLOG(...), CHECK(...), DCHECK(...), CHECK_EQ(...) and friends, NOTREACHED().
//
// A line is written to stderr as
//   [pid:tid:MMDD/HHMMSS.micro:SEVERITY:file(line)] message
// A failed check writes "Check failed: <expression>. " followed by the streamed
// text at FATAL severity and aborts the process. DCHECKs are on in every build
// type: the product relies on them as fatal checks.

#ifndef CEF_INCLUDE_BASE_CEF_LOGGING_H_
#define CEF_INCLUDE_BASE_CEF_LOGGING_H_

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "include/base/cef_build.h"

namespace cef {
namespace logging {

using LogSeverity = int;
inline constexpr LogSeverity LOG_VERBOSE = -1;
inline constexpr LogSeverity LOG_INFO = 0;
inline constexpr LogSeverity LOG_WARNING = 1;
inline constexpr LogSeverity LOG_ERROR = 2;
inline constexpr LogSeverity LOG_FATAL = 3;
inline constexpr LogSeverity LOG_NUM_SEVERITIES = 4;
inline constexpr LogSeverity LOG_DFATAL = LOG_FATAL;

// Messages below this severity are dropped (FATAL is always written). A
// negative value enables VLOG up to that verbosity.
int GetMinLogLevel();
void SetMinLogLevel(int level);
int GetVlogLevel();
bool ShouldCreateLogMessage(LogSeverity severity);

// The macros build one as a temporary: the caller's text goes into stream_, and the destructor
// runs at the end of the full expression, after the last <<. The reference from stream() must not
// be kept beyond that.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // A failed CHECK(condition).
  LogMessage(const char* file, int line, const char* condition);
  // A failed CHECK_OP; takes ownership of |result|.
  LogMessage(const char* file, int line, std::string* result);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }

 protected:
  void Init(const char* file, int line);

  LogSeverity severity_;
  std::ostringstream stream_;
  size_t message_start_ = 0;
  const char* file_;
  int line_;
};

// Appends the description of errno (as captured at construction) to the line.
class ErrnoLogMessage : public LogMessage {
 public:
  ErrnoLogMessage(const char* file, int line, LogSeverity severity);
  ~ErrnoLogMessage();

 private:
  int err_;
};

// Lets LAZY_STREAM turn a stream expression into void.
class LogMessageVoidify {
 public:
  LogMessageVoidify() = default;
  // & binds less tightly than << but more tightly than ?:, so all the text is streamed before this
  // operator discards the stream.
  void operator&(std::ostream&) {}
};

// Result of a CHECK_OP comparison: null message on success.
class CheckOpResult {
 public:
  // Implicit so that CHECK_OP can initialise it straight from the std::string* that a Check...Impl
  // function returns.
  CheckOpResult(std::string* message) : message_(message) {}  // NOLINT
  operator bool() const { return message_ == nullptr; }
  std::string* message() { return message_; }

 private:
  // Not freed here: on failure CHECK_OP hands it to a LogMessage, which takes ownership.
  std::string* message_;
};

// Enums are caught before the << test, so they print as numbers even when they have their own
// operator<< or a character type underneath. A type without << still compiles in a check and
// prints a placeholder.
template <typename T>
void MakeCheckOpValueString(std::ostream& os, const T& v) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    os << "nullptr";
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<long long>(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (requires(std::ostream & o, const T& t) { o << t; }) {
    os << v;
  } else {
    os << "<unprintable value>";
  }
}

// Runs only when a comparison has failed, so a passing check builds no string. CHECK_EQ(a, b) with
// 1 and 2 gives "a == b (1 vs. 2)"; the caller owns the string.
template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (";
  MakeCheckOpValueString(ss, v1);
  ss << " vs. ";
  MakeCheckOpValueString(ss, v2);
  ss << ")";
  return new std::string(ss.str());
}

// Integers of mixed signedness compare by value, as the checks mean.
template <typename T1, typename T2>
constexpr bool CheckCmpIntegral() {
  // bool is left out because std::cmp_equal and its siblings do not accept it; such operands use
  // the plain operator.
  return std::is_integral_v<T1> && std::is_integral_v<T2> &&
         !std::is_same_v<T1, bool> && !std::is_same_v<T2, bool>;
}

// Defines CheckEQImpl and so on, which return null on success and a heap string on failure. In
// CHECK_LT(-1, 1u) the plain < would turn -1 into a huge unsigned value and fail; std::cmp_less
// compares the values and passes.
#define CEF_DEFINE_CHECK_OP_IMPL(name, op, cmp_fn)                  \
  template <typename T1, typename T2>                               \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2, \
                                        const char* names) {        \
    bool ok;                                                        \
    if constexpr (CheckCmpIntegral<T1, T2>())                       \
      ok = std::cmp_fn(v1, v2);                                     \
    else                                                            \
      ok = (v1 op v2);                                              \
    if (ok)                                                         \
      return nullptr;                                               \
    return MakeCheckOpString(v1, v2, names);                        \
  }
CEF_DEFINE_CHECK_OP_IMPL(EQ, ==, cmp_equal)
CEF_DEFINE_CHECK_OP_IMPL(NE, !=, cmp_not_equal)
CEF_DEFINE_CHECK_OP_IMPL(LE, <=, cmp_less_equal)
CEF_DEFINE_CHECK_OP_IMPL(LT, <, cmp_less)
CEF_DEFINE_CHECK_OP_IMPL(GE, >=, cmp_greater_equal)
CEF_DEFINE_CHECK_OP_IMPL(GT, >, cmp_greater)
#undef CEF_DEFINE_CHECK_OP_IMPL

}  // namespace logging
}  // namespace cef

// The stream operand, with the text the caller adds after the macro, is evaluated only when the
// condition holds: a disabled LOG(INFO) << Slow() never calls Slow(). Both arms are void and the
// result is one expression, so it can stand in an unbraced if without capturing a following else.
#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)

#define LOG_IS_ON(severity) \
  (::cef::logging::ShouldCreateLogMessage(::cef::logging::LOG_##severity))
#define VLOG_IS_ON(verboselevel) \
  ((verboselevel) <= ::cef::logging::GetVlogLevel())

#define LOG_STREAM(severity)                                 \
  ::cef::logging::LogMessage(__FILE__, __LINE__,             \
                             ::cef::logging::LOG_##severity) \
      .stream()
#define PLOG_STREAM(severity)                                     \
  ::cef::logging::ErrnoLogMessage(__FILE__, __LINE__,             \
                                  ::cef::logging::LOG_##severity) \
      .stream()

#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
// The severity is tested first, so the condition is not evaluated when that severity is off; do
// not rely on its side effects.
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define PLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity))
#define PLOG_IF(severity, condition) \
  LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
// The verbosity is negated to get a severity: VLOG(2) builds a message of severity -2.
#define VLOG(verboselevel)                                                    \
  LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, -(verboselevel)) \
                  .stream(),                                                  \
              VLOG_IS_ON(verboselevel))
#define VLOG_IF(verboselevel, condition)                                      \
  LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, -(verboselevel)) \
                  .stream(),                                                  \
              VLOG_IS_ON(verboselevel) && (condition))
#define LOG_ASSERT(condition) \
  LOG_IF(FATAL, !(condition)) << "Assert failed: " #condition ". "

// Negated because LAZY_STREAM writes when its condition is true. The condition is evaluated
// exactly once, and its source text goes to the message.
#define CHECK(condition)                                                   \
  LAZY_STREAM(                                                             \
      ::cef::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), \
      !(condition))

// The prefix is streamed here because the ErrnoLogMessage constructor takes a severity and no
// condition text.
#define PCHECK(condition)                       \
  LAZY_STREAM(PLOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "

// Each operand is an argument of Check...Impl and so is evaluated once. The variable declared in
// the if is still in scope in the else, where its message feeds the LogMessage that the caller
// streams into. The switch wrapper keeps compilers from warning of an ambiguous else when the
// check is the unbraced body of another if. Unlike CHECK, this is a statement and cannot be part
// of an expression.
#define CHECK_OP(name, op, val1, val2)                                         \
  switch (0)                                                                   \
  case 0:                                                                      \
  default:                                                                     \
    if (::cef::logging::CheckOpResult true_if_passed =                         \
            ::cef::logging::Check##name##Impl((val1), (val2),                  \
                                              #val1 " " #op " " #val2))        \
      ;                                                                        \
    else                                                                       \
      ::cef::logging::LogMessage(__FILE__, __LINE__, true_if_passed.message()) \
          .stream()

#define CHECK_EQ(val1, val2) CHECK_OP(EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) CHECK_OP(NE, !=, val1, val2)
#define CHECK_LE(val1, val2) CHECK_OP(LE, <=, val1, val2)
#define CHECK_LT(val1, val2) CHECK_OP(LT, <, val1, val2)
#define CHECK_GE(val1, val2) CHECK_OP(GE, >=, val1, val2)
#define CHECK_GT(val1, val2) CHECK_OP(GT, >, val1, val2)

#define DCHECK_IS_ON() 1

#define DLOG(severity) LOG(severity)
#define DLOG_IF(severity, condition) LOG_IF(severity, condition)
#define DPLOG(severity) PLOG(severity)
#define DPLOG_IF(severity, condition) PLOG_IF(severity, condition)
#define DVLOG(verboselevel) VLOG(verboselevel)
#define DVLOG_IF(verboselevel, condition) VLOG_IF(verboselevel, condition)
#define DLOG_ASSERT(condition) LOG_ASSERT(condition)

// The operand is evaluated just as in CHECK, and a failure is fatal. Lock::AssertAcquired() and
// ~RefCountedBase() rest on this.
#define DCHECK(condition) CHECK(condition)
#define DPCHECK(condition) PCHECK(condition)
#define DCHECK_EQ(val1, val2) CHECK_EQ(val1, val2)
#define DCHECK_NE(val1, val2) CHECK_NE(val1, val2)
#define DCHECK_LE(val1, val2) CHECK_LE(val1, val2)
#define DCHECK_LT(val1, val2) CHECK_LT(val1, val2)
#define DCHECK_GE(val1, val2) CHECK_GE(val1, val2)
#define DCHECK_GT(val1, val2) CHECK_GT(val1, val2)

#define NOTREACHED() DCHECK(false)
// Unlike NOTREACHED(), this logs an error and lets execution go on.
#define NOTIMPLEMENTED() \
  LOG(ERROR) << "Not implemented reached in " << __PRETTY_FUNCTION__

#endif  // CEF_INCLUDE_BASE_CEF_LOGGING_H_
