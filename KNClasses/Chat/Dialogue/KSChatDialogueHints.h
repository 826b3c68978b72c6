#pragma once
// The bar of tips under the conversation's title, and what a location group's room knows of its group (the
// record, its administrators and size) to choose a tip and to put hats on administrators' rows: turn push off
// in a busy group, upload a group head, invite members, share the group's code.
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the conversation of a location group knows of the group: the record, its administrators and size.
struct KSChatDialogueGroupProfile {
    KNGroupItemPtr item;
    std::vector<int64_t> adminIds;
    size_t memberCount = 0;
};
using KSChatDialogueGroupProfilePtr = std::shared_ptr<KSChatDialogueGroupProfile>;

class KSChatDialogueHints final : public std::enable_shared_from_this<KSChatDialogueHints>,
                                  public KNImagePickerControllerDelegate {
public:
    static constexpr std::string_view kGroupHeadUpdated = "修改群头像成功";
    static constexpr std::string_view kGroupHeadFailed = "群头像修改失败";
    // Received group messages past which a burst within kBurstSeconds suggests turning push off.
    static constexpr int kBurstMessages = 20;
    static constexpr double kBurstSeconds = 2;

    // The group profile of a location group's room: the stored profile at once (or nothing), the fresh one
    // through `completion`, or `failed`. Without a loader the screen decides its tips without a group.
    using GroupProfileLoader = std::function<KSChatDialogueGroupProfilePtr(
        int64_t groupId, std::function<void(KSChatDialogueGroupProfilePtr)> completion, std::function<void()> failed)>;
    static void setGroupProfileLoader(GroupProfileLoader loader);

    explicit KSChatDialogueHints(KSChatDialogueHost& host) : host_(host) {}
    ~KSChatDialogueHints();

    // The bar under the navigation bar, hidden until a tip is chosen.
    const std::shared_ptr<KSChatMucDialogueTopHintView>&
    makeView(const gfx::Rect& frame, std::weak_ptr<KSChatMucDialogueTopHintViewDelegate> listener);
    const std::shared_ptr<KSChatMucDialogueTopHintView>& topHintView() const { return topHintView_; }
    const KSChatDialogueGroupProfilePtr& aGroupItem() const { return aGroupItem_; }

    // The screen shows: the unread count as it was weighs the busy-group tip.
    void screenWillAppear(int64_t unreadCount);
    void screenWillDisappear();
    int messageTipType();
    bool isDefaultGroupHeadImage() const;
    bool isGroupAdministrator() const;
    bool showsAdministratorHat(const KSChatMessage& message) const;
    // The tip of messageTipType, on the next main-queue turn.
    void showTopHintView();
    // The location group's profile, again; the tip is decided when it answers.
    void requestGroupProfile();
    void countReceivedForHint();
    // The member left the group (or handed it over): the list, or the hats and tips, follow.
    // Whether the notice is about this conversation's group.
    bool groupLeft(const base::Notification& notification, bool handedOver);
    void tapped(KSChatMucDialogueTopHintView& view);
    // The picked picture as the group's new head.
    void uploadGroupHead(const gfx::ImagePtr& picked);
    // The head picker's answers.
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override;
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override;
    void showHudMessage(const std::string& text);

private:
    KSChatDialogueHost& host_;
    std::shared_ptr<KSChatMucDialogueTopHintView> topHintView_;
    KSChatDialogueGroupProfilePtr aGroupItem_;
    bool hasShowImageHeadTip_ = false;
    int messageCounter_ = 0;
    int64_t unreadAtAppearance_ = 0;
    std::optional<double> lastCheckpointTime_;
    base::SequenceChecker sequence_;
};
