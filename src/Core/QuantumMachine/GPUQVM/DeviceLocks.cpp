#include "Core/QuantumMachine/GPUQVM/DeviceLocks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QCuda {
namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw std::runtime_error("shared memory error:lock file " + path + ": " + reason);
}

std::string lock_file_name(int key)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(key));
    return std::string("table-") + hex + ".lock";
}

/// The lock directory, made when missing. Its parent is writable by every
/// user: a link or a directory that another user made or may write to there
/// could steer the lock file elsewhere, so either is refused.
int open_own_directory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        refuse(path, std::strerror(errno));
    const int directory = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        refuse(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(directory, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(directory);
        refuse(path, "not a directory of this user alone");
    }
    return directory;
}

int open_own_file(int directory, const std::string& name, const std::string& path)
{
    const int file = ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        refuse(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(file);
        refuse(path, "not a regular file of this user");
    }
    return file;
}

/// Byte `id` of the file, the lock of device `id`.
struct flock device_byte(short type, int id)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = id;
    lock.l_len = 1;
    return lock;
}

} // namespace

std::string device_lock_directory()
{
    return "/dev/shm/gpu-used-" + std::to_string(::geteuid());
}

std::string device_lock_path(int key)
{
    return device_lock_directory() + "/" + lock_file_name(key);
}

DeviceLocks::DeviceLocks(int key) : m_name(lock_file_name(key))
{
    const std::string directory = device_lock_directory();
    m_directory = open_own_directory(directory);
    try {
        m_file = open_own_file(m_directory, m_name, directory + "/" + m_name);
    } catch (...) {
        ::close(m_directory);
        throw;
    }
}

DeviceLocks::~DeviceLocks()
{
    ::close(m_file);
    ::close(m_directory);
}

bool DeviceLocks::hold(int id)
{
    struct flock lock = device_byte(F_WRLCK, id);
    if (::fcntl(m_file, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    throw std::runtime_error(std::string("shared memory error:device lock: ") + std::strerror(errno));
}

void DeviceLocks::release(int id)
{
    struct flock lock = device_byte(F_UNLCK, id);
    ::fcntl(m_file, F_OFD_SETLK, &lock);
}

bool DeviceLocks::held_elsewhere(int id) const
{
    struct flock lock = device_byte(F_WRLCK, id);
    // A failed look counts as held: a device is never taken from a holder
    // that might still be alive.
    return ::fcntl(m_file, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

void DeviceLocks::remove_file() const
{
    ::unlinkat(m_directory, m_name.c_str(), 0);
}

} // namespace QCuda
