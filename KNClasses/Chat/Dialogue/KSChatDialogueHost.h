#pragma once
// What a part of the conversation screen (its kind, its panels) may ask of the screen that holds it: the
// conversation, the list and its rows, the screen's views and where to push or present. The screen owns every
// part, so a part keeps the host by reference; callbacks that outlive a call hold the part weakly.
//
// Main thread only.

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KSChatDialogueDataSource;
class KSBaseTableView;
class KNChatMucBottomToolBar;
class KSMessageContentElement;
class KNChatMucRoom;

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

class KSChatDialogueHost {
public:
    virtual ~KSChatDialogueHost() = default;

    // The conversation.
    virtual const std::string& targetUserID() const = 0;
    virtual const std::string& targetUserName() const = 0;
    virtual const KSChatSessionPtr& currentSession() const = 0;
    virtual bool isGroupChat() const = 0;
    virtual bool isPushOn() const = 0;
    virtual const std::shared_ptr<KNChatMucRoom>& chatRoom() const = 0;

    // The list and its rows.
    virtual const std::shared_ptr<KSChatDialogueDataSource>& dataSource() const = 0;
    virtual const std::shared_ptr<KSBaseTableView>& tableView() const = 0;
    virtual const std::shared_ptr<KNChatMucBottomToolBar>& bottomToolBar() const = 0;
    virtual KSChatMessagePtr messageForElement(const KSMessageContentElement& element) const = 0;
    virtual void updateCellWithMessage(const KSChatMessagePtr& message) = 0;
    virtual void reloadCellWithMessage(const KSChatMessagePtr& message) = 0;
    virtual void resetDataSource() = 0;
    virtual void scrollToBottom(bool animated) = 0;

    // Where the parts show what they open.
    virtual ui::ViewPtr hostView() = 0;
    virtual std::shared_ptr<ui::NavigationController> navigation() const = 0;
    virtual std::shared_ptr<ui::ViewController> modalPresenter() const = 0;
    // The conversation's settings: the kind decides which screen they are.
    virtual void openSettings() = 0;
    // The message, as a new one, to the friend picker that forwards it.
    virtual void forwardSelectedMessage(const KSChatMessagePtr& message) = 0;
};
