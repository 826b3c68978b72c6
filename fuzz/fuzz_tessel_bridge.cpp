// A page's command queue comes from the page's own script, and page addresses from anywhere: reading a queue
// must never fail and never give more commands than the batch held; taking an address apart, matching it in
// the URL map and rebuilding it must never fail, and a match always names the template it matched.
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "KLBaseLibs/Tessel/TesselURLMap.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const TesselSettings& settings() {
    static const TesselSettings shared = [] {
        const auto folder = std::filesystem::temp_directory_path() / "fuzz_tessel_bridge";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "tessel.plist") << R"(<plist version="1.0"><dict><key>URLMap</key><dict>
            <key>web.test</key><dict>
              <key>/news/list</key><dict/>
              <key>/{kind}/list</key><dict/>
              <key>/{kind}/{id}</key><dict><key>controllerName</key><string>X</string></dict>
              <key>/a/x{id}y/{b}</key><dict><key>id</key><string>fixed</string></dict>
            </dict></dict></dict></plist>)";
        return TesselSettings(folder);
    }();
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    size_t count = 0;
    const auto commands = TesselBaseViewController::commandsFromQueueText(text, count);
    if (commands.size() > count)
        std::abort();

    if (const auto match = TesselURLMap::mappingResultWithURLHost(settings(), "web.test", text);
        match && !match->contains("pathTemplate"))
        std::abort();

    TesselURLAction action(text);
    action.buildURLString();
    (void)TesselURLAction::queryDictionaryFromQueryString(text);
    return 0;
}
