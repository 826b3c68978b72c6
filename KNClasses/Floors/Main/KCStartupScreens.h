#pragma once
// The screen names the client registers at launch, in their order, each with the class that serves it. The
// features register their screen classes with KNControllerFactory::registerClass where the classes are
// defined; registerViewControllerURLs then binds every listed name whose class exists.
//
// Main thread, once at launch (again after a test reset the factory).

#include <string_view>
#include <vector>

struct KCStartupScreens {
    struct Entry {
        std::string_view classURL;
        std::string_view className;
    };

    static const std::vector<Entry>& viewControllerURLs();
    // Registers the classes this library defines (the main container), then binds the listed names. Returns
    // the names left unbound because no feature registered their class.
    static std::vector<std::string_view> registerViewControllerURLs();
};
