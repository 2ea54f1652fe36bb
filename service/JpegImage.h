#pragma once

#include <optional>
#include <string>

namespace tally::service {

// The stand-in of the random-image service: a calm colour gradient, different for every seed,
// as a baseline JPEG.
class JpegImage {
public:
    static constexpr int maxSide = 2048;
    // Pixels of one picture at most (1024 x 1024), so that each costs little time and memory:
    // anyone may ask for one, no session needed.
    static constexpr long maxPixels = 1024L * 1024L;

    // nullopt for a side outside 1..maxSide, more than maxPixels, or when the encoder fails.
    static std::optional<std::string> gradient(int width, int height, int seed);
};

} // namespace tally::service
