// Unpacking archives from the network: a good archive lands whole, one that climbs out of its folder or is
// cut short writes nothing.
#include "platform/base/Zip.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stores entry names exactly as given, which is how the tests get names with ".." or a leading
// slash into an archive. It returns void because the ASSERT macros need that; a failure ends only
// this helper, not the calling test.
void writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zip = zipOpen64(file.string().c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    for (const auto& [name, body] : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        // Folder entries such as "img/" have no body and are just opened and closed.
        if (!body.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// A file that is missing or cannot be read gives an empty string, the same as an empty file, so
// compare against non-empty text.
std::string readText(const fs::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class ZipTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the first remove clears
    // what an earlier run with the same id may have left.
    ZipTest() : root(fs::temp_directory_path() / ("zip-test-" + std::to_string(::getpid()))) {
        (void)base::FileManager::remove(root);
        (void)base::FileManager::createDirectories(root);
    }
    ~ZipTest() override { (void)base::FileManager::remove(root); }
    fs::path root;
};

TEST_F(ZipTest, ExtractsEveryEntryOverWhatIsThere) {
    const fs::path archive = root / "page.zip";
    writeZip(archive, {{"index.html", "<html>kuser_name</html>"}, {"img/", ""}, {"img/a.txt", "picture"}});
    const fs::path folder = root / "splash" / "13001";
    ASSERT_TRUE(base::FileManager::createDirectories(folder));
    // Older content is put in place first, so the check below proves that extraction replaces an
    // existing file.
    ASSERT_TRUE(base::AtomicFile::write(folder / "index.html", "old"));
    ASSERT_TRUE(base::Zip::extractAll(archive, folder));
    EXPECT_EQ(readText(folder / "index.html"), "<html>kuser_name</html>");
    EXPECT_EQ(readText(folder / "img" / "a.txt"), "picture");
}

TEST_F(ZipTest, RefusesArchivesThatLeaveTheFolderOrAreDamagedAndWritesNothing) {
    const fs::path folder = root / "out";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // Each case starts with a harmless entry, so an extractor that wrote as it went would leave
    // index.html behind. From root/out, both "../evil.html" and "a/../../evil.html" resolve to
    // root/evil.html.
    const Case cases[] = {
        {"climbs out", {{"index.html", "fine"}, {"../evil.html", "bad"}}},
        {"climbs out midway", {{"index.html", "fine"}, {"a/../../evil.html", "bad"}}},
        {"absolute", {{"index.html", "fine"}, {"/tmp/evil.html", "bad"}}},
    };
    for (const Case& c : cases) {
        const fs::path archive = root / "bad.zip";
        writeZip(archive, c.entries);
        EXPECT_FALSE(base::Zip::extractAll(archive, folder)) << c.what;
        EXPECT_FALSE(base::FileManager::fileExists(folder / "index.html")) << c.what;
        EXPECT_FALSE(base::FileManager::fileExists(root / "evil.html")) << c.what;
    }

    // Cut short: the central directory is gone, or the data of the last entry.
    const fs::path whole = root / "whole.zip";
    writeZip(whole, {{"index.html", std::string(4000, 'a')}, {"b.txt", std::string(3000, 'b')}});
    const auto bytes = *base::AtomicFile::read(whole);
    // The cuts run from ten bytes short of whole, through half, down to a 30-byte stub and an
    // empty file. Whatever the length, even the intact first entry must not appear in the folder.
    for (const size_t keep : {bytes.size() - 10, bytes.size() / 2, size_t{30}, size_t{0}}) {
        const fs::path cut = root / "cut.zip";
        ASSERT_TRUE(base::AtomicFile::write(cut, std::span<const uint8_t>(bytes.data(), keep)));
        EXPECT_FALSE(base::Zip::extractAll(cut, folder)) << keep;
        EXPECT_FALSE(base::FileManager::fileExists(folder / "index.html")) << keep;
    }
    // An archive that does not exist is reported as a failure too, through the same false result.
    EXPECT_FALSE(base::Zip::extractAll(root / "missing.zip", folder));
}

} // namespace
