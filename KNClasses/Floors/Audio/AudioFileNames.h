#pragma once
// File extensions as the audio classes compare them.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

struct AudioFileNames {
    static std::string lowercase(std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    }
    // The extension without its dot, as written.
    static std::string extension(const std::filesystem::path& file) {
        const std::string ext = file.extension().string();
        return ext.empty() ? ext : ext.substr(1);
    }
};
