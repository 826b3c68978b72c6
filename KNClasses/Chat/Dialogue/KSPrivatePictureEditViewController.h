#pragma once
// The full-screen editor of a private picture before it is sent: freehand drawing in one of 16 pen colours,
// one line of text (up to 25 characters) stamped on the photo, undo, and the seconds the receiver may look
// (1 to 10). Confirming flattens it all into one picture for the delegate; going back drops everything.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/InkpadView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class KSPrivatePictureEditViewController;

class KSPrivatePictureEditDelegate {
public:
    virtual ~KSPrivatePictureEditDelegate() = default;
    virtual void privatePictureEditViewControllerDidFinished(KSPrivatePictureEditViewController& editor,
                                                             const gfx::ImagePtr& image,
                                                             const std::string& watermarkText) = 0;
};

// The stamp's text box: its text sits 15 points in from the sides and 8 down.
class KSTextEditFeild : public ui::TextField {
public:
    using ui::TextField::TextField;
    gfx::Rect textRectForBounds(const gfx::Rect& bounds) const override;
    gfx::Rect editingRectForBounds(const gfx::Rect& bounds) const override;
};

class KSPrivatePictureEditViewController : public KNNavigationViewController,
                                           public ui::PickerViewDataSource,
                                           public ui::PickerViewDelegate,
                                           public ui::TextFieldDelegate {
public:
    static constexpr size_t kMaxStampLength = 25;
    static constexpr int kDefaultShowTime = 10;
    static constexpr double kColorStripHeight = 34;
    static constexpr double kColorBarHeight = 70;
    static constexpr std::string_view kPenColorKey = "kPicEditPenColor_%s";
    static constexpr std::string_view kGuideKey = "kShouldNotShowPrivatePicEditGuide_%s";
    static const std::array<gfx::Color, 16>& colorArray();
    // The colour cell under a point of the colour strip (15 points each, index 0 at the right end), or none.
    static std::optional<int> colorIndexAtPoint(gfx::Point point, gfx::Size picker);

    void initWithImage(gfx::ImagePtr image, const std::optional<std::string>& watermarkText);
    void setDelegate(std::weak_ptr<KSPrivatePictureEditDelegate> delegate) { delegate_ = std::move(delegate); }
    int showTime() const { return showTime_; }
    const std::string& watermarkText() const { return watermarkText_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void penButtonPressed();
    void textButtonPressed();
    void timeButtonPressed();
    void undoButtonPressed();
    void confirmButtonPressed();
    void backButtonPressed();
    // A choice on the colour strip at a point in it; `settled` ends the choice (the bubble hides later).
    void chooseColorAt(gfx::Point point, bool settled);
    void tapedOnImageView();
    // The text box follows the finger, kept on the picture.
    void dragTextField(gfx::Point inView);
    void dismissGuide();

    const std::shared_ptr<InkpadView>& drawingView() const { return drawingView_; }
    const std::shared_ptr<KSTextEditFeild>& textField() const { return textField_; }
    const ui::ImageViewPtr& colorBar() const { return colorBar_; }
    const ui::ImageViewPtr& colorPicker() const { return colorPicker_; }
    const ui::ImageViewPtr& colorBubble() const { return colorBubble_; }
    const ui::ImageViewPtr& guideImageView() const { return guideImageView_; }
    const std::shared_ptr<ui::PickerView>& timePicker() const { return timePicker_; }
    const ui::ButtonPtr& confirmButton() const { return confirmButton_; }
    const ui::ButtonPtr& timeButton() const { return timeButton_; }
    const ui::ButtonPtr& penButton() const { return penButton_; }

    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<double> widthForComponent(ui::PickerView& pickerView, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& pickerView, int row, int component,
                                         std::shared_ptr<ui::View> reusingView) override;
    void didSelectRow(ui::PickerView& pickerView, int row, int component) override;

    bool textFieldShouldReturn(ui::TextField& textField) override;
    void textFieldDidEndEditing(ui::TextField& textField) override;

private:
    ui::ButtonPtr toolButton(std::string_view background, std::string_view selected);
    void setPenColorIndex(int index);
    void keepTextFieldOnPicture();
    void textChanged();
    void closeTimePicker();
    std::string userKey(std::string_view format) const;

    gfx::ImagePtr originImage_;
    std::string watermarkText_;
    int showTime_ = kDefaultShowTime;
    std::weak_ptr<KSPrivatePictureEditDelegate> delegate_;
    bool showKeyBoard_ = false;
    bool delivered_ = false;
    std::shared_ptr<InkpadView> drawingView_;
    std::shared_ptr<KSTextEditFeild> textField_;
    ui::ImageViewPtr toolBar_, colorBar_, colorPicker_, colorBubble_, guideImageView_;
    ui::LabelPtr colorLabel_, textLabel_, penLabel_;
    ui::ButtonPtr backButton_, confirmButton_, textButton_, penButton_, timeButton_, undoButton_;
    std::shared_ptr<ui::PickerView> timePicker_;
    base::Timer colorBubbleTimer_;
    base::ObserverToken textObserver_;
};
