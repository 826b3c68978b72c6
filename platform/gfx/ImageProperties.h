#pragma once
// Names of the image property dictionaries and their keys, as the client reads and writes them (the
// platform's own names, without any platform prefix). Properties are base::Value dictionaries.
//
// Top level: PixelWidth, PixelHeight (stored pixels), Orientation (EXIF 1..8, only when the file says),
// HasAlpha, Depth, ColorModel, and the dictionaries "{TIFF}", "{Exif}", "{GPS}", "{GIF}", "{WebP}".

#include <string_view>

namespace gfx::prop {

inline constexpr std::string_view kPixelWidth = "PixelWidth";
inline constexpr std::string_view kPixelHeight = "PixelHeight";
inline constexpr std::string_view kOrientation = "Orientation";
inline constexpr std::string_view kHasAlpha = "HasAlpha";
inline constexpr std::string_view kDepth = "Depth";
inline constexpr std::string_view kColorModel = "ColorModel"; // "RGB" or "Gray"

inline constexpr std::string_view kTIFFDictionary = "{TIFF}";
inline constexpr std::string_view kExifDictionary = "{Exif}";
inline constexpr std::string_view kGPSDictionary = "{GPS}";
inline constexpr std::string_view kGIFDictionary = "{GIF}";
inline constexpr std::string_view kWebPDictionary = "{WebP}";

// {GIF} and {WebP}: file level LoopCount (0 endless) and HasGlobalColorMap; frame level DelayTime (as
// players clamp it) and UnclampedDelayTime (as stored), seconds.
inline constexpr std::string_view kLoopCount = "LoopCount";
inline constexpr std::string_view kHasGlobalColorMap = "HasGlobalColorMap";
inline constexpr std::string_view kDelayTime = "DelayTime";
inline constexpr std::string_view kUnclampedDelayTime = "UnclampedDelayTime";

// A few keys of the sub-dictionaries that the client names; Exif.cpp has the full table.
inline constexpr std::string_view kTIFFOrientation = "Orientation";
inline constexpr std::string_view kExifUserComment = "UserComment";
inline constexpr std::string_view kExifDateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view kGPSLatitude = "Latitude";
inline constexpr std::string_view kGPSLatitudeRef = "LatitudeRef";
inline constexpr std::string_view kGPSLongitude = "Longitude";
inline constexpr std::string_view kGPSLongitudeRef = "LongitudeRef";
inline constexpr std::string_view kGPSAltitude = "Altitude";
inline constexpr std::string_view kGPSAltitudeRef = "AltitudeRef";
inline constexpr std::string_view kGPSTimeStamp = "TimeStamp";
inline constexpr std::string_view kGPSDateStamp = "DateStamp";

} // namespace gfx::prop
