/*
 * Replaces whole files and reads them back whole, reporting failures under kFileDomain with the
 * errno. Once write() has its descriptor, it hands it and the temporary path to a ScopedFile, so
 * an early return closes and unlinks; keep() after the rename turns the unlink off. read() uses
 * the same class with an empty path, which leaves only the descriptor to release. write() and
 * removeLeftovers() build the same name pattern separately, so a change to one needs the other.
 */
#include "platform/base/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

Unexpected<Status> failure(const char* step, const std::filesystem::path& path, int error) {
    // The caller passes errno by value, since building these strings could change it.
    return fail(kFileDomain, error, std::string(step) + " " + path.string() + ": " + std::strerror(error));
}

// Closes the descriptor and, for a temporary file, removes it unless the write went through.
class ScopedFile {
public:
    ScopedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~ScopedFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Forgets the descriptor even when closing fails, so the destructor cannot close a number that
    // may by then belong to another open file.
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void keep() { path_.clear(); }

private:
    int fd_;
    std::string path_;
};

// Makes the rename itself durable. A file system that cannot sync folders still renamed the file.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool AtomicFile::isTemporaryName(std::string_view fileName) {
    return fileName.starts_with(".") && fileName.find(kTemporaryMark) != std::string_view::npos;
}

void AtomicFile::removeLeftovers(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + std::string(kTemporaryMark);
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The six characters are those mkostemp fills in. The exact length spares other files'
        // temporaries: ".a.tmp-b.tmp-Q1w2E3" starts with the prefix of "a" but belongs to
        // "a.tmp-b".
        if (name.starts_with(prefix) && name.size() == prefix.size() + 6) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

Result<void> AtomicFile::write(const std::filesystem::path& file, std::span<const uint8_t> data,
                                              mode_t mode) {
    if (file.filename().empty())
        return fail(kFileDomain, EINVAL, "write: no file name in " + file.string());
    std::filesystem::path folder = file.parent_path();
    // A bare name has an empty parent path, which syncFolder could not open.
    if (folder.empty())
        folder = ".";
    std::string temporaryName = ".";
    temporaryName += file.filename().string();
    temporaryName += kTemporaryMark;
    temporaryName += "XXXXXX";
    std::string pattern = (folder / temporaryName).string();
    // Rewrites the X's in pattern itself, so the real name can be copied only after this call.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failure("create temporary file for", file, errno);
    ScopedFile temporary(fd, pattern);

    // mkostemp creates the file as 0600; fchmod sets the exact mode, unaffected by the umask,
    // before the target name shows it.
    if (::fchmod(fd, mode) != 0)
        return failure("chmod", temporary.path(), errno);
    size_t written = 0;
    // A write may take only part of the data. A result of zero counts as EIO, so the loop cannot
    // spin; empty data skips it and gives an empty file.
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failure("write", temporary.path(), n < 0 ? errno : EIO);
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return failure("fsync", temporary.path(), errno);
    // Closed by hand because the destructor ignores the result, and some file systems report a
    // failed write only here.
    if (temporary.close() != 0)
        return failure("close", temporary.path(), errno);
    if (::rename(temporary.path().c_str(), file.c_str()) != 0)
        return failure("rename to", file, errno);
    temporary.keep();
    syncFolder(folder);
    return {};
}

Result<void> AtomicFile::write(const std::filesystem::path& file, std::string_view data, mode_t mode) {
    return write(file, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), mode);
}

Result<Bytes> AtomicFile::read(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failure("open", file, errno);
    ScopedFile handle(fd, {});
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failure("stat", file, errno);
    // Opening a folder read-only succeeds, so it is refused here, as are pipes and devices.
    if (!S_ISREG(info.st_mode))
        return failure("read", file, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    Bytes bytes;
    // The size is only a hint; the loop reads until end of file, even if the length changes
    // meanwhile.
    bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure("read", file, errno);
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

} // namespace base
