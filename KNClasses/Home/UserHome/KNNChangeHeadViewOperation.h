#pragma once
// Changes the signed-in member's head photo from outside the home: the client's own picker chooses one photo,
// which goes up as "photos/uploadHead" through the background send queue; once it is up the member's record
// is read again, which tells everyone of the new head. The homes queue their own picks through uploadHead.
//
// Main thread only; the upload runs on the send queue.

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>

class KCError;

class KNNChangeHeadViewOperation : public KNImagePickerControllerDelegate,
                                   public std::enable_shared_from_this<KNNChangeHeadViewOperation> {
public:
    static constexpr int32_t kOnePhotoPicker = 1;
    static constexpr int kSlideUpAnimation = 1;

    // One for the process, never released: it is the picker's delegate while a picker is open.
    static std::shared_ptr<KNNChangeHeadViewOperation> sharedInstance();

    // The picker for one photo, slid up over everything.
    void changeHeadView();
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override;
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override;
    // Queues the image; an error shows on the window. Nothing without an image.
    void uploadHeadView(const gfx::ImagePtr& image);

    // Queues a new head photo listed under the item type; the member's record is read again once it is up.
    static void uploadHead(const gfx::ImagePtr& image, int32_t itemType, std::function<void(const KCError&)> onError);
    // The picture of the pick: its first edited file; nothing without a readable one.
    static gfx::ImagePtr pickedImage(const base::Value& info);
    // The files the picker wrote for the pick: the edited pictures and the edit records' renderings.
    static void deletePickedFiles(const base::Value& info);

private:
    base::SequenceChecker sequence_;
};
