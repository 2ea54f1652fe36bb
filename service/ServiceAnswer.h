#pragma once

#include "service/AnswerStream.h"

#include <memory>
#include <string>
#include <vector>

namespace tally::service {

// One HTTP answer: status, media type, body and, after a correct security code, the session
// cookie. The body is the texts of `body` one after another, then, for a long list, what
// `stream` makes while the answer is sent (its length is not known before).
struct ServiceAnswer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::string> body;
    std::shared_ptr<AnswerStream> stream;
    std::string setCookie;
    int retryAfterSeconds = 0; // sent as Retry-After when above 0
};

} // namespace tally::service
