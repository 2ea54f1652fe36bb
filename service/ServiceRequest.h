#pragma once

#include <string>

namespace tally::service {

// One HTTP request as the service sees it: the raw target, untouched, and the few headers it
// reads.
struct ServiceRequest {
    std::string method;
    std::string target;
    std::string contentType;
    std::string cookie;
    std::string body;
    std::string peerAddress;
};

} // namespace tally::service
