#pragma once
// The machine administrator's file whose first token replaces the service URL
// that a caller gives. It is only ever read.
#include <string>

namespace QTavrinOS {

class UrlOverrideFile {
public:
    /// "/etc/statetab.d/sysinfo" unless a test has set another path.
    static const std::string& path();
    /// Points the start-up at another file; tests must not touch /etc.
    static void set_path(std::string path);
    /// Restores the designed path.
    static void reset_path();

    /// When the file opens for reading and writing (so it is never created)
    /// and holds a token, the first token replaces `url` and one line on
    /// standard error says so, whatever the log switch. Returns whether the
    /// file opened; a file without a token leaves `url` as it was.
    static bool apply(std::string& url);
};

} // namespace QTavrinOS
