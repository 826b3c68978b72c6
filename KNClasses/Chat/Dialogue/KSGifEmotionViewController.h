#pragma once
// One animated emoticon alone, playing in the middle of the screen over the chat background.
//
// Main thread.

#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include <string>

class KSGifEmotionViewController : public KNNavigationViewController {
public:
    void initWithFile(std::string path) { fileName_ = std::move(path); }
    const std::string& fileName() const { return fileName_; }
    const std::shared_ptr<KNGifImageView>& gifImageView() const { return gifImageView_; }

    void viewDidLoad() override;

private:
    std::string fileName_;
    std::shared_ptr<KNGifImageView> gifImageView_;
};
