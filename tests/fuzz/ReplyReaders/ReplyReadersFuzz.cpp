// The readers of the service's replies, fed one JSON text: the log-in reply,
// the state and error code every path reads from a task reply, the result
// message that the channel delivers to the message map, and the service's
// "success"/"obj" submission and result replies. A reader may refuse a text
// by its result or by its designed exceptions; it must never crash, hang or
// read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../FuzzSupport.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/UrlOverrideFile.h"

namespace {

template <typename Read> void attempt(Read&& read)
{
    try {
        read();
    } catch (const std::exception&) {
    }
}

/// One service for the whole run, started without a reachable service: its
/// reply readers keep no state that a later input depends on.
Zorvex3::QTavrinService& service()
{
    static Zorvex3::QTavrinService* instance = [] {
        QTavrinOS::Pauses::shorten_waits(std::chrono::milliseconds(0));
        QTavrinOS::UrlOverrideFile::set_path("/nonexistent/fuzz/sysinfo");
        return new Zorvex3::QTavrinService("http://127.0.0.1:1", false, std::string("fuzz-key"));
    }();
    return *instance;
}

void read_task_fields(const std::string& text)
{
    JsonMsg::JsonParser reply;
    reply.load_json(text.c_str());
    std::string state;
    if (QTavrinOS::read_task_state(reply, state)) {
        QTavrinOS::task_phase(state);
    }
    QTavrinOS::ErrorCode code = QTavrinOS::ErrorCode::NO_ERROR_FOUND;
    QTavrinOS::read_error_code(reply, QTavrinOS::CodeWidth::int32, code);
    QTavrinOS::read_error_code(reply, QTavrinOS::CodeWidth::uint32, code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavrin_fuzz::silence_standard_output();
    static QTavrinOS::QTavrinMachineImp keeps_libcurl_initialised;
    const std::string text(reinterpret_cast<const char*>(data), size);

    read_task_fields(text);
    {
        // A fresh client per input: its message map must not grow over a run.
        QTavrinOS::QTavrinMachineImp machine;
        machine.read_login_reply(text);
        std::string message = text;
        attempt([&] { machine.handle_recv_msg(message); });
    }
    attempt([&] {
        std::string reply = text;
        std::string task_id;
        service().parser_submit_json(reply, task_id);
    });
    attempt([&] {
        std::string reply = text;
        std::string task_id;
        service().parser_result_json(reply, task_id);
    });
    return 0;
}
