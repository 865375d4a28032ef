// The renderer's timing tests of process messages: the browser answers each
// with the time the message took to arrive.

#ifndef PENNYLOOM_BROWSER_CLIENT_TIMING_TEST_MESSAGES_H_
#define PENNYLOOM_BROWSER_CLIENT_TIMING_TEST_MESSAGES_H_

#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "shared/common/binary_value_utils.h"

namespace client {

// Answers |message| when it is one of the timing tests' messages, which
// arrived at |finish_time|; false for any other message.
bool AnswerTimingTestMessage(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message,
                             bv_utils::TimePoint finish_time);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_TIMING_TEST_MESSAGES_H_
