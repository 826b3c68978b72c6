#pragma once
// The parts of a link that the pages' navigation rules look at, as written: scheme (letter case kept), host,
// path and query. Not a general URL parser: no user info, no normalisation.

#include <string>
#include <string_view>

struct TesselURLParts {
    std::string scheme;
    std::string host; // with its port
    std::string path; // with its leading "/", empty when there is none
    std::string query;
    bool isFile() const;

    static TesselURLParts parse(std::string_view url);
};
