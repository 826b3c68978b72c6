#pragma once
// An image view that takes GIF bytes, cuts them into one small GIF per frame (KVGIFSplitter), has the frames
// decoded and composed on a background queue (KVGIFComposer) and plays the pictures with the image view's own
// frame animation, endlessly, one pass taking the sum of the frame delays. The view is empty until the
// composed pictures reach it on the main thread. Data that is not a GIF is shown as a still picture.
//
// A process-wide frame store keeps split frame lists by name, so that views of the same bundle animation need
// not read and split the file again (deQueueGifImageView).
//
// Main thread only, except the class functions of the frame store, which any thread may call.

#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"
#include "platform/ui/ImageView.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class KVGIFImageView : public ui::ImageView {
public:
    // Whether the data starts with "GIF8" (false for fewer than 4 bytes).
    static bool isGifImage(std::span<const uint8_t> data);

    // nullptr for 3 bytes or fewer. The split runs on the calling thread, the composition in the background.
    static std::shared_ptr<KVGIFImageView> initWithGIFData(std::span<const uint8_t> data);
    // nullptr when the file cannot be read (or is that short).
    static std::shared_ptr<KVGIFImageView> initWithGIFFile(const std::filesystem::path& path);
    // The frames of the data; nothing when initWithGIFData gives no view.
    static std::optional<LoopreelFrameList> getGifFrames(std::span<const uint8_t> data);

    explicit KVGIFImageView(const gfx::Rect& frame = {});

    const LoopreelFrameList& GIF_frames() const { return frames_; }
    // Stores the list and composes it at once on the calling thread; the pictures arrive from the main loop.
    void setGIF_frames(LoopreelFrameList frames);
    // A frame as a stand-alone GIF, nothing past the end; as a picture, nullptr when it does not decode.
    std::optional<base::Bytes> getFrameAsDataAtIndex(size_t index) const;
    gfx::ImagePtr getFrameAsImageAtIndex(size_t index) const;

    void startGifAnimating() { startAnimating(); }
    void stopGifAnimating() { stopAnimating(); }

    // --- The frame store. An empty name is not stored.
    static void saveGifImageFrameToMem(std::string_view name, const LoopreelFrameList& frames);
    static std::optional<LoopreelFrameList> getGifImageFrameFromMem(std::string_view name);
    // Empties the store when it holds more than n names; 0 empties it always.
    static void clearGifImageFrameMemStoreifOver(size_t n);
    // A 110 x 110 view of the bundle resource of that name: from the store when it has the frames, else read
    // from the bundle (nullptr when that fails) and its frames stored.
    static std::shared_ptr<KVGIFImageView> deQueueGifImageView(std::string_view resourceName);

    // Shows composed pictures (main thread); nothing for none.
    void updateGif(const KVGIFAnimation& animation) { showAnimation(*this, animation); }
    // Any image view: the first picture as its image, all of them played endlessly; false for none.
    static bool showAnimation(ui::ImageView& view, const KVGIFAnimation& animation);

private:
    // Composes on the global queue and posts the result to the main loop.
    void loadImageDataInBackground();
    static void postResult(const std::weak_ptr<KVGIFImageView>& view, LoopreelFrameList frames);

    LoopreelFrameList frames_;
};
