#pragma once

#include "service/ServiceAnswer.h"
#include "service/ServiceRequest.h"

#include <optional>
#include <string>
#include <utility>

namespace tally::service {

// The small outside services the app calls besides the web API, played by the stand-in too: a
// home page at "/", the client-address lookup at "/cityjson", and generated pictures at
// "/W/H/?random=N".
class OutsideServices {
public:
    // The answer of a GET for that path, or nullopt when no outside service has that path.
    static std::optional<ServiceAnswer> answer(const std::string& path, const std::string& query,
                                               const ServiceRequest& request);
    // The width and height of a picture path "/W/H/", or nullopt for any other path.
    static std::optional<std::pair<int, int>> pictureSize(const std::string& path);
};

} // namespace tally::service
