#pragma once
// The client's own five tone looks. Each is one formula per pixel of the photo's colour and of its distance d
// from the centre (0 in the middle, 1 in the corners), evaluated here on the CPU: `colourAt` is that formula
// (channels 0..1 in and out) and `imageByFilteringImage` runs it over a photo.

#include "platform/gfx/Image.h"

#include <array>

using KVColour = std::array<double, 3>;

// A weight that rises through five bands: band i is widths[i] wide and adds increments[i] / 10; past the
// fourth band it keeps the fifth band's slope.
double KVRadialWeight(double d, const std::array<double, 5>& widths, const std::array<double, 5>& increments);

class KVToneFilter {
public:
    virtual ~KVToneFilter() = default;
    virtual KVColour colourAt(KVColour colour, double d) const = 0;
    // The photo's pixels through colourAt; an opaque picture of the same pixel size, nullptr without memory.
    gfx::ImagePtr imageByFilteringImage(const gfx::ImagePtr& photo) const;

protected:
    // How far a pixel lies from the centre: the texture distance times this.
    virtual double cornerScale() const;
};

class KVProFilter : public KVToneFilter {
public:
    KVColour colourAt(KVColour colour, double d) const override;
};

// Amaro and Rise share their steps and differ in their curves and in the width of their second weight.
class KVCurvesToneFilter : public KVToneFilter {
public:
    using Cubic = std::array<double, 4>;
    struct Curves {
        std::array<Cubic, 3> set1;
        Cubic common1;
        std::array<Cubic, 3> set2;
        Cubic common2;
        std::array<Cubic, 3> set3;
        std::array<double, 5> secondWidths;
    };
    explicit KVCurvesToneFilter(const Curves& curves) : curves_(curves) {}
    KVColour colourAt(KVColour colour, double d) const override;

private:
    const Curves& curves_;
};

class KVAmaroFilter : public KVCurvesToneFilter {
public:
    KVAmaroFilter();
};

class KVRiseFilter : public KVCurvesToneFilter {
public:
    KVRiseFilter();
};

class KVFoodFilter : public KVToneFilter {
public:
    KVColour colourAt(KVColour colour, double d) const override;
};

class KVCangsangFilter : public KVToneFilter {
public:
    KVColour colourAt(KVColour colour, double d) const override;

protected:
    double cornerScale() const override { return 1.414; }
};
