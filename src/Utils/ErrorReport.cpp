/*
 * Writes error reports and warnings to standard error; a report is one space-separated line that
 * starts with the bare file name of its source path.
 */
#include "Utils/ErrorReport.h"

#include <iostream>

namespace Zorvex3 {

// Keeps the text after the last '/', or after the last '\' if there is no '/'. For example,
// "a\b/c" gives "c".
std::string _file_name(const char* path)
{
    const std::string text(path);
    const auto slash = text.rfind('/');
    if (slash != std::string::npos)
        return text.substr(slash + 1);
    const auto backslash = text.rfind('\\');
    if (backslash != std::string::npos)
        return text.substr(backslash + 1);
    return text;
}

void write_error_report(const char* file, int line, const char* function, const std::string& message)
{
    std::cerr << _file_name(file) << ' ' << line << ' ' << function << ' ' << message << std::endl;
}

void write_warning(const std::string& code_pos, const std::string& note)
{
    std::cerr << "Warrning: \n"
              << "\t<Code Pos> " << code_pos << "\n"
              << "\t<Note> " << note << "\n";
    std::cerr.flush();
}

} // namespace Zorvex3
