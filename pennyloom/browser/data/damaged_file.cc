/*
 * Finds the usable start of a damaged JSON text, and moves damaged files aside while reporting
 * them. SetAside and SetAsideRepaired move the file first, because the log line and the user's
 * notice both name the place it went to; an empty name tells both that the move failed.
 */
#include "pennyloom/browser/data/damaged_file.h"

#include <boost/json/stream_parser.hpp>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/data_notices.h"
#include "shared/browser/file_util.h"

namespace client::damaged_file {

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsJsonWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Moves the file at |path| aside and logs it, with |note| on what is kept.
std::string MoveAsideAndLog(const std::string& path, const char* note) {
  const std::string aside = file_util::MoveDamagedFileAside(path);
  LOG(WARNING) << "PENNYLOOM-DATA: " << path << " is damaged; "
               << (aside.empty() ? "could not move it aside"
                                 : "moved it to " + aside)
               << note;
  return aside;
}

}  // namespace

std::string LeadingJsonValue(const std::string& text) {
  // The parser stops where the first value ends; what it read is the value.
  boost::json::stream_parser parser;
  boost::system::error_code error;
  // write_some, unlike write, does not treat text after the value as an error; it returns how many
  // characters it took.
  const size_t consumed = parser.write_some(text.data(), text.size(), error);
  // A value cut off in the middle gives no error but leaves done() false: {"a":1 without its
  // closing brace returns empty.
  if (error || !parser.done()) {
    return std::string();
  }
  // The parser also takes the white space after the value.
  size_t end = consumed;
  while (end > 0 && IsJsonWhiteSpace(text[end - 1])) {
    --end;
  }
  // Something other than white space has to follow: {"a":1} x returns {"a":1}, while {"a":1} alone
  // is whole and returns empty.
  for (size_t i = consumed; i < text.size(); ++i) {
    if (!IsJsonWhiteSpace(text[i])) {
      return text.substr(0, end);
    }
  }
  return std::string();
}

std::string SetAside(const std::string& path,
                     const data_notices::DataFileWords& words,
                     bool kept_readable_part) {
  const std::string aside = MoveAsideAndLog(
      path, kept_readable_part ? "; keeping its readable part" : "");
  data_notices::ReportFileSetAside(words, FileName(path), aside,
                                   kept_readable_part);
  return aside;
}

std::string SetAsideRepaired(const std::string& path,
                             const std::string& what,
                             const std::string& what_happened) {
  const std::string aside = MoveAsideAndLog(path, "; repaired");
  data_notices::ReportFileRepaired(what, FileName(path), aside, what_happened);
  return aside;
}

}  // namespace client::damaged_file
