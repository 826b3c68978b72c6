// The file log: the everyday writers leave no trace, the named writer appends the day's entries.

#include "KLBaseLibs/KVFileLog.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/FileLocations.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Points the shared file locations at a temporary folder and the device time zone at UTC, since
// both the file's name and the time stamps in it depend on the local day and hour.
class FileLogTest : public testsupport::RunLoopFixture {
protected:
    FileLogTest() {
        // The zone is process-wide, so the old one is kept here and put back by the destructor for
        // the tests that follow.
        zone = base::Date::deviceTimeZone();
        base::Date::setDeviceTimeZone("Etc/UTC");
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        EXPECT_TRUE(base::FileLocations::sharedInstance().createAll());
    }
    ~FileLogTest() override { base::Date::setDeviceTimeZone(zone); }
    testsupport::TempDir dir;
    std::string zone;
};

TEST_F(FileLogTest, TheNamedWriterAppendsTheDaysEntriesAndTheOthersWriteNothing) {
    KVFileLog::writeLog("plain");
    KVFileLog::writeLogSyn("sync");
    KVFileLog::writeSocketLog("socket");
    KVFileLog::writeLog("named", "net");
    const auto documents = base::FileLocations::sharedInstance().documents();
    // This has to be checked before the named writer runs, because its file lands in the same
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(documents));

    KVFileLog::writeLogWithFileName("first", "net");
    advanceBy(1.5);
    KVFileLog::writeLogWithFileName("second", "net");
    // The clock starts at 2014-05-13 16:53:20 UTC.
    const auto written = base::AtomicFile::read(documents / "net_2014-05-13");
    ASSERT_TRUE(written);
    // The last four digits are the fraction of a second: 1.5 s after 16:53:20.0000 gives
    // 16-53-21-5000. The comparison is byte for byte, so the space before the first date counts.
    EXPECT_EQ(std::string(written->begin(), written->end()),
              "\r\n---newlinelog--- \r\n 2014-05-13-16-53-20-0000 :: first"
              "\r\n---newlinelog--- \r\n2014-05-13-16-53-21-5000 :: second");
}

} // namespace
