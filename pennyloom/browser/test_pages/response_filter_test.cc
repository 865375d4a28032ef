/*
 * Chooses a response filter by request URL and implements the two that can be chosen. The
 * replacing filter reads its input byte by byte, holds back a partial match as a mere position and
 * puts output that does not fit into a buffer, which the next call writes first. Its state
 * therefore belongs to one response and spans the calls made for it. The copying filter keeps no
 * state and reports how much input it took.
 */
#include "pennyloom/browser/test_pages/response_filter_test.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "shared/common/client_switches.h"

namespace client::response_filter_test {

namespace {

const char kTestUrlPath[] = "/response_filter";
const char kFindString[] = "REPLACE_THIS_STRING";
const char kReplaceString[] = "This is the replaced string!";
// sizeof counts the terminating null, which must be neither matched nor written. The sizes are 19
// and 28, which makes the reserve below (28 - 19 + 3) * 10 = 120 bytes.
constexpr size_t kFindSize = sizeof(kFindString) - 1;
constexpr size_t kReplaceSize = sizeof(kReplaceString) - 1;
// Room for ten replacements, each longer than the text it replaces by the
// difference plus a one-digit number and ". ".
constexpr size_t kOverflowReserve = (kReplaceSize - kFindSize + 3) * 10;

// What the engine promises every call of a response filter: input only with
// a size, nothing read or written yet, room to write.
void DCheckFilterArguments(const void* data_in,
                           size_t data_in_size,
                           size_t data_in_read,
                           const void* data_out,
                           size_t data_out_size,
                           size_t data_out_written) {
  DCHECK((data_in_size == 0U && !data_in) || (data_in_size > 0U && data_in));
  DCHECK_EQ(data_in_read, 0U);
  DCHECK(data_out);
  DCHECK_GT(data_out_size, 0U);
  DCHECK_EQ(data_out_written, 0U);
}

// Replaces every "REPLACE_THIS_STRING" of the body with a numbered sentence,
// also where an occurrence is split across input chunks.
class FindReplaceResponseFilter : public CefResponseFilter {
 public:
  bool InitFilter() override {
    overflow_reserve_ = kOverflowReserve;
    return true;
  }

  FilterStatus Filter(void* data_in,
                      size_t data_in_size,
                      size_t& data_in_read,
                      void* data_out,
                      size_t data_out_size,
                      size_t& data_out_written) override {
    DCheckFilterArguments(data_in, data_in_size, data_in_read, data_out,
                          data_out_size, data_out_written);

    // All input is taken on each call, whatever the room for output; Write keeps the excess in
    // overflow_.
    data_in_read = data_in_size;
    char* out = static_cast<char*>(data_out);
    std::string pending;
    // Swapping empties overflow_ before the old text is written, so whatever again does not fit is
    // appended afresh and the order of the body is kept.
    pending.swap(overflow_);
    // An estimate that only sizes the buffer in advance; appending grows it further where needed.
    const size_t needed = data_in_size + overflow_reserve_ + pending.size();
    if (data_out_size < needed) {
      overflow_.reserve(overflow_.capacity() + needed - data_out_size);
    }
    if (!pending.empty()) {
      Write(pending.data(), pending.size(), out, data_out_size,
            data_out_written);
    }

    const char* in = static_cast<const char*>(data_in);
    for (size_t i = 0; i < data_in_size; ++i) {
      const char c = in[i];
      // Matching bytes are not written yet. They equal the start of kFindString, so their number
      // alone is enough to restore them, even in a later call.
      if (c == kFindString[match_position_]) {
        if (++match_position_ == kFindSize) {
          ++replace_count_;
          const std::string replacement =
              std::to_string(replace_count_) + ". " + kReplaceString;
          Write(replacement.data(), replacement.size(), out, data_out_size,
                data_out_written);
          match_position_ = 0;
        }
        continue;
      }
      // The held-back bytes and this one: keep the longest tail that still
      // starts the find string, write what comes before it.
      std::string held(kFindString, match_position_);
      held += c;
      // After "R", a second "R" does not continue the match: held is "RR", keep drops from 2 to 1,
      // one "R" is written and the other starts a new match. For "REPLX" keep falls to 0 and all
      // five bytes are written.
      size_t keep = std::min(held.size(), kFindSize - 1);
      while (keep > 0 &&
             held.compare(held.size() - keep, keep, kFindString, keep) != 0) {
        --keep;
      }
      Write(held.data(), held.size() - keep, out, data_out_size,
            data_out_written);
      match_position_ = keep;
    }
    // With a partial match, the bytes held back can be judged only by the input that follows.
    return match_position_ > 0 ? RESPONSE_FILTER_NEED_MORE_DATA
                               : RESPONSE_FILTER_DONE;
  }

 private:
  // Copies what fits into the output and keeps the rest for the next call.
  void Write(const char* data,
             size_t size,
             char* out,
             size_t out_size,
             size_t& out_written) {
    if (size == 0) {
      return;
    }
    // out_written never exceeds out_size, so the subtraction cannot wrap. Once the output is full,
    // fits is 0 and everything goes behind the text already in overflow_.
    const size_t fits = std::min(size, out_size - out_written);
    if (fits == 1) {
      out[out_written] = *data;
    } else if (fits > 1) {
      memcpy(out + out_written, data, fits);
    }
    out_written += fits;
    if (fits < size) {
      overflow_.append(data + fits, size - fits);
    }
  }

  // Number of find string bytes matched so far, from 0 to 18 between input bytes.
  size_t match_position_ = 0;
  size_t overflow_reserve_ = 0;
  std::string overflow_;
  unsigned replace_count_ = 0;

  IMPLEMENT_REFCOUNTING(FindReplaceResponseFilter);
};

// Hands the body on unchanged.
class PassThruResponseFilter : public CefResponseFilter {
 public:
  bool InitFilter() override { return true; }

  FilterStatus Filter(void* data_in,
                      size_t data_in_size,
                      size_t& data_in_read,
                      void* data_out,
                      size_t data_out_size,
                      size_t& data_out_written) override {
    DCheckFilterArguments(data_in, data_in_size, data_in_read, data_out,
                          data_out_size, data_out_written);
    // With less room than input, the rest is reported as unread through data_in_read. The size
    // test below keeps memcpy from getting the null data_in of an empty call.
    const size_t size = std::min(data_in_size, data_out_size);
    if (size > 0) {
      memcpy(data_out, data_in, size);
    }
    data_in_read = size;
    data_out_written = size;
    return RESPONSE_FILTER_DONE;
  }

 private:
  IMPLEMENT_REFCOUNTING(PassThruResponseFilter);
};

bool MatchesFilterURL(const std::string& url) {
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  // Without the switch there is no prefix to compare, and an empty one would match every URL.
  if (!command_line->HasSwitch(switches::kFilterURL)) {
    return false;
  }
  const std::string filter_url =
      command_line->GetSwitchValue(switches::kFilterURL);
  // Searching backwards from position 0 can match only at the start of the URL.
  return url.rfind(filter_url, 0) == 0;
}

}  // namespace

CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response) {
  const std::string url = request->GetURL();
  // Tested first, so the test page gets the replacing filter even when the switch's prefix covers
  // its URL too.
  if (test_runner::IsTestURL(url, kTestUrlPath)) {
    return new FindReplaceResponseFilter();
  }
  if (MatchesFilterURL(url)) {
    return new PassThruResponseFilter();
  }
  return nullptr;
}

}  // namespace client::response_filter_test
