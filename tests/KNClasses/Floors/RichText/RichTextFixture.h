#pragma once
// Rich-text tests: the headless UI fixture with the source tree's skins, fresh emoticon tables, and every
// font on the fixed-metrics face, so that widths can be worked out by hand. With the system font at 16:
// a Latin letter is 8 wide, a Chinese character or an emoji 16, "..." 24, and a line is 20 high.

#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/KNNElementBase.h"
#include "KNClasses/Floors/RichText/KNNPieceElement.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/FontRegistry.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class RichTextTest : public UiTest {
protected:
    static constexpr double kLetter = 8;
    static constexpr double kWide = 16;
    static constexpr double kEllipsis = 24;
    static constexpr double kLine = 20;

    RichTextTest() { KLBundle::setResourcePath(sourcePath("resources")); }
    ~RichTextTest() override {}

    // Element parameters at an origin, with a line space of 5.
    static KNNLayoutParams params(double width, double originX = 0, double originY = 0) {
        KNNLayoutParams p;
        p.width = width;
        p.originX = originX;
        p.originY = originY;
        p.lineSpace = 5;
        return p;
    }

    // The line texts of a piece-based element.
    static std::vector<std::string> lines(const KNNElementBase& element) {
        std::vector<std::string> texts;
        if (const auto* pieces = dynamic_cast<const KNNPieceElement*>(&element)) {
            for (const auto& piece : pieces->textEleArray()) {
                texts.push_back(piece.text);
            }
        }
        return texts;
    }
    static std::vector<gfx::Rect> frames(const KNNElementBase& element) {
        std::vector<gfx::Rect> rects;
        if (const auto* pieces = dynamic_cast<const KNNPieceElement*>(&element)) {
            for (const auto& piece : pieces->textEleArray()) {
                rects.push_back(piece.frame);
            }
        }
        return rects;
    }

private:
    gfx::FontRegistry::FixedFaceScope fixedFace_;
};

} // namespace testsupport
