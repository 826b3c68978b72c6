/*
 * Creates and removes folders under the system's temporary path, and resolves source files against
 * a compile-time root.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so the string must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Given an error code, remove_all reports failure there; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path sourcePath(const std::string& relative) { return std::filesystem::path(CLIENT_SOURCE_DIR) / relative; }

} // namespace testsupport
