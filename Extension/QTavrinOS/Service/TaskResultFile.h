#pragma once
// Saving a finished task's reply: one file per save, named by the time of
// saving in milliseconds since the epoch, in a directory the caller names.
#include <cstdint>
#include <string>

namespace QTavrinOS {

/// The file name of a save at `milliseconds`: the decimal number and ".json".
std::string task_result_file_name(std::int64_t milliseconds);

/// `directory` followed by the file name: an empty directory means the working
/// directory, and a "/" is put between unless the directory ends with one or
/// is a drive name of two characters ending with ":".
/// The name is always the last path component, whatever the directory holds.
std::string task_result_file_path(const std::string& directory, std::int64_t milliseconds);

/// Writes `text` into a new file in the directory `file_path` names, named by
/// the current time, and extends `file_path` to the file's path (also when
/// the file could not be made, so that the failure can name it). An existing
/// file is never replaced or followed through a link: when the name is
/// taken, the next millisecond's name is tried. False when no file could be
/// created or the text could not be written whole.
bool save_task_result(std::string& file_path, const std::string& text);

} // namespace QTavrinOS
