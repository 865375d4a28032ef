#ifndef PENNYLOOM_BROWSER_DATA_ATOMIC_FILE_H_
#define PENNYLOOM_BROWSER_DATA_ATOMIC_FILE_H_

#include <sys/types.h>

#include <string>

namespace client {

// Replaces the file at |path| with |contents|: writes a temporary file beside
// it with |mode|, flushes it to disk and renames it over |path|, so that a
// crash or a full disk never leaves a half-written file. The folder must
// exist. On failure nothing is left behind and the old file is unchanged.
bool WriteFileAtomically(const std::string& path,
                         const std::string& contents,
                         mode_t mode = 0600);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_ATOMIC_FILE_H_
