#pragma once
// A simple tip for an empty, failed or forbidden list: the state's skin picture across the top (width x 125)
// and, when there is a text, a centred wrapping label near the bottom (skin style "75SettingCellFooterLabel").
// Lists keep one and ask canReused before making another.
//
// Main thread only.

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNEmptyTipView : public ui::View {
public:
    // Any other type is the empty state.
    static constexpr int32_t kTypeError = 2;
    static constexpr int32_t kTypeForbidden = 3;

    static std::shared_ptr<KNEmptyTipView> create(const gfx::Rect& frame, int32_t type,
                                                  std::optional<std::string> text);
    KNEmptyTipView(const gfx::Rect& frame, int32_t type, std::optional<std::string> text);

    // The same type and an equal text; no text never matches.
    bool canReused(int32_t type, const std::optional<std::string>& text) const;

    int32_t type() const { return type_; }
    const std::string& imgName() const { return imgName_; }
    const std::optional<std::string>& text() const { return text_; }

private:
    int32_t type_;
    std::string imgName_;
    std::optional<std::string> text_;
};
