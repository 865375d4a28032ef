/*
 * Answers two kinds of timing message from the renderer, one with its payload in a binary
 * argument, the other in a shared memory region. Both branches check the payload's size, copy out
 * the renderer's message, work out the time since its start and send a reply of the same name to
 * the frame. A malformed message of either kind ends the process through CHECK.
 */
#include "pennyloom/browser/client/timing_test_messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"

namespace client {

bool AnswerTimingTestMessage(CefRefPtr<CefFrame> frame,
                             CefRefPtr<CefProcessMessage> message,
                             bv_utils::TimePoint finish_time) {
  const std::string message_name = message->GetName().ToString();
  if (message_name == bv_utils::kTestSendProcessMessage) {
    CHECK(message->IsValid());
    CefRefPtr<CefListValue> input_args = message->GetArgumentList();
    CHECK(input_args && input_args->GetSize() == 1U);
    CefRefPtr<CefBinaryValue> binary = input_args->GetBinary(0);
    CHECK(binary && binary->GetSize() >= sizeof(bv_utils::RendererMessage));
    const bv_utils::RendererMessage renderer_msg =
        bv_utils::GetRendererMsgFromBinary(binary);
    // The elapsed time is arrival minus the renderer's start: a start at 10 ms and an arrival at
    // 13 ms give 3 ms.
    const bv_utils::BrowserMessage browser_msg = {
        renderer_msg.test_count, finish_time - renderer_msg.start_time,
        bv_utils::Now()};
    // The reply is padded with zeros to the size of the incoming payload, so both directions carry
    // the same amount. The maximum keeps room for a BrowserMessage when the payload is smaller
    // than one.
    std::vector<uint8_t> data(
        std::max(binary->GetSize(), sizeof(bv_utils::BrowserMessage)), 0);
    std::memcpy(data.data(), &browser_msg, sizeof(browser_msg));

    CefRefPtr<CefProcessMessage> response =
        CefProcessMessage::Create(message_name);
    response->GetArgumentList()->SetBinary(
        0, bv_utils::CreateCefBinaryValue(data));
    frame->SendProcessMessage(PID_RENDERER, response);
    return true;
  }

  if (message_name == bv_utils::kTestSendSMRProcessMessage) {
    CHECK(message->IsValid());
    CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
    CHECK(region && region->Size() >= sizeof(bv_utils::RendererMessage));
    bv_utils::RendererMessage renderer_msg;
    std::memcpy(&renderer_msg, region->Memory(), sizeof(renderer_msg));
    const bv_utils::BrowserMessage browser_msg = {
        renderer_msg.test_count, finish_time - renderer_msg.start_time,
        bv_utils::Now()};
    const size_t size =
        std::max(region->Size(), sizeof(bv_utils::BrowserMessage));
    CefRefPtr<CefSharedProcessMessageBuilder> builder =
        CefSharedProcessMessageBuilder::Create(message_name, size);
    // Clearing must come before the copy, or it would wipe the message just written.
    std::memset(builder->Memory(), 0, size);
    std::memcpy(builder->Memory(), &browser_msg, sizeof(browser_msg));
    frame->SendProcessMessage(PID_RENDERER, builder->Build());
    return true;
  }

  return false;
}

}  // namespace client
