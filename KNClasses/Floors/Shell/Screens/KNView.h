#pragma once
// The base view of the client: it follows skin changes from creation to destruction. Subclasses restyle in
// changeSkinAction, after which the skin manager lays them out again.
//
// Registration needs shared ownership: make views with KNView::make<T>(...) (or create()), which registers at
// once; a view made another way registers when it first joins a superview.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "platform/ui/View.h"

#include <memory>
#include <utility>

class KNView : public ui::View, public KCResChangeSkinProtocol {
public:
    static std::shared_ptr<KNView> create(const gfx::Rect& frame = {}) { return make<KNView>(frame); }
    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        view->registerForSkinChanges();
        return view;
    }

    explicit KNView(const gfx::Rect& frame = {});
    ~KNView() override;

    // Does nothing; subclasses restyle themselves here.
    void changeSkinAction(KCResManager& manager) override { (void)manager; }
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Layout; }
    // Subclasses that override it call this one.
    void didMoveToSuperview() override;

    void registerForSkinChanges();
    bool isRegisteredForSkinChanges() const { return skinRegistration_.isRegistered(); }

private:
    KNSkinRegistration skinRegistration_;
};
