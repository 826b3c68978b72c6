#pragma once
// Picks one photo for a screen: from the camera (source 1) or the photo library (source 0) through the
// platform's picker, then tells its delegate, on the run loop, the picture or that the member cancelled.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>

class KNPickPhotoHelperDelegate {
public:
    virtual ~KNPickPhotoHelperDelegate() = default;
    virtual void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) = 0;
    virtual void pickPhotoCanceled() {}
};

class KNPickPhotoHelper : public std::enable_shared_from_this<KNPickPhotoHelper> {
public:
    static constexpr int32_t kSourceLibrary = 0;
    static constexpr int32_t kSourceCamera = 1;

    // initWithType:
    explicit KNPickPhotoHelper(int32_t uploadType) : uploadType_(uploadType) {}

    void setDelegate(std::weak_ptr<KNPickPhotoHelperDelegate> delegate) { delegate_ = std::move(delegate); }
    void pickPhotoWithSoureType(int32_t sourceType);
    int32_t uploadType() const { return uploadType_; }

private:
    int32_t uploadType_;
    std::weak_ptr<KNPickPhotoHelperDelegate> delegate_;
};
