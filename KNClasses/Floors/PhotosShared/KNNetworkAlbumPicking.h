#pragma once
// The pick-an-album list as the publisher opens it: made by its class name, with the object that is told the
// chosen or newly created album.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/ui/ViewController.h"

#include <memory>
#include <string_view>

class KNNetWorkAlbumDidFinishSelectedDelegeate {
public:
    virtual ~KNNetWorkAlbumDidFinishSelectedDelegeate() = default;
    virtual void didFinishSelectedAlbum(const KNAlbumItem& album) = 0;
};

// What the list lets its opener set.
class KNNetworkAlbumPicking {
public:
    static constexpr std::string_view kClassName = "KNNetworkAlbumViewController";

    virtual ~KNNetworkAlbumPicking() = default;
    virtual void setDelegate(std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate) = 0;

    // The list, made and not placed; nothing while the photos are not installed.
    static std::shared_ptr<ui::ViewController>
    makeNetworkAlbum(std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate) {
        const KNControllerClass* screenClass = KNControllerFactory::classNamed(kClassName);
        auto screen = screenClass && screenClass->make ? screenClass->make() : nullptr;
        if (const auto list = std::dynamic_pointer_cast<KNNetworkAlbumPicking>(screen)) {
            list->setDelegate(std::move(delegate));
        }
        return screen;
    }
};
