#pragma once
// Which devices of the device table a live process holds. The table's slots
// say taken or free, but a process killed outright (SIGKILL, the OOM killer)
// never returns its devices there. So a process also holds one lock per device
// it takes, a byte of a lock file, and the kernel drops those locks when the
// process ends, however it ends: a taken slot whose lock nobody holds belongs
// to no live process.
//
// The locks are open-file-description locks: they belong to the opened file,
// not to a process id, so a reused process id can never look like the holder.
// A child forked while devices are held shares the opened file, and with it
// the locks, until it ends. Tables of different keys have lock files of their
// own, in a directory that this user alone owns, kept beside the machine's
// shared memory: processes that share the table share that file system too,
// also where each has a /tmp of its own.
#include <string>

namespace QCuda {

/// The directory of this user's lock files: "/dev/shm/gpu-used-" and the user id.
std::string device_lock_directory();
/// The lock file of the table with `key`: "table-" and the key in hexadecimal,
/// ".lock", in device_lock_directory().
std::string device_lock_path(int key);

class DeviceLocks {
public:
    /// Opens, creating it when missing, the lock file of the table with `key`.
    /// The directory is created with mode 0700 and used only when it is a real
    /// directory of this user that nobody else may write to, and the file is
    /// opened without following a link and used only when it is this user's
    /// regular file: a runtime_error ("shared memory error:lock file ...")
    /// otherwise.
    explicit DeviceLocks(int key);
    /// Closes the file, which drops every lock it holds.
    ~DeviceLocks();
    DeviceLocks(const DeviceLocks&) = delete;
    DeviceLocks& operator=(const DeviceLocks&) = delete;

    /// Takes the lock of device `id` without waiting; false when another
    /// opening of the file holds it.
    bool hold(int id);
    /// Drops the lock of device `id`.
    void release(int id);
    /// Whether another opening of the file (another live process) holds device `id`.
    bool held_elsewhere(int id) const;
    /// Removes the lock file, for the process that removes the table.
    void remove_file() const;

private:
    std::string m_name;
    int m_directory = -1;
    int m_file = -1;
};

} // namespace QCuda
