#pragma once
// The place of the last photo published with a position of its own: the layout and archive keys of
// KCCurrentLocationPOICache under its own class name.

#include "KNClasses/Floors/Location/KCCurrentLocationPOICache.h"

class KCPhotoLocationPOICache final : public KCCurrentLocationPOICache {
public:
    std::string archiveClassName() const override { return "KCPhotoLocationPOICache"; }
};
