/*
 * Binds buttons to the image manager through one private step, request(), to which the public
 * setters forward with defaults for what they leave out. That step takes the button's asker,
 * cancels its earlier requests, sets the placeholder and starts the download. Pictures come back
 * through the asker to showOnButton(), which reads from the request's user object whether they
 * belong to the image or the background. The choice travels with the request because a button has
 * a single asker, and so a single apply function, for both kinds.
 */
#include "core/Picwell/UIButtonWebCache.h"

#include "core/Picwell/PicwellViewAsker.h"

namespace {

constexpr std::string_view kButtonTypeKey = "type";
constexpr std::string_view kBackgroundType = "background";

// The picture is shared by the three states, so a null one is also passed on for each of them.
void setForStates(ui::Button& button, const gfx::ImagePtr& image, bool background) {
    for (unsigned state : {ui::ControlStateNormal, ui::ControlStateSelected, ui::ControlStateHighlighted}) {
        if (background) {
            button.setBackgroundImage(image, state);
        } else {
            button.setImage(image, state);
        }
    }
}

// The cast relies on this function being given to forView() together with a button, as request()
// does. A user object without the type key does not compare equal to "background", so the picture
// goes to the foreground.
void showOnButton(ui::View& view, const gfx::ImagePtr& image, const base::Value& userInfo) {
    setForStates(static_cast<ui::Button&>(view), image, userInfo[kButtonTypeKey].asString() == kBackgroundType);
}

} // namespace

// Works in a fixed order: asker, cancel, placeholder, download. A null button ends it before
// anything is touched, and then neither block is called.
void UIButtonWebCache::request(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                               PicwellOptions options, Success success, Failure failure, bool background) {
    if (!button) {
        return;
    }
    auto manager = PicwellManager::sharedManager();
    auto asker = PicwellViewAsker::forView(button, showOnButton);
    // Cancelling comes before the placeholder and the new download: done later, it would drop the
    // new request too, since both use the same asker.
    manager->cancelForDelegate(asker);
    setForStates(*button, placeholder, background);
    // An empty URL still cancels the old requests and leaves the placeholder showing; it starts no
    // download and calls neither block.
    if (url.empty()) {
        return;
    }
    base::Value userInfo;
    // Only background requests carry the key; a foreground request sends an empty value.
    // showOnButton() reads the same key, so the two must change together.
    if (background) {
        userInfo.set(std::string(kButtonTypeKey), base::Value(kBackgroundType));
    }
    manager->downloadWithURL(url, asker, options, std::move(userInfo), std::move(success), std::move(failure));
}

// The foreground setters pass false as the last argument; options left out become 0, and a
// placeholder or blocks left out become nullptr.
void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url) {
    request(button, url, nullptr, 0, nullptr, nullptr, false);
}

void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder) {
    request(button, url, std::move(placeholder), 0, nullptr, nullptr, false);
}

void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                       PicwellOptions options) {
    request(button, url, std::move(placeholder), options, nullptr, nullptr, false);
}

void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url, Success success,
                                       Failure failure) {
    request(button, url, nullptr, 0, std::move(success), std::move(failure), false);
}

void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                       Success success, Failure failure) {
    request(button, url, std::move(placeholder), 0, std::move(success), std::move(failure), false);
}

void UIButtonWebCache::setImageWithURL(const ButtonPtr& button, std::string_view url, gfx::ImagePtr placeholder,
                                       PicwellOptions options, Success success, Failure failure) {
    request(button, url, std::move(placeholder), options, std::move(success), std::move(failure), false);
}

// The background setters mirror the foreground ones and differ in passing true. They share the
// asker, so setting a background cancels a foreground load still under way on the same button.
void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url) {
    request(button, url, nullptr, 0, nullptr, nullptr, true);
}

void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url,
                                                 gfx::ImagePtr placeholder) {
    request(button, url, std::move(placeholder), 0, nullptr, nullptr, true);
}

void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url,
                                                 gfx::ImagePtr placeholder, PicwellOptions options) {
    request(button, url, std::move(placeholder), options, nullptr, nullptr, true);
}

void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url, Success success,
                                                 Failure failure) {
    request(button, url, nullptr, 0, std::move(success), std::move(failure), true);
}

void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url,
                                                 gfx::ImagePtr placeholder, Success success, Failure failure) {
    request(button, url, std::move(placeholder), 0, std::move(success), std::move(failure), true);
}

void UIButtonWebCache::setBackgroundImageWithURL(const ButtonPtr& button, std::string_view url,
                                                 gfx::ImagePtr placeholder, PicwellOptions options, Success success,
                                                 Failure failure) {
    request(button, url, std::move(placeholder), options, std::move(success), std::move(failure), true);
}

// Uses existing() rather than forView(), so cancelling on a button that never asked makes no
// asker. The pictures already set stay as they are.
void UIButtonWebCache::cancelCurrentImageLoad(const ui::Button& button) {
    if (auto asker = PicwellViewAsker::existing(button)) {
        PicwellManager::sharedManager()->cancelForDelegate(asker);
    }
}
