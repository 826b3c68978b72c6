#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIButtonWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"

namespace {

constexpr double kProfileSide = 10;
constexpr double kProfileRowHeight = 30;
constexpr double kProfileTitleHeight = 28;
constexpr double kProfileButtonHeight = 36;

} // namespace

KNNProfileView::KNNProfileView(const gfx::Rect& frame) : ui::View(frame) {}

ui::ButtonPtr KNNProfileView::makeButton(const gfx::Rect& frame, const std::string& title, bool primary) {
    auto button = ui::Button::create(frame);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    button->setTitleColor(primary ? gfx::Color::whiteColor() : gfx::Color::white(0.25), ui::ControlStateNormal);
    const std::string key = primary ? "btn_blue_30" : "btn_white_30";
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key), ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key + "_hl"),
                               ui::ControlStateHighlighted);
    addSubview(button);
    return button;
}

void KNNProfileView::tellButton(int32_t buttonId) {
    if (const auto delegate = delegate_.lock(); delegate && model_) {
        delegate->nativeProfileViewButtonClicked(*model_, buttonId);
    }
}

ui::ButtonPtr KNNProfileView::buttonWithId(int32_t buttonId) const {
    for (const auto& [id, button] : buttons_) {
        if (id == buttonId) {
            return button;
        }
    }
    return nullptr;
}

double KNNProfileView::addRelationButtons(double top) {
    buttons_.clear();
    acceptButton_ = nullptr;
    denyButton_ = nullptr;
    if (KCMainUser::getInstance()->isMainUserId(userId_)) {
        return top;
    }
    const double width = bounds().width() - 2 * kProfileSide;
    std::vector<std::pair<int32_t, std::string>> entries;
    if (model_->hasRequest() && !isFriend_) {
        entries = {{kAcceptButton, "接受好友申请"}, {kDenyButton, "忽略"}};
    } else if (!isFriend_ && !nearby_) {
        entries = {{kAddFriendButton, "加为好友"}, {kChatButton, "聊天"}};
    } else {
        entries = {{kChatButton, "聊天"}};
    }
    const double gap = 10;
    const double each = (width - gap * static_cast<double>(entries.size() - 1)) / static_cast<double>(entries.size());
    double x = kProfileSide;
    for (const auto& [id, title] : entries) {
        auto button = makeButton(gfx::Rect(x, top, each, kProfileButtonHeight), title, buttons_.empty());
        std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [buttonId = id](KNNProfileView& view, ui::Control&) { view.tellButton(buttonId); }));
        if (id == kAcceptButton) {
            acceptButton_ = button;
        } else if (id == kDenyButton) {
            denyButton_ = button;
        }
        buttons_.emplace_back(id, std::move(button));
        x += each + gap;
    }
    return top + kProfileButtonHeight + 12;
}

ui::ViewPtr KNNProfileView::rowsBlock(gfx::Point origin, double width,
                                      const std::vector<std::pair<std::string, std::string>>& rows, double rowHeight) {
    const auto skin = KCResManager::getInstance();
    auto block = ui::View::create(gfx::Rect(origin.x, origin.y, width, rowHeight * static_cast<double>(rows.size())));
    block->setBackgroundColor(gfx::Color::whiteColor());
    block->layer()->setCornerRadius(5);
    block->layer()->setBorderWidth(1);
    block->layer()->setBorderColor(gfx::Color::white(0.85));
    double rowTop = 0;
    for (const auto& [label, value] : rows) {
        auto name = ui::Label::create(gfx::Rect(10, rowTop, 70, rowHeight));
        skin->setLabel(name.get(), "5ListViceLabel");
        name->setFont(gfx::Font::systemFont(13));
        name->setBackgroundColor(gfx::Color::clearColor());
        name->setText(label);
        block->addSubview(name);
        auto text = ui::Label::create(gfx::Rect(84, rowTop, width - 94, rowHeight));
        skin->setLabel(text.get(), "4ListMainLabel");
        text->setFont(gfx::Font::systemFont(14));
        text->setBackgroundColor(gfx::Color::clearColor());
        text->setText(value);
        block->addSubview(text);
        rowTop += rowHeight;
    }
    return block;
}

double KNNProfileView::addNewestPhotos(double top) {
    const base::Array& photos = model_->newestPhotoItems();
    if (photos.empty()) {
        return top;
    }
    const double width = bounds().width();
    auto title = ui::Label::create(gfx::Rect(kProfileSide, top, width - 2 * kProfileSide, kProfileTitleHeight));
    title->setBackgroundColor(gfx::Color::clearColor());
    KCResManager::getInstance()->setLabel(title.get(), "_homePageDescribeCellColor");
    title->setFont(gfx::Font::boldSystemFont(14));
    title->setText("最近照片");
    addSubview(title);
    top += kProfileTitleHeight + rowMargin_;
    // Four to a row, square, the gaps as wide as the side margins.
    constexpr int kColumns = 4;
    const double side = (width - kProfileSide * (kColumns + 1)) / kColumns;
    for (size_t i = 0; i < photos.size(); ++i) {
        const double x = kProfileSide + static_cast<double>(i % kColumns) * (side + kProfileSide);
        const double y = top + static_cast<double>(i / kColumns) * (side + kProfileSide);
        auto picture = ui::Button::create(gfx::Rect(x, y, side, side));
        picture->setBackgroundColor(gfx::Color::white(0.9));
        picture->setClipsToBounds(true);
        const base::Value& photo = photos[i];
        const std::string url(photo["main_url"].asString().value_or(photo["tiny_url"].asString().value_or("")));
        UIButtonWebCache::setBackgroundImageWithURL(picture, url);
        std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
        picture->addTarget(this, ui::ControlEventTouchUpInside, [weak, index = static_cast<int32_t>(i)](ui::Control&) {
            const auto view = weak.lock();
            if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
                delegate->nativeProfileViewPhotoClicked(*view, index);
            }
        });
        addSubview(picture);
        photoButtons_.push_back(std::move(picture));
    }
    const size_t rows = (photos.size() + kColumns - 1) / kColumns;
    return top + static_cast<double>(rows) * (side + kProfileSide);
}

void KNNProfileView::load(const std::shared_ptr<KNNProfileModel>& model) {
    model_ = model;
    for (const auto& subview : std::vector<ui::ViewPtr>(subviews())) {
        subview->removeFromSuperview();
    }
    friendsButtons_.clear();
    editButtons_.clear();
    photoButtons_.clear();
    if (!model_) {
        return;
    }
    auto skin = KCResManager::getInstance();
    const double width = bounds().width();
    double top = 12 + rowMargin_;
    // The friend counts, side by side.
    std::vector<std::pair<int32_t, std::string>> counts{{1, "好友 " + std::to_string(model_->friendCount())}};
    if (!KCMainUser::getInstance()->isMainUserId(userId_)) {
        counts.emplace_back(2, "共同好友 " + std::to_string(model_->shareFriendCount()));
    }
    const double countWidth = (width - 2 * kProfileSide - 10) / 2;
    double x = kProfileSide;
    for (const auto& [kind, title] : counts) {
        auto button = makeButton(gfx::Rect(x, top, countWidth, kProfileButtonHeight), title, false);
        std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
        button->addTarget(this, ui::ControlEventTouchUpInside, [weak, kind = kind](ui::Control&) {
            const auto view = weak.lock();
            if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
                delegate->nativeProfileViewFriendsItemClicked(*view, kind);
            }
        });
        friendsButtons_.push_back(std::move(button));
        x += countWidth + 10;
    }
    top += kProfileButtonHeight + 12;
    top = addRelationButtons(top);
    const bool own = KCMainUser::getInstance()->isMainUserId(userId_);
    for (const KNNProfileModel::Section& section : model_->sections()) {
        auto title = ui::Label::create(gfx::Rect(kProfileSide, top, width - 2 * kProfileSide, kProfileTitleHeight));
        title->setBackgroundColor(gfx::Color::clearColor());
        skin->setLabel(title.get(), "_homePageDescribeCellColor");
        title->setFont(gfx::Font::boldSystemFont(14));
        title->setText(section.title);
        addSubview(title);
        if (own) {
            auto edit = makeButton(gfx::Rect(width - kProfileSide - 56, top + 2, 56, kProfileTitleHeight - 4),
                                   section.rows.empty() ? "添加" : "编辑", false);
            edit->titleLabel()->setFont(gfx::Font::systemFont(13));
            edit->setTag(section.tag);
            std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
            edit->addTarget(this, ui::ControlEventTouchUpInside, [weak, tag = section.tag](ui::Control&) {
                const auto view = weak.lock();
                if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
                    delegate->nativeProfileViewUpdate(*view, tag);
                }
            });
            editButtons_.push_back(std::move(edit));
        }
        top += kProfileTitleHeight;
        // The own profile's empty section says so, under its add button.
        std::vector<std::pair<std::string, std::string>> rows = section.rows;
        if (rows.empty()) {
            rows.emplace_back("", "尚未填写");
        }
        auto block = rowsBlock(gfx::Point(kProfileSide, top), width - 2 * kProfileSide, rows, kProfileRowHeight);
        addSubview(block);
        top += block->frame().height() + 8;
    }
    if (nearby_) {
        top = addNewestPhotos(top);
    }
    gfx::Rect grown = frame();
    grown.size.height = top + 4;
    setFrame(grown);
    if (const auto delegate = delegate_.lock()) {
        delegate->nativeProfileViewFrameChanged(*this);
    }
}

void KNNProfileView::updateFriendReqInfo(int32_t state) {
    if (state == 6) {
        load(model_);
        return;
    }
    if ((state != 4 && state != 5) || !acceptButton_ || !denyButton_) {
        return;
    }
    const gfx::Rect left = acceptButton_->frame();
    const gfx::Rect right = denyButton_->frame();
    acceptButton_->removeFromSuperview();
    denyButton_->removeFromSuperview();
    std::erase_if(buttons_,
                  [](const auto& entry) { return entry.first == kAcceptButton || entry.first == kDenyButton; });
    auto done = makeButton(gfx::Rect(left.x(), left.y(), right.maxX() - left.x(), left.height()),
                           state == 4 ? "已经接受此好友申请" : "已经忽略此好友申请", false);
    done->setEnabled(false);
    acceptButton_ = nullptr;
    denyButton_ = nullptr;
}
