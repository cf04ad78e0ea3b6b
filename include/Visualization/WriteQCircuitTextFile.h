#pragma once
// The process-wide picture file: every picture presented to a file in this
// process is appended to the one file named first, after a numbered separator.
#include <fstream>
#include <string>

namespace Zorvex3 {

class WriteQCircuitTextFile {
public:
    /// The writer, created by the first call, which opens `file_name` anew (an
    /// existing file is emptied). Later calls return that writer; their names
    /// are not used. Writes take no lock: callers on several threads must
    /// serialise them.
    static WriteQCircuitTextFile& getInstance(const std::string& file_name);

    /// Appends the picture and "\n", after the separator that ends the picture
    /// before it. A file that could not be opened gets the error report line
    /// instead, once per picture; nothing is thrown.
    void write(const std::string& picture);

    WriteQCircuitTextFile(const WriteQCircuitTextFile&) = delete;
    WriteQCircuitTextFile& operator=(const WriteQCircuitTextFile&) = delete;

private:
    explicit WriteQCircuitTextFile(const std::string& file_name);

    std::ofstream m_out;
    int m_count = 0;
    std::string m_file_name;
};

} // namespace Zorvex3
