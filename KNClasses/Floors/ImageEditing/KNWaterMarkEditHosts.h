#pragma once
// What the watermark editor shows of features above this floor: the zoomable photo page of the photo viewer,
// which the photos feature installs (without it the photo is shown fitted in a plain view), and the place list,
// which the places feature installs (without it the editor offers no place button).
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class ViewController;
} // namespace ui

// One photo shown fitted and zoomable.
class KNWaterMarkPhotoView {
public:
    virtual ~KNWaterMarkPhotoView() = default;
    virtual std::shared_ptr<ui::View> view() const = 0;
    virtual void setImage(gfx::ImagePtr image) = 0;
    virtual gfx::ImagePtr image() const = 0;
    // The view the photo is drawn in: its frame is the rectangle where the photo shows.
    virtual std::shared_ptr<ui::View> imageView() const = 0;
};

class KNWaterMarkEditPhotos : public KCHookSlot<KNWaterMarkEditPhotos> {
public:
    virtual ~KNWaterMarkEditPhotos() = default;
    // By default the photo fitted into the frame, not zoomable.
    virtual std::shared_ptr<KNWaterMarkPhotoView> photoView(const gfx::Rect& frame);
};

class KNWaterMarkEditPlaces : public KCHookSlot<KNWaterMarkEditPlaces> {
public:
    virtual ~KNWaterMarkEditPlaces() = default;
    // The place list, made and not placed: `firstRow` ("poi_name", "pid") shown before the places, the place
    // of id `pid` marked. `chosen` hears the picked place ("gps_longitude", "gps_latitude", "place_name",
    // "place_id", each when known; the opener closes the list), or null when the list closed itself without a
    // choice. One list at a time.
    virtual std::shared_ptr<ui::ViewController> placeList(const std::optional<base::Dictionary>& firstRow,
                                                          const std::string& pid,
                                                          std::function<void(const base::Value& place)> chosen) = 0;
};
