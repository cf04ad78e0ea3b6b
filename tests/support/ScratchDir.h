#pragma once
// A fresh directory under /tmp for one test, removed with the files in it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace tavrin_test {

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/tavrin_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != nullptr ? made : "";
    }
    ~ScratchDir()
    {
        for (const std::string& name : files()) {
            std::remove(file(name).c_str());
        }
        rmdir(m_path.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    /// The path of `name` inside the directory.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    /// The names of the entries in the directory, dot files left out.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(m_path.c_str());
        if (dir == nullptr) {
            return names;
        }
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
        return names;
    }

private:
    std::string m_path;
};

} // namespace tavrin_test
