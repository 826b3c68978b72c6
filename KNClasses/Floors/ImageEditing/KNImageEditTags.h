#pragma once
// The image editor's people tags: the entrance beside the turn button (lit when the page shown has tags), the
// tag editor over the picture as shown, and the introductions shown once: tagging, then the watermark.
//
// Main thread only.

#include "KNClasses/Floors/Settings/Intro/KVFeatureIntroView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <memory>

class KNImageEditHost;

class KNImageEditTags final : public FeatureIntroDelegate, public std::enable_shared_from_this<KNImageEditTags> {
public:
    static constexpr double kTagButtonWidth = 42;

    explicit KNImageEditTags(KNImageEditHost& host) : host_(host) {}

    // The entrance right of the turn button, unless hidden, in head mode or for a public page's member.
    void build(bool hidden, const gfx::Rect& rotateFrame);
    void unload() { button_.reset(); }
    const std::shared_ptr<ui::Button>& button() const { return button_; }
    const std::shared_ptr<KVFeatureIntroView>& featureView() const { return featureView_; }

    void setTagButtonImage();
    void goToTagButtonAction();
    void tagViewControllerDidFinishTagFriend(const base::Array& tags);
    void featureDidHide() override;
    void hideFeature(ui::TapGestureRecognizer& tap);

private:
    void closeTagEditor();

    KNImageEditHost& host_;
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::ViewController> tagEditor_;
    std::shared_ptr<KVFeatureIntroView> featureView_;
    base::SequenceChecker sequence_;
};
