#pragma once
// The count line above the people lists of matching, sync, import, recommendation and invitation: a text with
// one "%d" that shows the number once there is one, on a rounded picture or, in the plain form, as a left-aligned
// paragraph. Nothing shows for a number below 1.
//
// Main thread only.

#include "platform/gfx/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class KNRmdFriendsHeaderView final : public ui::View {
public:
    // On the picture "sync_resultlabel_bg", the label aligned as given.
    static std::shared_ptr<KNRmdFriendsHeaderView> create(const gfx::Rect& frame, const std::string& text,
                                                          std::optional<std::string> noneText,
                                                          gfx::TextAlignment alignment);
    // No picture; the label left-aligned and as high as the text needs at the frame's width.
    static std::shared_ptr<KNRmdFriendsHeaderView> create(const gfx::Rect& frame, const std::string& text);
    explicit KNRmdFriendsHeaderView(const gfx::Rect& frame) : ui::View(frame) {}

    // The text with its "%d" replaced by the number; below 1 the label empties and the picture goes.
    void resetWithNum(int num);

    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::string& text() const { return text_; }
    const std::optional<std::string>& noneText() const { return noneText_; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> label_;
    std::string text_;
    std::optional<std::string> noneText_;
};
