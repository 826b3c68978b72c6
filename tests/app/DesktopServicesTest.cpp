// The desktop's browser and clipboard as the window host hands them to the client.
#include "app/DesktopServices.h"
#include "app/WindowHost.h"
#include "platform/ui/Pasteboard.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::string readAll(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty string, which the caller's comparison
    // reports.
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DesktopServicesTest, TheOpenerGetsTheLinkAsOneArgumentThatNoShellReads) {
    testsupport::TempDir dir;
    const auto opener = dir / "fake-xdg-open";
    const auto got = dir / "got";
    // The fake opener records its argument count and first argument. "1|" followed by the whole
    // URL therefore proves that the link was neither split nor altered.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << got.string() << "'\n";
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);

    // A shell reading this URL would run the touch command and create "pwned"; the check below
    // that no such file exists shows that none did.
    const std::string url = "https://example.com/a?b=1&c=$(touch " + (dir / "pwned").string() + ");d=`id`";
    const auto pid = desktop::launchOpener(url, opener.string());
    ASSERT_TRUE(pid);
    int status = -1;
    // Waiting reaps the child and also guarantees that the opener has finished writing before its
    // file is read.
    ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(got), "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    EXPECT_FALSE(desktop::launchOpener(url, (dir / "no-such-program").string()));
}

TEST(DesktopServicesTest, ThePasteboardsTextsAreTheWindowsClipboard) {
    if (apptest::findOnPath("Xvfb").empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb), so there is no clipboard to test";
    }
    apptest::VirtualDisplay display(64, 64);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    // The window connects to the display named by DISPLAY while it opens, so the variable is set
    // just around this call.
    auto window = WindowHost::open({32, 32}, 1, [](const HostInput&) {});
    ::unsetenv("DISPLAY");
    ASSERT_TRUE(window);

    window->setClipboardText("复制的一行");
    EXPECT_EQ(window->clipboardText(), "复制的一行");

    desktop::install(*window);
    auto& pasteboard = ui::Pasteboard::general();
    EXPECT_EQ(pasteboard.string(), "复制的一行"); // copied before: Paste takes it
    pasteboard.setString("from the client");
    EXPECT_EQ(window->clipboardText(), "from the client");
    window->setClipboardText("another program");
    EXPECT_EQ(pasteboard.string(), "another program");
    // install() was given a reference to the window, so uninstall() has to come before the window
    // is destroyed.
    desktop::uninstall();
    window.reset();
}

} // namespace
