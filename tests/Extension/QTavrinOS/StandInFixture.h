#pragma once
// A test suite that shares one cloud stand-in, forgets its state before every
// test, and runs the machine client with its pauses shortened.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "support/CloudStandIn.h"
#include "support/ShortPauses.h"

namespace tavrin_test {

class StandInFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_standin = std::make_unique<CloudStandIn>(); }
    static void TearDownTestSuite() { s_standin.reset(); }
    void SetUp() override
    {
        s_standin->reset();
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
        ASSERT_TRUE(client.init(s_standin->base_url(), false));
    }
    void TearDown() override { QTavrinOS::QTavrinLog::get_instance().set_log_on(false); }

    const CloudStandIn& standin() const { return *s_standin; }
    std::string url(const std::string& path) const { return s_standin->base_url() + path; }
    std::vector<std::string> bodies(const std::string& path) const
    {
        std::vector<std::string> texts;
        for (const auto& request : s_standin->requests(path)) {
            texts.push_back(request.body);
        }
        return texts;
    }

    /// A stand-in that hangs fails the test in seconds, not after the designed 30.
    static QTavrinOS::Pauses stand_in_pauses()
    {
        QTavrinOS::Pauses pauses = short_pauses();
        pauses.transfer_timeout = std::chrono::milliseconds(5000);
        return pauses;
    }

    ScopedPauses scoped_pauses{stand_in_pauses()};
    QTavrinOS::QTavrinMachineImp client;

private:
    inline static std::unique_ptr<CloudStandIn> s_standin;
};

/// Names of an object's members in text order, repeated names included.
inline std::vector<std::string> member_names(const rapidjson::Value& object)
{
    std::vector<std::string> names;
    for (const auto& member : object.GetObject()) {
        names.emplace_back(member.name.GetString(), member.name.GetStringLength());
    }
    return names;
}

} // namespace tavrin_test
