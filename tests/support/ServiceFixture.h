#pragma once
// A service logged in to the local stand-in of the cloud service, with the
// pauses of the cloud client shortened and the URL override file pointed at a
// path that does not exist. Helpers read the bodies the stand-in received.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/UrlOverrideFile.h"
#include "support/CloudStandIn.h"
#include "support/ShortPauses.h"

namespace tavrin_test {

class ServiceFixture : public testing::Test {
protected:
    void SetUp() override
    {
        QTavrinOS::UrlOverrideFile::set_path("/nonexistent/facade-tests/sysinfo");
        service = std::make_unique<Zorvex3::QTavrinService>(standin.base_url(), false, "facade-test-key");
    }
    void TearDown() override
    {
        service.reset();
        QTavrinOS::UrlOverrideFile::reset_path();
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
    }

    /// The decoded bodies posted to `path`, oldest first.
    std::vector<std::string> bodies(const std::string& path) const
    {
        std::vector<std::string> texts;
        for (const RecordedRequest& request : standin.requests(path)) {
            texts.push_back(request.body);
        }
        return texts;
    }

    /// The single body posted to `path`, parsed (the first of repeated members wins).
    std::unique_ptr<rapidjson::Document> only_body(const std::string& path) const
    {
        const std::vector<std::string> texts = bodies(path);
        auto document = std::make_unique<rapidjson::Document>();
        EXPECT_EQ(texts.size(), 1u) << "posts to " << path;
        if (!texts.empty()) {
            document->Parse(texts.back().c_str());
            EXPECT_TRUE(document->IsObject()) << texts.back();
        }
        return document;
    }

public:
    /// H(0), CNOT(0, 1), both qubits measured: the Bell program.
    static Zorvex3::QProg bell_program(double angle = 0.0)
    {
        Zorvex3::QProg prog;
        prog << Zorvex3::create_gate("H", {0}, {}) << Zorvex3::create_gate("CNOT", {0, 1}, {});
        if (angle != 0.0) {
            prog << Zorvex3::create_gate("RZ", {1}, {angle});
        }
        prog << Zorvex3::QMeasure(0, 0) << Zorvex3::QMeasure(1, 1);
        return prog;
    }

protected:
    ScopedPauses scoped_pauses;
    CloudStandIn standin;
    std::unique_ptr<Zorvex3::QTavrinService> service;
};

} // namespace tavrin_test
