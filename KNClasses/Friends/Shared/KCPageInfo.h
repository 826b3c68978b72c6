#pragma once
// A public page as a picker row shows it: id, name, fan count, classification and the two head addresses.
// Not the page's profile: nothing here is edited or sent.

#include <cstdint>
#include <string>

struct KCPageInfo {
    int64_t pageId = 0;
    std::string pageName;
    int64_t fansNumber = 0;
    std::string classiFication;
    std::string headURL;
    std::string flexURL;
};
