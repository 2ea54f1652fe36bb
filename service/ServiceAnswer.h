#pragma once

#include <string>
#include <vector>

namespace tally::service {

// One HTTP answer: status, media type, body and, after a correct security code, the session
// cookie. The body is the texts of `body` one after another: one text for most answers, pieces
// for a long list, which is never joined into one more copy.
struct ServiceAnswer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::string> body;
    std::string setCookie;
    int retryAfterSeconds = 0; // sent as Retry-After when above 0
};

} // namespace tally::service
