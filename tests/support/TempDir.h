#pragma once
// A fresh folder per test case, removed with everything in it when the object goes away.

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file of the source tree (resources, test data), by its path from the repository root.
std::filesystem::path sourcePath(const std::string& relative);

} // namespace testsupport
