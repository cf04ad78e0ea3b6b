#include "QTavrinOS/Service/TaskResultFile.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace QTavrinOS {

namespace {

/// Names tried after the first one when saves meet in the same milliseconds.
constexpr int kNameTries = 1000;

std::int64_t now_in_milliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// Creates the file only when nothing (not even a dangling link) has its name.
int create_new_file(const std::string& path)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_whole(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

/// A directory text after which the file name follows directly: one that
/// ends with "/", or a drive name such as "C:".
bool ends_a_directory_prefix(const std::string& directory)
{
    return directory.back() == '/' || (directory.size() == 2 && directory.back() == ':');
}

} // namespace

std::string task_result_file_name(std::int64_t milliseconds)
{
    return std::to_string(milliseconds) + ".json";
}

std::string task_result_file_path(const std::string& directory, std::int64_t milliseconds)
{
    if (directory.empty()) {
        return task_result_file_name(milliseconds);
    }
    return directory + (ends_a_directory_prefix(directory) ? "" : "/") + task_result_file_name(milliseconds);
}

bool save_task_result(std::string& file_path, const std::string& text)
{
    const std::string directory = file_path;
    std::int64_t milliseconds = now_in_milliseconds();
    int fd = -1;
    for (int tries = 0; tries < kNameTries; ++tries, ++milliseconds) {
        file_path = task_result_file_path(directory, milliseconds);
        fd = create_new_file(file_path);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return false;
    }
    const bool written = write_whole(fd, text);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(file_path.c_str()); // a cut-short reply must not pass for a saved one
        return false;
    }
    return true;
}

} // namespace QTavrinOS
