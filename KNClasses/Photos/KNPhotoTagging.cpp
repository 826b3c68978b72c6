/*
 * Opens a tag editor with itself as the delegate and passes the finished tag list to the caller's
 * callback, which is used once.
 */
#include "KNClasses/Photos/KNPhotoTagging.h"

std::shared_ptr<ui::ViewController> KNPhotoTagging::tagEditor(const gfx::ImagePtr& picture, const base::Array& tags,
                                                              std::function<void(const base::Array&)> finished) {
    sequence_.check();
    auto editor = KNBaseViewController::make<KNTagViewController>();
    editor->initWithImage(picture, tags);
    // The editor gets a weak pointer, so this object needs another owner until the tags come back.
    editor->setDelegate(std::weak_ptr<KNTagViewControllerDelegate>(shared_from_this()));
    finished_ = std::move(finished);
    return editor;
}

void KNPhotoTagging::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    sequence_.check();
    // The caller closes the tag editor, which may end this hand-off.
    if (const auto finished = std::exchange(finished_, nullptr)) {
        finished(tags);
    }
}
