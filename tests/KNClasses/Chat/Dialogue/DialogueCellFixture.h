#pragma once
// Message rows as the conversation shows them: each new row under the ones shown before, in the key window,
// with the test's recorder as its delegate.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/ui/Window.h"

#include <memory>
#include <string>

namespace dialoguetest {

template <class Recorder> class CellTest : public testsupport::ScreensTest {
protected:
    template <class Cell> std::shared_ptr<Cell> show(const KSChatMessagePtr& message) {
        auto cell = KSTableViewCell::make<Cell>(ui::TableViewCellStyle::Default, std::string(Cell::kClassName));
        cell->setDelegate(recorder);
        cell->setFrame({{0, top}, {320, Cell::rowHeight(*message, false)}});
        top += cell->frame().size.height;
        cell->setObject(std::make_shared<KSChatMessageRow>(message));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    double top = 0;
};

} // namespace dialoguetest
