#include "KNClasses/Chat/Dialogue/KNChatDialogueWiring.h"

#include "KNClasses/Chat/Dialogue/KSStyleSheet.h"
#include "KNClasses/Shell/KSShellWiring.h"

#include <memory>

namespace {

// The launch engines with the style sheet added; the audio set-up stays with whoever installed it.
class KNChatDialogueEngines final : public KSShellEngines {
public:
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
        KSStyleSheet::install();
    }

private:
    std::shared_ptr<KSShellEngines> others_;
};

} // namespace

void KNChatDialogueWiring::install() {
    KSShellEngines::install(std::make_shared<KNChatDialogueEngines>(KSShellEngines::current()));
}
