#pragma once

#include <optional>
#include <string>

namespace tally::service {

// The stand-in of the random-image service: a calm colour gradient, different for every seed,
// as a baseline JPEG.
class JpegImage {
public:
    static constexpr int maxSide = 2048;

    // nullopt for a side outside 1..maxSide or when the encoder fails.
    static std::optional<std::string> gradient(int width, int height, int seed);
};

} // namespace tally::service
