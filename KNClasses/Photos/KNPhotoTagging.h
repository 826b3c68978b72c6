#pragma once
// The photo editor's way to the people-tag editor: a tag editor over the editor's picture with the tags placed so
// far, which hands its list back when the member goes back. One tag editor at a time. Installed by the photos
// module as the editor's KNImageEditTagging.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImageEditTagging.h"
#include "KNClasses/Photos/KNTagViewController.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>

class KNPhotoTagging final : public KNImageEditTagging,
                             public KNTagViewControllerDelegate,
                             public std::enable_shared_from_this<KNPhotoTagging> {
public:
    std::shared_ptr<ui::ViewController> tagEditor(const gfx::ImagePtr& picture, const base::Array& tags,
                                                  std::function<void(const base::Array& tags)> finished) override;
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) override;

private:
    std::function<void(const base::Array&)> finished_;
    base::SequenceChecker sequence_;
};
