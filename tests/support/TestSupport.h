#pragma once
// Helpers shared by the C++ tests.
#include <string>

namespace tavrin_test {

/// Root of the source tree (for tools and fixture files).
std::string source_dir();

/// The CPython 3.13 interpreter the build found (runs the cloud stand-in).
std::string python_executable();

/// Captures everything written to standard error between construction and text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    /// Stops capturing (once) and returns what was written.
    std::string text();

private:
    bool m_active = true;
    std::string m_text;
};

/// Captures everything written to standard output between construction and text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    /// Stops capturing (once) and returns what was written.
    std::string text();

private:
    bool m_active = true;
    std::string m_text;
};

} // namespace tavrin_test
