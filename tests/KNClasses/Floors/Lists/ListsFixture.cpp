/*
 * Gives list tests a clean screen and a key window, and helpers to wait for a model and read what
 * the server got. The constructor resets global screen and skin state before making the window;
 * the destructor drains background work before dropping it.
 */
#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"

#include <any>
#include <filesystem>

namespace liststest {

std::vector<int64_t> idsOf(const KNModel::Rows& rows) {
    std::vector<int64_t> ids;
    for (const auto& row : rows) {
        // Throws for a row that is not an int64_t, so use it on id rows alone.
        ids.push_back(std::any_cast<int64_t>(row));
    }
    return ids;
}

ListsTest::ListsTest() {
    gfx::Screen::reset();
    KCResManager::setNightModeSource(nullptr);
    window = ui::Window::create();
    window->setBackgroundColor(gfx::Color::whiteColor());
    window->makeKeyAndVisible();
}

ListsTest::~ListsTest() {
    base::DispatchQueue::global().drain();
    window.reset();
    gfx::Screen::reset();
}

void ListsTest::waitForCalls(const RecordingObserver& observer, size_t count) {
    EXPECT_TRUE(runUntil([&] { return observer.calls.size() >= count; }));
    settle();
}

server::FormParams ListsTest::lastParams(const std::string& method) {
    // A method that never reached the server gives empty parameters instead of a failure.
    const auto request = server.lastRequest(method);
    return request ? request->params : server::FormParams();
}

void ListsTest::writePicture(const ui::View& view, const std::string& name) {
    ui::Snapshot::writePng(ui::Snapshot::view(view), std::filesystem::current_path() / (name + ".png"));
}

} // namespace liststest
