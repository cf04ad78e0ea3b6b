/*
 * Returns build-time paths from compile definitions and captures one standard stream through
 * gtest's internal capture.
 */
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

StreamCapture::StreamCapture(Stream stream) : m_stream(stream)
{
    if (m_stream == Stream::Error) {
        testing::internal::CaptureStderr();
    } else {
        testing::internal::CaptureStdout();
    }
}

StreamCapture::~StreamCapture()
{
    text();
}

std::string StreamCapture::text()
{
    // m_active ends the capture at most once: later calls, including the destructor's, return the
    // stored text.
    if (m_active) {
        m_text =
            m_stream == Stream::Error ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
        m_active = false;
    }
    return m_text;
}

} // namespace tavrin_test
