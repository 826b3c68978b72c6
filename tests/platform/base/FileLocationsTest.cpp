/*
 * Checks where an application's folders lie and how files in them are managed, written and read,
 * against real directories made for each case. FileLocations maps a root, and optionally a
 * separate cache folder, to named paths; FileManager handles trees; AtomicFile replaces a file by
 * way of a temporary one beside it that is then renamed. Many cases therefore end by listing the
 * folder, so that a stray temporary file shows up as well as wrong contents. Some cases change
 * process-wide state, such as environment variables or a resource limit, and restore it before
 * they end.
 */
#include "platform/base/FileLocations.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using base::AtomicFile;
using base::FileLocations;
using base::FileManager;
namespace fs = std::filesystem;

namespace {

// Lists one level only and includes names with a leading dot, which is how a forgotten temporary
// file is noticed. Directory order is unspecified, so the names are sorted for comparison.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return info.st_mode & 07777;
}

// Turns a failed read into its error text, so a comparison with the expected contents fails and
// prints the reason.
std::string text(const base::Result<base::Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : bytes.error().toString();
}

} // namespace

TEST(FileLocations, FoldersLieUnderTheRoot) {
    testsupport::TempDir dir;
    FileLocations locations(dir.path());
    const auto made = locations.createAll();
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(locations.documents(), dir / "Documents");
    EXPECT_EQ(locations.caches(), dir / "Library" / "Caches");
    EXPECT_EQ(locations.preferences(), dir / "Library" / "Preferences");
    EXPECT_EQ(locations.temporary(), dir / "tmp");
    EXPECT_EQ(locations.keychain(), dir / "Keychain");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Documents", "Keychain", "Library", "tmp"}));
    // Only the owner may enter the keychain folder, whatever the other folders allow.
    EXPECT_EQ(modeOf(locations.keychain()), 0700u);

    FileLocations::setShared(locations);
    EXPECT_EQ(FileLocations::sharedInstance().documents(), dir / "Documents");
}

TEST(FileLocations, TheDesktopKeepsCachesInItsCacheFolderAndAChosenRootKeepsAll) {
    struct Case {
        const char* dataHome;  // XDG_DATA_HOME, nullptr: unset
        const char* cacheHome; // XDG_CACHE_HOME
        const char* home;
        const char* root;
        const char* caches;
    };
    // The rows cover both variables set, both unset, and an empty XDG_DATA_HOME, which counts as
    // unset and falls back to the path under HOME.
    const Case cases[] = {
        {"/d", "/c", "/h", "/d/kelvor", "/c/kelvor"},
        {nullptr, nullptr, "/h", "/h/.local/share/kelvor", "/h/.cache/kelvor"},
        {"", "/c", "/h", "/h/.local/share/kelvor", "/c/kelvor"},
    };
    // Copies the value, since the pointer from getenv may not survive a later setenv of the same
    // name.
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // An empty optional removes the variable, so one that was unset before the test is unset again
    // afterwards, not left as an empty string.
    const auto put = [](const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    const auto data = keep("XDG_DATA_HOME"), cache = keep("XDG_CACHE_HOME"), home = keep("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        put("XDG_DATA_HOME", c.dataHome ? std::optional<std::string>(c.dataHome) : std::nullopt);
        put("XDG_CACHE_HOME", c.cacheHome ? std::optional<std::string>(c.cacheHome) : std::nullopt);
        put("HOME", std::string(c.home));
        const FileLocations desktop = FileLocations::desktop();
        EXPECT_EQ(desktop.root(), c.root);
        EXPECT_EQ(desktop.documents(), fs::path(c.root) / "Documents");
        EXPECT_EQ(desktop.caches(), c.caches);
    }
    // The checks in the loop do not end the test when they fail, so the environment is restored in
    // that case too.
    put("XDG_DATA_HOME", data);
    put("XDG_CACHE_HOME", cache);
    put("HOME", home);

    testsupport::TempDir dir;
    // With a cache folder of its own, that folder is itself caches(), and createAll() makes no
    // Library/Caches under the root.
    FileLocations apart(dir / "data", dir / "cache");
    ASSERT_TRUE(apart.createAll());
    EXPECT_TRUE(fs::is_directory(dir / "cache"));
    EXPECT_FALSE(fs::exists(dir / "data" / "Library" / "Caches"));
    EXPECT_EQ(FileLocations(dir.path()).caches(), dir / "Library" / "Caches"); // --data-dir: one folder
}

TEST(FileManager, MakesMeasuresWalksAndRemovesTrees) {
    testsupport::TempDir dir;
    ASSERT_TRUE(FileManager::createDirectories(dir / "a/b/c"));
    ASSERT_TRUE(FileManager::createDirectories(dir / "a/b/c")); // already there
    ASSERT_TRUE(AtomicFile::write(dir / "a/one", std::string(100, 'x')));
    ASSERT_TRUE(AtomicFile::write(dir / "a/b/c/two", std::string(1000, 'y')));
    fs::create_symlink(dir / "a/b/c/two", dir / "a/link");

    // 100 bytes in one plus 1000 in two; the link to two adds nothing, or the sum would be larger.
    EXPECT_EQ(FileManager::totalSize(dir / "a"), 1100u);
    EXPECT_EQ(FileManager::totalSize(dir / "a/one"), 100u);
    EXPECT_EQ(FileManager::totalSize(dir / "missing"), 0u);

    std::vector<std::string> seen;
    // Returning true continues the walk. The link is reported as an entry like the others, and
    // paths are made relative to the start folder.
    FileManager::walk(dir / "a", [&](const fs::directory_entry& entry) {
        seen.push_back(entry.path().lexically_relative(dir / "a").string());
        return true;
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "b/c", "b/c/two", "link", "one"}));

    int visits = 0;
    // The callback returns true on visit 1 and false on visit 2, which ends the walk although
    // three entries remain.
    FileManager::walk(dir / "a", [&](const fs::directory_entry&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2);

    EXPECT_TRUE(FileManager::fileExists(dir / "a/link"));
    EXPECT_TRUE(FileManager::isDirectory(dir / "a/b"));
    EXPECT_FALSE(FileManager::isDirectory(dir / "a/one"));
    ASSERT_TRUE(FileManager::remove(dir / "a/b"));
    EXPECT_FALSE(FileManager::fileExists(dir / "a/b"));
    EXPECT_TRUE(FileManager::remove(dir / "a/b"));                     // nothing there is fine
    EXPECT_FALSE(FileManager::createDirectories(dir / "a/one/below")); // a file in the way
}

TEST(AtomicFile, WritesReplacesAndLeavesNoTemporaryFiles) {
    testsupport::TempDir dir;
    const fs::path file = dir / "state.dat";
    ASSERT_TRUE(AtomicFile::write(file, "first"));
    EXPECT_EQ(text(AtomicFile::read(file)), "first");
    ASSERT_TRUE(AtomicFile::write(file, "second, longer"));
    EXPECT_EQ(text(AtomicFile::read(file)), "second, longer");
    // Empty contents are a valid write and read back as empty, not as an error.
    ASSERT_TRUE(AtomicFile::write(file, ""));
    EXPECT_EQ(text(AtomicFile::read(file)), "");
    // The three writes each went through a temporary file, and none of those may remain.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.dat"});
    EXPECT_EQ(modeOf(file), 0644u);

    // The third argument sets the permissions; without it the file gets 0644, as checked above.
    ASSERT_TRUE(AtomicFile::write(dir / "secret", "s", 0600));
    EXPECT_EQ(modeOf(dir / "secret"), 0600u);
    const auto missing = AtomicFile::read(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain(), base::kFileDomain);
    EXPECT_EQ(missing.error().code(), ENOENT) << "a caller tells a file not there yet from one it cannot read";
    const auto folder = AtomicFile::read(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code(), EISDIR) << "a folder is no file";
}

// What a write killed before its rename leaves goes at the next start; other files, and the temporaries of other
// files, stay.
TEST(AtomicFile, LeftoversOfKilledWritesOfTheFileAreRemoved) {
    testsupport::TempDir dir;
    ASSERT_TRUE(AtomicFile::write(dir / "queue", "kept"));
    // Only the first two names fit the file "queue": a dot, the file name, ".tmp-" and six
    // characters. The others belong to another file, have five characters at the end, or lack the
    // leading dot.
    for (const char* name :
         {".queue.tmp-a1B2c3", ".queue.tmp-Zz9y8x", ".other.tmp-a1B2c3", ".queue.tmp-short", "queue.tmp-a1B2c3"}) {
        ASSERT_TRUE(AtomicFile::write(dir / name, "cut"));
    }
    EXPECT_TRUE(AtomicFile::isTemporaryName(".queue.tmp-a1B2c3"));
    EXPECT_FALSE(AtomicFile::isTemporaryName("queue.tmp-a1B2c3"));
    AtomicFile::removeLeftovers(dir / "queue");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{".other.tmp-a1B2c3", ".queue.tmp-short", "queue", "queue.tmp-a1B2c3"}));
    EXPECT_EQ(text(AtomicFile::read(dir / "queue")), "kept");
    AtomicFile::removeLeftovers(dir / "missing/queue"); // no folder, nothing to do
}

TEST(AtomicFile, FailedWritesReportAndLeaveNothingBehind) {
    testsupport::TempDir dir;
    ASSERT_TRUE(FileManager::createDirectories(dir / "folder"));

    auto missingFolder = AtomicFile::write(dir / "nowhere/file", "x");
    ASSERT_FALSE(missingFolder);
    // The message has to name the path, so that a log shows which write failed.
    EXPECT_NE(missingFolder.error().message().find("nowhere"), std::string::npos) << missingFolder.error();

    // The rename fails after the data went to the temporary file: that file must go too.
    EXPECT_FALSE(AtomicFile::write(dir / "folder", "x"));
    // A plain file cannot be renamed over a directory, so the folder stays as it was.
    EXPECT_TRUE(FileManager::isDirectory(dir / "folder"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
}

TEST(AtomicFile, DiskFullKeepsTheOldContents) {
    testsupport::TempDir dir;
    const fs::path file = dir / "archive";
    ASSERT_TRUE(AtomicFile::write(file, "old contents"));

    // A file size limit makes the write fail half way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. Ignored, it lets
    // the write return an error instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise the soft one again
    // without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // 100000 bytes against a limit of 4096. The result is only stored here and checked once the
    // limit is lifted, so that no failed check can leave the test early with the limit still in
    // force.
    auto status = AtomicFile::write(file, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so no write meets the low limit with the default action back in
    // place.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(status);
    // The failure came before the rename, so the old file was never touched.
    EXPECT_EQ(text(AtomicFile::read(file)), "old contents");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"archive"});
}

TEST(AtomicFile, ReadOnlyFolderGivesAnError) {
    // Root may write into the folder regardless of its mode, so the failure expected below would
    // not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    testsupport::TempDir dir;
    ASSERT_TRUE(FileManager::createDirectories(dir / "locked"));
    // Without write permission no temporary file can be created in the folder, so the write fails
    // at its first step.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto status = AtomicFile::write(dir / "locked/file", "x");
    // Given back before the checks, so the folder is locked only during the write.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_FALSE(status);
    EXPECT_TRUE(namesIn(dir / "locked").empty());
}
