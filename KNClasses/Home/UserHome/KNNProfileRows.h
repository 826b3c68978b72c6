#pragma once
// The parts the profile's sections are drawn from: a section's title bar with its optional edit button, a row
// with a title on the left and an icon, a given view or a column of texts on the right, and the row that lists
// the schools of one kind with department and enrolment year (newest first). The school list editor shows the
// same school row in its cells.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace profilerows {
// A section is 304 points wide, its header 44 high and a one-line row 43.
inline constexpr double kSectionWidth = 304;
inline constexpr double kHeaderHeight = 44;
inline constexpr double kRowHeight = 43;
inline constexpr double kLeftMargin = 13;
inline constexpr double kValueLeft = 91;

// A clear label of the profile's font and colour, sized to its text on one line.
std::shared_ptr<ui::Label> rowLabel(std::string_view text, gfx::Point origin, double fontSize = 13);
// The current skin's image of the key; none for an empty key.
gfx::ImagePtr skinImage(std::string_view key);
// The skin's image stretchable with the caps, each cap kept inside a picture narrower than it.
gfx::ImagePtr stretchableSkinImage(std::string_view key, int leftCap, int topCap);
} // namespace profilerows

// A view over a background picture that shows its highlighted picture while a touch is down.
class KNNProfileHighlightView : public KNView {
public:
    explicit KNNProfileHighlightView(const gfx::Rect& frame) : KNView(frame) {}
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    bool touchesBegin() const { return touchesBegin_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    // A clear picture view of the bounds, below every other subview.
    void insertBackgroundImageView();
    // A touch ended on the view.
    virtual void touchedUp() {}

private:
    void setTouching(bool touching);

    std::shared_ptr<ui::ImageView> backgroundImageView_;
    bool touchesBegin_ = false;
};

class KNNProfileHeader : public KNNProfileHighlightView {
public:
    static std::shared_ptr<KNNProfileHeader> create(const gfx::Rect& frame, std::string_view title);
    explicit KNNProfileHeader(const gfx::Rect& frame) : KNNProfileHighlightView(frame) {}

    // Places the button at the right edge, centred, and adds it.
    void addRightButton(const gfx::Rect& headerFrame, const ui::ButtonPtr& button);
    // A header without an action reacts to nothing.
    void setTarget(std::function<void()> action);
    void setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted);
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

private:
    void touchedUp() override;

    std::shared_ptr<ui::Label> titleLabel_;
    std::function<void()> action_;
};

class KNNProfileRow : public KNView {
public:
    // A row of the frame: the title at the left, the icon (when given) at the right edge.
    static std::shared_ptr<KNNProfileRow> create(const gfx::Rect& frame, std::string_view title,
                                                 gfx::ImagePtr rightImage);
    // A 43-point row of a title and a view the caller has placed.
    static std::shared_ptr<KNNProfileRow> create(double top, double width, std::string_view title,
                                                 const ui::ViewPtr& rightView);
    // A row as tall as its column of texts.
    static std::shared_ptr<KNNProfileRow> create(double top, double width, std::string_view title,
                                                 const std::vector<std::string>& rightTexts);
    explicit KNNProfileRow(const gfx::Rect& frame) : KNView(frame) {}

    void setTarget(std::function<void()> action) { action_ = std::move(action); }
    const std::shared_ptr<ui::ImageView>& rightIcon() const { return rightIcon_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::vector<std::shared_ptr<ui::Label>>& textLabels() const { return textLabels_; }

    // The action fires when the finger lifts on the row; lifted elsewhere it only takes the highlight away.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void layout(std::string_view title, gfx::ImagePtr rightImage);
    // The title at (13, 15) within 60 by 30.
    void addFixedTitle(std::string_view title);

    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> rightIcon_;
    std::vector<std::shared_ptr<ui::Label>> textLabels_;
    std::function<void()> action_;
};

class KNNProfileSchoolInfoRow : public KNNProfileHighlightView {
public:
    // Sorts the schools in place, the newest enrolment first; without schools the row stays empty.
    static std::shared_ptr<KNNProfileSchoolInfoRow> create(double top, double width, std::string_view title,
                                                           std::vector<KNNSchoolItem>* schools);
    explicit KNNProfileSchoolInfoRow(const gfx::Rect& frame) : KNNProfileHighlightView(frame) {}

    void setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted);
};
