/*
 * Checks that base::SharedLibrary opens a library at run time and fills a table of function
 * pointers from it, or explains why it could not. load() takes the library's file name, the Debian
 * package to name in the error, and a callback that binds each table entry. OpenedLibrary builds
 * on this by keeping the outcome of a type's open() for the process, failure included.
 */
#include "platform/base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <string_view>

namespace {

struct Zlib {
    // The pointer types come from zlib's own header, so a call through the table has the library's
    // real signature.
    decltype(&::crc32) crc32 = nullptr;
    decltype(&::zlibVersion) version = nullptr;
};

TEST(SharedLibraryTest, FillsATableWhoseFunctionsAreTheLibrarys) {
    const auto zlib = base::SharedLibrary::load<Zlib>("libz.so.1", "zlib1g", [](auto& library, Zlib& table) {
        library.bind(table.crc32, "crc32");
        library.bind(table.version, "zlibVersion");
    });
    ASSERT_TRUE(zlib) << zlib.error();
    const std::string_view check = "123456789";
    EXPECT_EQ(zlib->crc32(0, reinterpret_cast<const Bytef*>(check.data()), uInt(check.size())), 0xCBF43926u);
    // Wrapped in strings to compare the characters; the bare pointers could differ even for equal
    // versions.
    EXPECT_EQ(std::string(zlib->version()), std::string(::zlibVersion()));
    EXPECT_TRUE(base::SharedLibrary::isLoaded("libz.so.1"));
}

TEST(SharedLibraryTest, SaysWhatIsMissing) {
    // No such library: its name and the package that would bring it.
    const auto absent = base::SharedLibrary::open("libnot-installed-here.so.3", "libnot-installed3");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().domain(), base::kLibraryDomain);
    const std::string& why = absent.error().message();
    EXPECT_NE(why.find("cannot open libnot-installed-here.so.3"), std::string::npos) << why;
    EXPECT_NE(why.find("the Debian package libnot-installed3"), std::string::npos) << why;
    EXPECT_FALSE(base::SharedLibrary::isLoaded("libnot-installed-here.so.3"));

    // A library without one of the functions: the table is refused, naming every function it lacks.
    const auto older = base::SharedLibrary::load<Zlib>("libz.so.1", "zlib1g", [](auto& library, Zlib& table) {
        // bind() reports success for each function and leaves a missing one null. Binding carries
        // on after a miss, so the final error can list them all.
        EXPECT_TRUE(library.bind(table.crc32, "crc32"));
        EXPECT_FALSE(library.bind(table.version, "zlibVersionThatNeverWas"));
        EXPECT_EQ(table.version, nullptr);
    });
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error(),
              base::Status(base::kLibraryDomain, 0, "libz.so.1 lacks zlibVersionThatNeverWas (too old a version?)"));
}

// A library missing: every caller gets no table and the same reason, and the opening is tried once only.
struct AbsentLibrary : base::OpenedLibrary<AbsentLibrary> {
    static inline int opened = 0;
    static base::Result<AbsentLibrary> open() {
        // Counts the attempts, so a second try would show even though both would fail alike.
        ++opened;
        // The callback binds nothing, as the library cannot be opened in the first place.
        return base::SharedLibrary::load<AbsentLibrary>("libnot-installed-here.so.3", "libnot-installed3",
                                                        [](auto&, AbsentLibrary&) {});
    }
    static constexpr const char* kWithout = "tests: nothing";
};

TEST(SharedLibraryTest, AnOpenedLibraryIsTriedOnceForTheProcess) {
    EXPECT_EQ(AbsentLibrary::get(), nullptr);
    EXPECT_EQ(AbsentLibrary::get(), nullptr);
    // The reason remains available after the attempt, although get() itself returns only null.
    EXPECT_NE(AbsentLibrary::failure().find("cannot open libnot-installed-here.so.3"), std::string::npos);
    EXPECT_EQ(AbsentLibrary::opened, 1);
}

} // namespace
