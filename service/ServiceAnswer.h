#pragma once

#include <string>

namespace tally::service {

// One HTTP answer: status, media type, body and, after a correct security code, the session
// cookie.
struct ServiceAnswer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::string setCookie;
};

} // namespace tally::service
