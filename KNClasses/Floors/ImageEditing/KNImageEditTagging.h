#pragma once
// What the photo editor asks of the people-tag editor, which belongs to the photos feature above this floor: a
// screen over the picture as shown, with the tags placed so far, that hands back the new list when the member is
// done (the editor then closes it). The photos feature installs it; while none is installed the editor offers no
// tag button.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

class KNImageEditTagging : public KCHookSlot<KNImageEditTagging> {
public:
    virtual ~KNImageEditTagging() = default;
    virtual std::shared_ptr<ui::ViewController> tagEditor(const gfx::ImagePtr& picture, const base::Array& tags,
                                                          std::function<void(const base::Array& tags)> finished) = 0;
};
