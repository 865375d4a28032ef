#ifndef PENNYLOOM_BROWSER_DATA_DAMAGED_FILE_H_
#define PENNYLOOM_BROWSER_DATA_DAMAGED_FILE_H_

#include <string>

#include "pennyloom/browser/data/data_notices.h"

// Data files that can't be read whole: what of them is still usable, and
// setting them aside so that the user hears about it.
namespace client::damaged_file {

// The text of the whole JSON value that starts |text| when something that
// is not white space follows it (a file cut or appended to), else empty.
std::string LeadingJsonValue(const std::string& text);

// Moves the file at |path| aside (see file_util::MoveDamagedFileAside),
// logs it and tells the user once (see data_notices): |words| say what it
// held, |kept_readable_part| whether its readable start is still used.
// Returns where the copy went, or empty.
std::string SetAside(const std::string& path,
                     const data_notices::DataFileWords& words,
                     bool kept_readable_part);

// As SetAside, for a file whose usable parts are all still used:
// |what_happened| says what was left out or changed (see
// data_notices::ReportFileRepaired).
std::string SetAsideRepaired(const std::string& path,
                             const std::string& what,
                             const std::string& what_happened);

}  // namespace client::damaged_file

#endif  // PENNYLOOM_BROWSER_DATA_DAMAGED_FILE_H_
