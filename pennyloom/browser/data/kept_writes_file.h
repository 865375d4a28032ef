#ifndef PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_
#define PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_

#include <deque>
#include <string>
#include <vector>

#include "pennyloom/browser/data/history_write_queue.h"

// The file beside History.db that keeps the writes still waiting when the
// browser quits, for the next start to make. Plain text, every SQL text and
// value length-prefixed (so any bytes go through unescaped), and a checksum
// of everything last: a file cut short or changed reads as damaged, never as
// fewer or other writes.
//
//   pennyloom kept history writes 1
//   write <run> <number> <statement count>
//   statement <value count> <SQL length>
//   <SQL>
//   int <value>
//   text <length>
//   <text>
//   end <write count> <FNV-1a 64 of all the bytes before this line, hex>
namespace client::kept_writes_file {

// The file's text for |writes|, in order.
std::string Format(const std::deque<QueuedWrite>& writes);

// The writes kept in |text|, in order; false (and none) when the text is not
// one whole file of this format.
bool Parse(const std::string& text, std::vector<QueuedWrite>* writes);

}  // namespace client::kept_writes_file

#endif  // PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_
