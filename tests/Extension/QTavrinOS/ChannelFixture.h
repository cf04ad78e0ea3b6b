#pragma once
// The stand-in fixture with the result channel's receive time-out shortened
// too, and the frames the stand-in's channel received.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "StandInFixture.h"

namespace tavrin_test {

/// One frame as the stand-in's result channel received it.
struct ReceivedFrame {
    std::string task_id;
    int type = 0;
    std::string body;
    std::string hex; ///< the raw bytes, two lower-case hex digits each
};

class ChannelFixture : public StandInFixture {
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        // A silent channel ends the wait in 1.5 s rather than the designed 3 s;
        // still far longer than a stand-in on a loaded machine takes between
        // the frames it is scripted to send 100 ms apart.
        QTavrinOS::Pauses pauses = stand_in_pauses();
        pauses.receive_timeout = std::chrono::milliseconds(1500);
        QTavrinOS::Pauses::set(pauses);
    }

    unsigned short channel_port() const { return static_cast<unsigned short>(standin().channel_port()); }

    std::vector<ReceivedFrame> channel_frames() const
    {
        rapidjson::Document document;
        document.Parse(standin().control("GET", "channel_frames").c_str());
        std::vector<ReceivedFrame> frames;
        for (const auto& frame : document.GetArray()) {
            frames.push_back({frame["task_id"].GetString(), frame["type"].GetInt(), frame["body"].GetString(),
                              frame["hex"].GetString()});
        }
        return frames;
    }

    /// The recorded frames once `ready` holds for them (at most 2 s), or as they are then.
    template <typename Ready> std::vector<ReceivedFrame> channel_frames_once(Ready ready) const
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            auto frames = channel_frames();
            if (ready(frames)) {
                return frames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return channel_frames();
    }

    /// The recorded frames once `count` of them are there.
    std::vector<ReceivedFrame> channel_frames_when(std::size_t count) const
    {
        return channel_frames_once([count](const auto& frames) { return frames.size() >= count; });
    }

    /// The recorded frames once the acknowledgement is among them; heartbeats
    /// may arrive in any number before it.
    std::vector<ReceivedFrame> channel_frames_when_acknowledged() const
    {
        return channel_frames_once([](const auto& frames) {
            return std::any_of(frames.begin(), frames.end(), [](const ReceivedFrame& f) { return f.type == 4; });
        });
    }

    std::vector<int> frame_types_without_heartbeats(const std::vector<ReceivedFrame>& frames) const
    {
        std::vector<int> types;
        for (const auto& frame : frames) {
            if (frame.type != 3 || types.empty()) {
                types.push_back(frame.type);
            }
        }
        return types;
    }
};

} // namespace tavrin_test
