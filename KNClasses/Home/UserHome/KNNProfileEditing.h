#pragma once
// What the profile editors share: the one profile update call ("user/updateInfo" with the "type" bits of the
// parts it changes and one JSON text per part), its messages, the bar's "保存" button and the titled form field.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct KNNProfileUpdate {
    static constexpr std::string_view kMethod = "user/updateInfo";
    static constexpr std::string_view kSaved = "添加成功";
    static constexpr std::string_view kNotSaved = "添加失败";
    static constexpr std::string_view kLeaveQuestion = "是否取消编辑";
    static constexpr std::string_view kPlaceholder = "请填写";
    // Bits of "type".
    static constexpr int64_t kContact = 4;
    static constexpr int64_t kBirthday = 8;
    static constexpr int64_t kGender = 16;
    static constexpr int64_t kHometown = 32;
    static constexpr int64_t kInterests = 64;
    static constexpr int64_t kRegion = 2048;

    // Sends the update with the signed-in member's session key; the reply or the failure reaches the callbacks.
    static std::shared_ptr<KCBaseRequest> send(base::Dictionary params, int64_t type,
                                               KCBaseRequest::CompletionCallback onReply,
                                               KCBaseRequest::ErrorCallback onError);
    // The reply's "result" is 1 (a number or its text).
    static bool isSaved(const base::Value& reply);
    // The bar's right button as "保存", calling `save`.
    static void showSaveButton(KNNavigationBar& bar, std::function<void()> save);
    // A form row: the title as the field's left label of `labelWidth`, the text in the row's colours.
    static std::shared_ptr<ui::TextField> makeTextField(const gfx::Rect& frame, double labelWidth,
                                                        const std::string& title, int tag,
                                                        const std::weak_ptr<ui::TextFieldDelegate>& delegate);
    // The grouped-row look under a form row: the top, middle or bottom plate of `size` (a single row is a top
    // one) and, under every row but the last, the split line at `ruleY`.
    static void addRowPlate(ui::View& content, size_t row, size_t count, gfx::Size size, double ruleY);
    static void addSplitLine(ui::View& content, double width, double y);
    // A form cell: a new cell without highlight, its old views gone, the plate and `rowView` on it.
    static ui::TableViewCellPtr formCell(ui::TableView& tableView, size_t row, size_t count, gfx::Size size,
                                         const ui::ViewPtr& rowView);
};
