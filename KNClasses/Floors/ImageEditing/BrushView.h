#pragma once
// A canvas for writing one character ("word") at a time with a finger in the style of an ink brush: strokes of
// brush-tip stamps sized by the stroke model (faster is thinner), in a colour, with full or dry ink, and by
// default a grey shadow 10 points to the lower right. Half a second after the last finger left, the written
// character is cut out as a square picture and handed to the delegate, and the canvas clears for the next.
//
// What is written lives in 8 x 12 tiles of 40 x 40 points, so that each segment recomposes only the tiles it
// touches. A cancelled touch ends the stroke like a lifted finger. Main thread only.

#include "KNClasses/Floors/ImageEditing/BrushAlgorithm.h"

#include "platform/base/Timer.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <array>
#include <memory>

class BrushViewWritingDone {
public:
    virtual ~BrushViewWritingDone() = default;
    virtual void messageCallBack_wrightingBegin() = 0;
    // The finished word and the bounding rectangle of its stamps, in canvas points.
    virtual void messageCallBack_image(const gfx::ImagePtr& word, const gfx::Rect& rect) = 0;
};

// The brush tip: the two ink shapes as given and the one stamped, filled with the stroke colour.
struct BrushOrgStrokeImage {
    gfx::ImagePtr orgImage;
    gfx::ImagePtr shadowImage;
    gfx::ImagePtr fullInkOrgImage;
    gfx::ImagePtr dryInkOrgImage;
    gfx::Color color = gfx::Color::rgb255(0, 0, 0);
    bool useDryInk = false;
    int orgWidth = 1;
    int orgHeight = 1;

    void initWithImage(gfx::ImagePtr fullInk, gfx::ImagePtr dryInk);
    // Fills the chosen ink shape with the colour (and the shadow's grey).
    void init_1();
    // The shape of the image's alpha filled with the colour.
    static gfx::ImagePtr newImageFromMaskImage(const gfx::ImagePtr& mask, gfx::Color color);
};

class BrushView : public ui::View, public AlgorithmDrawTarget {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 12;
    static constexpr double kTile = 40;
    static constexpr int kShadowEffect = 3;
    static constexpr double kWordPause = 0.5;

    static std::shared_ptr<BrushView> create(const gfx::Rect& frame, gfx::ImagePtr background, gfx::ImagePtr fullInk,
                                             gfx::ImagePtr dryInk);
    explicit BrushView(const gfx::Rect& frame);

    void setStrokeWidth(int width) { algorithm_.setBrushWidth(width); }
    void setStrokeColor(gfx::Color color);
    void useDryInk(bool dry);
    void setStrokeEffect(int effect) { effect_ = effect; }
    void setDelegate(std::weak_ptr<BrushViewWritingDone> delegate) { delegate_ = std::move(delegate); }
    // The device class of the stroke model, from the machine's model code.
    static int getIPhoneType();

    void draw() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    // The word timer's tick: finishes the word half a second after the last finger left.
    void saveOneWordTask();

    Algorithm& algorithm() { return algorithm_; }
    const BrushOrgStrokeImage& orgStroke() const { return orgStroke_; }
    // The whole canvas as written so far, upright.
    gfx::ImagePtr canvasImage() const;
    const gfx::ImagePtr& word() const { return word_; }
    gfx::Rect bigRect() const { return bigRect_; }
    bool isWriting() const { return wrighting_; }

private:
    void setUp(gfx::ImagePtr background, gfx::ImagePtr fullInk, gfx::ImagePtr dryInk);
    void clearTiles();
    // Where the finger is and how fast it moved since the last event.
    void readTouch(const ui::TouchSet& touches, const ui::Event& event);
    void endStroke(const ui::TouchSet& touches, const ui::Event& event);
    void drawingDone();

    Algorithm algorithm_;
    BrushOrgStrokeImage orgStroke_;
    gfx::Point currentPoint_, lastPoint_;
    double currentEventTime_ = 0;
    double lastEventTime_ = 0;
    Velocity currentVelocity_, lastVelocity_;
    bool moved_ = false;
    int effect_ = kShadowEffect;
    std::array<gfx::ImagePtr, kColumns * kRows> tiles_;
    gfx::Rect bigRect_;
    gfx::ImagePtr drawImage_;
    gfx::ImagePtr word_;
    double lastMotionTime_ = 0;
    base::Timer timer_;
    bool fingerOutScreen_ = false;
    bool wrighting_ = false;
    std::weak_ptr<BrushViewWritingDone> delegate_;
};
