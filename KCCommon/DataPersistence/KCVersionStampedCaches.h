#pragma once
// Caches in the user defaults that hold only while the client version they were saved with is the current
// one: the last places, the photo places and the location cache of the location subsystem, and the emoticon
// list. Each is a keyed archive under its data key, with the client version under its version key; the first
// read after an upgrade finds a stale version, removes the data entry and answers nothing. Shared by everyone
// on the device; they outlive sign-out.
//
// Any thread: one read or write of the defaults each, the last writer wins.

#include "platform/base/Value.h"

#include <string_view>

struct KCVersionStampedCaches {
    static void saveCurrentLocationPOICache(const base::Value& cache);
    static base::Value getCurrentLocationPOICache();
    static void savePhotoLocationPOICache(const base::Value& cache);
    static base::Value getPhotoLocationPOICache();
    static void saveLocationCache(const base::Value& cache);
    static base::Value getLocationCache();
    // Saved without writing the defaults at once.
    static void saveDefauleEmotion(const base::Value& list);
    static base::Value getDefauleEmotionList();
    // Removes the four data entries (the version entries stay).
    static void clearAllData();

private:
    static void save(std::string_view dataKey, std::string_view versionKey, const base::Value& value, bool synchronize);
    static base::Value read(std::string_view dataKey, std::string_view versionKey);
};
