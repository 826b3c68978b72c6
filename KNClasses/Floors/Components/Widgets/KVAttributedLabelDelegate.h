#pragma once
// What the owner of a KVAttributedLabel may decide about its links. Both answers are optional: the defaults
// stand for "not implemented".

#include "KLBaseLibs/KVDataDetector.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/TextAttributes.h"

#include <optional>

class KVAttributedLabel;

class KVAttributedLabelDelegate {
public:
    // The colour of one link: none leaves the text's own colour.
    using LinkColor = std::optional<gfx::Color>;

    virtual ~KVAttributedLabelDelegate() = default;

    // False keeps the tapped link's URL from being opened.
    virtual bool attributedLabelShouldFollowLink(KVAttributedLabel& label, const KVTextLink& link) {
        (void)label;
        (void)link;
        return true;
    }
    // The colour for a link, and the underline through `style` (which comes in as the label's choice).
    // Nothing (the default) means the delegate does not choose: the label's link colour applies.
    virtual std::optional<LinkColor> colorForLink(const KVTextLink& link, gfx::UnderlineStyle& style) {
        (void)link;
        (void)style;
        return std::nullopt;
    }
};
