#include "QTavrinOS/Transport/UrlOverrideFile.h"

#include <fstream>
#include <iostream>

namespace QTavrinOS {

namespace {

const char* const kDesignedPath = "/etc/statetab.d/sysinfo";

std::string& current_path()
{
    static std::string path = kDesignedPath;
    return path;
}

} // namespace

const std::string& UrlOverrideFile::path()
{
    return current_path();
}

void UrlOverrideFile::set_path(std::string path)
{
    current_path() = std::move(path);
}

void UrlOverrideFile::reset_path()
{
    current_path() = kDesignedPath;
}

bool UrlOverrideFile::apply(std::string& url)
{
    // Opening for output as well means only a process allowed to write the
    // administrator's file takes the override from it.
    std::fstream file(path(), std::ios::in | std::ios::out);
    if (!file.is_open()) {
        return false;
    }
    std::string token;
    if (file >> token) {
        url = token;
        // A redirected log-in must never go unseen, log switch or not.
        std::cerr << "tavrin_service: service URL taken from " << path() << ": " << url << std::endl;
    }
    return true;
}

} // namespace QTavrinOS
