#pragma once
// The splash pages' files: the pages that come with the application, copied into the member's splash folder
// after a sign-in by hand, and the maintenance clean-up that deletes the splash folder of every entry of the
// documents directory.
//
// Main thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class KNSplashManager {
public:
    // Splash ids whose pages come with the application.
    static const std::vector<std::string>& bundledSplashIds();

    static KNSplashManager& getInstance();

    // Copies each bundled page that the member's splash folder lacks.
    void initAfterManualLoginSuccessed();
    // Deletes "<entry>/splash" of every entry of the documents directory; true when it ran.
    bool deleteAllTheSplashResouces();

    // The member's splash folder.
    static std::filesystem::path splashDirectory();
};
