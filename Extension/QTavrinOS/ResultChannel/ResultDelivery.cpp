/*
 * Routes replies arriving on the result channel by their taskId: a callback filed with
 * file_callback receives the parsed reply once and is then removed, while a reply nobody waits for
 * is kept as raw text in m_msgs under its id. get_result_blocking takes such a text out, looking
 * up to three times with a pause after each miss. Two separate mutexes guard the callback map and
 * the message map.
 */
#include <stdexcept>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace QTavrinOS {

void QTavrinMachineImp::file_callback(const std::string& task_id, ResultCallback delivery)
{
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    m_callbacks.emplace(task_id, std::move(delivery)); // an entry filed earlier stays
}

void QTavrinMachineImp::handle_recv_msg(std::string& msg)
{
    TAVRIN_LOG(INFO, "recv msg:", msg);
    try {
        auto reader = std::make_shared<JsonMsg::JsonParser>();
        // A text that is not JSON, or a JSON value without taskId, is logged and dropped, so
        // nothing is filed for it.
        if (!reader->load_json(msg.c_str())) {
            TAVRIN_LOG(INFO, "tavrinos machine handle_recv_msg parser error");
            return;
        }
        if (!reader->is_object() || !reader->has_member("taskId")) {
            TAVRIN_LOG(INFO, "tavrinos machine handle_recv_msg parser error:can't find taskId");
            return;
        }
        const std::string task_id = reader->get_string("taskId");

        ResultCallback delivery;
        {
            std::lock_guard<std::mutex> lock(m_callback_mutex);
            const auto entry = m_callbacks.find(task_id);
            if (entry != m_callbacks.end()) {
                // Moving out and erasing under the lock means a second reply for the same id finds
                // no callback and is kept as text instead.
                delivery = std::move(entry->second);
                m_callbacks.erase(entry);
            }
        }
        if (delivery) {
            // Run without the lock, so that a callback may file another one.
            try {
                delivery(reader);
            } catch (...) {
                file_callback(task_id, std::move(delivery)); // a callback that threw stays filed
                throw;
            }
            return;
        }

        TAVRIN_LOG(INFO, "find task:", task_id);
        {
            std::lock_guard<std::mutex> lock(m_msg_mutex);
            m_msgs.emplace(task_id, msg); // a text filed earlier for the id stays
        }
        m_msg_cv.notify_all();
    } catch (const std::exception& error) {
        TAVRIN_LOG(INFO, "tavrinos machine handle_recv_msg fail:", error.what());
        // Rethrown after logging, so the caller of handle_recv_msg decides what a bad reply does.
        throw;
    }
}

std::string QTavrinMachineImp::get_result_blocking(const std::string& task_id)
{
    TAVRIN_LOG(INFO, "On get_result_blocking for task: ", task_id);
    constexpr int kLookups = 3;
    for (int lookup = 0; lookup < kLookups; ++lookup) {
        {
            std::lock_guard<std::mutex> lock(m_msg_mutex);
            const auto entry = m_msgs.find(task_id);
            if (entry != m_msgs.end()) {
                std::string text = std::move(entry->second);
                m_msgs.erase(entry);
                TAVRIN_LOG(INFO, "Got msg for task ", task_id, ":", text);
                return text;
            }
        }
        pause_for(Pauses::get().result_lookup);
    }
    // Reached after the third miss, so a task whose reply has not yet arrived gives this literal
    // text.
    return "error";
}

} // namespace QTavrinOS
