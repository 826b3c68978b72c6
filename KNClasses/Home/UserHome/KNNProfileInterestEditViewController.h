#pragma once
// The own interests as a form: seven free-text rows (hobbies, books, films, games, comics, music, sport), each a
// list of items the member separates with commas, at most 200 UTF-16 units a row. "完成" (usable after a row was
// finished with Return, not while one is being edited) sends all seven texts in one profile update (type 64); a
// result of 1 hands them to the profile view and closes. Leaving with a row that differs from its first text asks.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNNProfileInterestEditViewController : public KNNProfileEditViewController,
                                             public ui::TableViewDataSource,
                                             public ui::TextFieldDelegate {
public:
    static constexpr size_t kMaxLength = 200;
    static constexpr std::string_view kTooLong = "亲，只能输入200个字符哦";
    static constexpr double kRowHeight = 44;
    // Row order: title and key.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kRows{{{"爱好", "interest"},
                                                                                         {"书籍", "book"},
                                                                                         {"电影", "movie"},
                                                                                         {"游戏", "game"},
                                                                                         {"动漫", "comic"},
                                                                                         {"音乐", "music"},
                                                                                         {"运动", "sport"}}};

    KNNProfileInterestEditViewController() : KNNProfileEditViewController(5, "喜欢") {}

    void loadView() override;
    void onClickCompletion();
    void backAction() { leave(isInterestContentChanged_); }
    void formRightAction() override { onClickCompletion(); }
    bool formChanged() const override { return isInterestContentChanged_; }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void textFieldDidBeginEditing(ui::TextField& textField) override;
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::array<std::shared_ptr<ui::TextField>, 7>& fields() const { return fields_; }
    const std::map<std::string, std::string>& updateSource() const { return updateSource_; }
    bool isInterestContentChanged() const { return isInterestContentChanged_; }
    bool completionEnabled() const;
    // The row being edited, in the screen's view, as it was when its editing began.
    const gfx::Rect& currentEditTextFieldRect() const { return currentEditTextFieldRect_; }
    // A keyboard that would cover the edited row lifts the table until that row clears it by 30 points; the
    // table goes back down with the keyboard.
    void keyboardWillShow(const base::Value& userInfo);
    void keyboardWillHide(const base::Value& userInfo);

private:
    std::array<std::shared_ptr<ui::TextField>, 7> fields_;
    // A row's text when the form opened; none when the profile had no list for the key.
    std::array<std::optional<std::string>, 7> firstTexts_;
    // Rows finished with Return at least once.
    std::array<bool, 7> finished_{};
    std::map<std::string, std::string> updateSource_;
    bool isInterestContentChanged_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    gfx::Rect currentEditTextFieldRect_;
    base::ObserverToken keyboardShow_;
    base::ObserverToken keyboardHide_;
};
