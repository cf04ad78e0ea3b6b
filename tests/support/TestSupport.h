#pragma once
// Helpers shared by the C++ tests.
#include <string>

namespace tavrin_test {

/// Root of the source tree (for tools and fixture files).
std::string source_dir();

/// The CPython 3.13 interpreter the build found (runs the cloud stand-in).
std::string python_executable();

/// Captures everything written to one standard stream between construction and text().
class StreamCapture {
public:
    enum class Stream { Output, Error };

    explicit StreamCapture(Stream stream);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    /// Stops capturing (once) and returns what was written.
    std::string text();

private:
    Stream m_stream;
    bool m_active = true;
    std::string m_text;
};

/// Captures standard error.
class StderrCapture : public StreamCapture {
public:
    StderrCapture() : StreamCapture(Stream::Error) {}
};

/// Captures standard output.
class StdoutCapture : public StreamCapture {
public:
    StdoutCapture() : StreamCapture(Stream::Output) {}
};

} // namespace tavrin_test
