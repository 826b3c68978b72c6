/*
 * Declares an input form together with the small interface that carries its result back to whoever
 * opened it. The opener registers itself through setDelegate before showing the form, as
 * KNEditPhotoAlbumChoice does just before it pushes one. The form is also the delegate of its own
 * text fields and the data source of its own picker, so typing and row choices come back to it as
 * callbacks. The visibility choice is held as a row number, which ties kTypes, kPasswordRow and
 * albumTypeSelectedIndex_ to one order.
 */
#pragma once
// The form that creates an online photo album: a name, who may see it (everyone, friends only, by password,
// only me) chosen on an inline picker, and the password for the password choice. It sends "photos/createAlbum"
// and tells its opener about the new album; it never closes itself after success, the opener decides.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class KVAlertView;

// The dictionary uses the same four keys as an album in the server's list, so
// KNEditPhotoAlbumChoice can pass it to the code that handles a picked row. Renaming a key here
// would make that code read empty text or 0 without any error.
class KNCreateAlbumFinishDelegate {
public:
    // The default body does nothing, so an implementer that misspells the signature without
    // "override" still compiles and simply never hears of the album.
    virtual ~KNCreateAlbumFinishDelegate() = default;
    // {"id": the reply's album_id, "title": the name as typed, "has_password": 0 or 1, "visible": 99, 1 or -1}.
    virtual void finishCreateAlbum(const base::Dictionary& album) { (void)album; }
};

class KNCreateAlbumViewController : public KNPublishBaseViewController,
                                    public ui::TextFieldDelegate,
                                    public ui::PickerViewDataSource,
                                    public ui::PickerViewDelegate {
public:
    static constexpr std::string_view kMethod = "photos/createAlbum";
    static constexpr std::string_view kTitle = "创建相册";
    // The order matters: positions count from 0, so the password choice is the third text and has
    // index 2. Inserting or moving a text means changing kPasswordRow with it.
    static constexpr std::array<std::string_view, 4> kTypes = {"所有人可见", "仅好友可见", "用密码访问", "仅自己可见"};
    static constexpr int32_t kPasswordRow = 2;
    static constexpr size_t kMaxNameLength = 30;
    static constexpr size_t kMaxPasswordLength = 13;
    static constexpr std::string_view kNoNameText = "请输入相册名称哦！亲！";
    static constexpr std::string_view kNoPasswordText = "请输入密码";
    static constexpr double kPickerHeight = 216;
    static constexpr double kToolbarHeight = 40;

    // The form holds its opener weakly: the opener may be gone by the time a reply arrives, so the
    // pointer has to be locked and tested before each use.
    void setDelegate(std::weak_ptr<KNCreateAlbumFinishDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    // --- Actions
    void onClickConfirmButton();
    void tapAlbumTypeField();
    void toolbarAction();
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

    // --- State
    int32_t albumTypeSelectedIndex() const { return albumTypeSelectedIndex_; }
    bool isCreatingAlbum() const { return isCreatingAlbum_; }
    bool isPickerShown() const;
    // This accessor and the ones below return a reference to the member itself, which is null
    // until the view is built. Copy the shared_ptr to keep a view beyond the form's own hold on
    // it.
    const std::shared_ptr<ui::TextField>& albumNameField() const { return albumNameField_; }
    const std::shared_ptr<ui::TextField>& albumTypeField() const { return albumTypeField_; }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    const std::shared_ptr<ui::PickerView>& pickTypeView() const { return pickTypeView_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }

    // --- Text fields and picker
    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    void textFieldDidBeginEditing(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    int numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component) override;
    std::optional<double> rowHeightForComponent(ui::PickerView& pickerView, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView& pickerView, int row, int component) override;
    void didSelectRow(ui::PickerView& pickerView, int row, int component) override;

private:
    std::shared_ptr<ui::TextField> makeRow(double y, std::string_view label, double fieldWidth);
    void showPickTypeView();
    void hiddenPickTypeView();
    // The password row shows only for the password choice.
    void passWordFieldShowOrNot();
    void setPasswordAlpha(double alpha);
    void alert(const std::string& text);
    void requestDidSucceed(const base::Value& reply);
    void requestDidError(const KCError& error);
    double pickerTop(bool shown) const;

    std::weak_ptr<KNCreateAlbumFinishDelegate> delegate_;
    std::shared_ptr<KCBaseRequest> requestAssistant_;
    std::shared_ptr<ui::View> mainBackView_;
    std::shared_ptr<ui::TextField> albumNameField_;
    std::shared_ptr<ui::TextField> albumTypeField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::View> passwordBox_;
    std::shared_ptr<ui::PickerView> pickTypeView_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<KVAlertView> alertView_;
    // Starts at row 0 of kTypes, the choice that lets everyone see the album, so a user who never
    // opens the picker has still made a valid choice.
    int32_t albumTypeSelectedIndex_ = 0;
    bool isCreatingAlbum_ = false;
};
