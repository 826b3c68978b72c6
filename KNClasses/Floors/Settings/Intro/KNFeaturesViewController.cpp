/*
 * Builds a sideways pager of full-screen pictures whose last page carries the start button, and
 * closes it with an animation. loadView creates the views, and scrollViewDidScroll turns the
 * offset into a page and has showPicturesNear fill in the pictures around it. The status bar is
 * hidden from construction and the pop-ups are switched off in viewDidLoad; startExperiences
 * undoes both before the animation, whose end runs closed. Unloading the view drops the views
 * together with the record of which pictures were read, so that loadView can start afresh.
 */
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"

#include "KNClasses/Floors/Settings/Intro/KVFeatureIntroView.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The position in this list is the page index used by pictures_ and read_, so the order here is
// the order on screen.
constexpr std::string_view kPageNames[KNFeaturesViewController::kPageCount] = {"introduced_1", "introduced_2",
                                                                               "introduced_3", "introduced_4"};

void postPopUps(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNFeaturesViewController::kMessagePopShowNotification,
                                                   std::make_shared<base::Value>(state));
}

// The raw file of a bundle resource, at scale 1 whatever its name says.
gfx::ImagePtr rawBundlePng(const std::string& name) {
    const auto path = KLBundle::pathForResource(name, "png");
    if (!path) {
        return nullptr;
    }
    const auto bytes = base::AtomicFile::read(*path);
    // A missing, unreadable or empty file gives nullptr, which sends pageImage on to its
    // fallbacks.
    return bytes && !bytes->empty() ? gfx::ImageDecoder::decode(*bytes, 1.0) : nullptr;
}

} // namespace

std::shared_ptr<KNFeaturesViewController> KNFeaturesViewController::create() {
    return std::make_shared<KNFeaturesViewController>();
}

KNFeaturesViewController::KNFeaturesViewController() {
    ui::Application::sharedInstance().setStatusBarHidden(true);
}

// The scroll view can outlive this screen, for example while the closing animation holds it, so it
// must stop calling back here.
KNFeaturesViewController::~KNFeaturesViewController() {
    if (scrollView_) {
        scrollView_->setDelegate({});
    }
}

// The comparison is exact, so any other size, larger ones included, gets the plain pictures and
// the lower button rise. A 320 x 568 screen at scale 2 meets both conditions, as 320 * 2 = 640 and
// 568 * 2 = 1136.
bool KNFeaturesViewController::isTallScreen() {
    const gfx::Size size = gfx::Screen::size();
    const double scale = gfx::Screen::scale();
    return (size.width == 320 && size.height == 568) || (size.width * scale == 640 && size.height * scale == 1136);
}

// For "introduced_2" on a tall screen this tries the raw file "introduced_2_iphone5.png", then
// introImageNamed with that same name, then introImageNamed with "introduced_2". On other screens
// it tries "introduced_2.png", then "introduced_2". The result is nullptr when all of them fail.
gfx::ImagePtr KNFeaturesViewController::pageImage(std::string_view page) {
    const bool tall = isTallScreen();
    const std::string name = tall ? std::string(page) + "_iphone5" : std::string(page);
    gfx::ImagePtr image = tall ? rawBundlePng(name) : KCResManager::bundleImageNamed(name + ".png");
    if (!image) {
        image = KVFeatureIntroView::introImageNamed(name);
    }
    if (!image && tall) {
        image = KVFeatureIntroView::introImageNamed(page);
    }
    return image;
}

void KNFeaturesViewController::loadView() {
    KNMemoryWarningViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    const double w = screen.width;
    const double h = screen.height;
    view()->setFrame({0, 0, w, h});

    scrollView_ = ui::ScrollView::create({0, 0, w, h});
    scrollView_->setPagingEnabled(true);
    scrollView_->setContentSize({w * kPageCount, h});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBounces(false);
    scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(sharedFromThis()));
    scrollView_->setBackgroundColor(gfx::Color::rgba(0.96, 0.96, 0.96, 0.96));
    view()->addSubview(scrollView_);

    // Pages lie side by side: at a width of 320 the content is 1280 wide, the plain pictures start
    // at 0, 320 and 640, and the last page at 960.
    for (int i = 0; i < kPageCount - 1; ++i) {
        pictures_[size_t(i)] = ui::ImageView::create({w * i, 0, w, h});
        scrollView_->addSubview(pictures_[size_t(i)]);
    }
    scrollView_->addSubview(theLastView({w * (kPageCount - 1), 0, w, h}));
    // Fills pages 0 and 1 directly, since no scroll has happened yet. It must follow the creation
    // of the image views, because showPicturesNear skips empty slots.
    showPicturesNear(0);

    pageControl_ = ui::PageControl::create({0, h - 22, 320, 10});
    pageControl_->setEnabled(false);
    // Counts the pages as the scroll view's subviews, so all pages must have been added before
    // this.
    pageControl_->setNumberOfPages(int(scrollView_->subviews().size()));
    pageControl_->setCurrentPage(0);
    pageControl_->setHidden(true);
    view()->addSubview(pageControl_);
}

std::shared_ptr<ui::View> KNFeaturesViewController::theLastView(const gfx::Rect& frame) {
    const double w = frame.width();
    const double h = frame.height();
    auto last = ui::View::create(frame);
    // Stored with the other pages' image views, so that showPicturesNear fills this picture in the
    // same way.
    pictures_[kPageCount - 1] = ui::ImageView::create({0, 0, w, h});
    last->addSubview(pictures_[kPageCount - 1]);

    const double rise = isTallScreen() ? kStartButtonRiseTall : kStartButtonRise;
    // Centred: at a width of 320 the left edge is (320 - 178.5) / 2 = 70.75. The top is 568 - 72 =
    // 496 on a tall screen and 480 - 60 = 420 on a 480-point one.
    startButton_ = ui::Button::create({(w - kStartButtonWidth) / 2, h - rise, kStartButtonWidth, kStartButtonHeight});
    const auto skin = KCResManager::sharedInstance();
    startButton_->setBackgroundImage(skin->imageForKey("button"), ui::ControlStateNormal);
    startButton_->setBackgroundImage(skin->imageForKey("button_press"), ui::ControlStateHighlighted);
    const std::weak_ptr<KNFeaturesViewController> weak =
        std::static_pointer_cast<KNFeaturesViewController>(sharedFromThis());
    // The screen owns the button, so a strong reference in its handler would keep both alive for
    // ever.
    startButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNFeaturesViewController& self, ui::Control&) { self.startExperiences(); }));
    last->addSubview(startButton_);
    return last;
}

void KNFeaturesViewController::showPicturesNear(int page) {
    // Each picture is a full screen of pixels: a page is read when it or its neighbour shows, once.
    for (int i = std::max(0, page - 1); i <= std::min(kPageCount - 1, page + 1); ++i) {
        if (pictures_[size_t(i)] && !read_[size_t(i)]) {
            // Marked before the read, so a picture that cannot be found is not looked for again on
            // every scroll step.
            read_[size_t(i)] = true;
            pictures_[size_t(i)]->setImage(pageImage(kPageNames[i]));
        }
    }
}

void KNFeaturesViewController::viewDidLoad() {
    KNMemoryWarningViewController::viewDidLoad();
    postPopUps(kPopUpsOff);
}

bool KNFeaturesViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const {
    return orientation == ui::InterfaceOrientation::Portrait;
}

void KNFeaturesViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double width = scrollView.bounds().width();
    // The page control is missing until loadView has nearly finished and again after an unload;
    // the width is a divisor below.
    if (!pageControl_ || width <= 0) {
        return;
    }
    const double x = scrollView.contentOffset().x;
    // Rounds to the nearest page, switching at the half-way point. At a width of 320, offset 150
    // gives floor(-0.03) + 1 = 0 and offset 170 gives floor(0.03) + 1 = 1.
    const int page = int(std::floor((x - width / 2) / width)) + 1;
    pageControl_->setCurrentPage(page);
    showPicturesNear(page);
}

void KNFeaturesViewController::startExperiences() {
    // A second press while the pages fade changes nothing.
    if (closing_) {
        return;
    }
    closing_ = true;
    ui::Application::sharedInstance().setStatusBarHidden(false);
    postPopUps(kPopUpsOn);
    const std::weak_ptr<KNFeaturesViewController> weak =
        std::static_pointer_cast<KNFeaturesViewController>(sharedFromThis());
    // The animation holds the scroll view itself, while its completion holds the screen only
    // weakly: if the screen has gone by then, closed does not run.
    const auto pages = scrollView_;
    ui::View::animate(
        kCloseDuration,
        [pages] {
            if (pages) {
                pages->setAlpha(kCloseAlpha);
                pages->setTransform(gfx::AffineTransform::makeScale(kCloseScale, kCloseScale));
            }
        },
        base::bindWeak(weak, [](KNFeaturesViewController& self, bool) { self.closed(); }));
}

// The delegate hears first and the dismissal follows. Without isFirst_ a delegate that is set is
// not told.
void KNFeaturesViewController::closed() {
    // The delegate may replace the stack this screen is presented over; keep it until it has gone.
    const auto keep = sharedFromThis();
    if (const auto listener = isFirst_ ? delegate_.lock() : nullptr) {
        listener->startExperience(*this);
    }
    dismissModalViewControllerAnimated(false);
}

void KNFeaturesViewController::kelvorViewDidUnload() {
    if (scrollView_) {
        scrollView_->setDelegate({});
    }
    scrollView_.reset();
    pageControl_.reset();
    startButton_.reset();
    pictures_ = {};
    // Must be cleared along with pictures_; otherwise a reloaded view would take its new, empty
    // image views for filled ones and stay blank.
    read_ = {};
    KNMemoryWarningViewController::kelvorViewDidUnload();
}
