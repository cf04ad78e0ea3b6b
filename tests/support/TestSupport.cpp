#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrin_test {

std::string source_dir()
{
    return TAVRIN_SOURCE_DIR;
}

std::string python_executable()
{
    return TAVRIN_PYTHON_EXECUTABLE;
}

StderrCapture::StderrCapture()
{
    testing::internal::CaptureStderr();
}

StderrCapture::~StderrCapture()
{
    text();
}

std::string StderrCapture::text()
{
    if (m_active) {
        m_text = testing::internal::GetCapturedStderr();
        m_active = false;
    }
    return m_text;
}

StdoutCapture::StdoutCapture()
{
    testing::internal::CaptureStdout();
}

StdoutCapture::~StdoutCapture()
{
    text();
}

std::string StdoutCapture::text()
{
    if (m_active) {
        m_text = testing::internal::GetCapturedStdout();
        m_active = false;
    }
    return m_text;
}

} // namespace tavrin_test
