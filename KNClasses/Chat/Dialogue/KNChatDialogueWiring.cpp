/*
 * Puts the conversation screen behind its route, tells the pickers how to open it and adds the
 * chat's style sheet to the launch engines. A message to forward does not travel in the route's
 * parameters: the opener parks it in the screen class, pushes the route and clears it again. The
 * style sheet is added by wrapping the engines that are current at install time, so those have to
 * be in place first.
 */
#include "KNClasses/Chat/Dialogue/KNChatDialogueWiring.h"

#include "KNClasses/Chat/Dialogue/KSAudioCell.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSPhotoCell.h"
#include "KNClasses/Chat/Dialogue/KSPromptCell.h"
#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellWiring.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/ui/StyledLabel.h"

#include <memory>

namespace {

// The launch engines with the style sheet added; the audio set-up stays with whoever installed it.
class KNChatDialogueEngines final : public KSShellEngines {
public:
    // The wrapped engines may be null; both methods then skip the forwarding and do just their own
    // part.
    explicit KNChatDialogueEngines(std::shared_ptr<KSShellEngines> others) : others_(std::move(others)) {}
    void setupAudio() override {
        if (others_) {
            others_->setupAudio();
        }
    }
    void installStyleSheet() override {
        if (others_) {
            others_->installStyleSheet();
        }
        // Runs after the wrapped engines' own step, so this style sheet and picture path are
        // applied on top of what they set.
        KSStyleSheet::install();
        ui::StyledLabel::setBundlePath(KLBundle::resourcePath());
    }

private:
    std::shared_ptr<KSShellEngines> others_;
};

} // namespace

void KNChatDialogueWiring::install() {
    KSChatMucDialogueViewController::registerClass();
    registerMessageCells();
    KNChatPickerRoutes::setDialogueOpener([](const base::Value& params, const std::shared_ptr<KSChatMessage>& message) {
        // Has to come before the push: the screen must take the message while the push runs, since
        // the opener clears it right afterwards.
        KSChatMucDialogueViewController::setPendingForwardMessage(message);
        KNNavigation::pushFromNavWithPath(std::string(KSChatMucDialogueViewController::kRoute), params);
        // A screen that did not open leaves nothing for the next one.
        KSChatMucDialogueViewController::setPendingForwardMessage(nullptr);
    });
    // The current engines are read before the new ones replace them, which is what keeps the
    // earlier set-up in the chain. A second install would wrap this wrapper and run the style
    // sheet step once per layer.
    KSShellEngines::install(std::make_shared<KNChatDialogueEngines>(KSShellEngines::current()));
}

void KNChatDialogueWiring::registerMessageCells() {
    using DataSource = KSChatDialogueDataSource;
    // The height function must belong to the same class as the cell, because the data source gets
    // the two as a pair.
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSTextReceiveCell>(), &KSTextReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSTextSendCell>(), &KSTextSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPromptCell>(), &KSPromptCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPhotoReceiveCell>(),
                                         &KSPhotoReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPhotoSendCell>(), &KSPhotoSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSAudioReceiveCell>(),
                                         &KSAudioReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSAudioSendCell>(), &KSAudioSendCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGifEmotionReceiveCell>(),
                                         &KSGifEmotionReceiveCell::rowHeight);
    DataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGifEmotionSendCell>(),
                                         &KSGifEmotionSendCell::rowHeight);
}
