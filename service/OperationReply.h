#pragma once

#include "service/ServiceAnswer.h"
#include "service/TallyStore.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tally::service::operations {

// Result codes of the envelope. 0 is success; the app shows every other code's message.
constexpr int codeOk = 0;
constexpr int codeBadParameter = 1;
constexpr int codeNotFound = 2;
constexpr int codeConflict = 3;
constexpr int codeNoSession = 401;
constexpr int codeUnknownPath = 404;
constexpr int codeWrongMethod = 405;
constexpr int codeLocked = 429;
constexpr int codeInternal = 500;

// What an operation returns: the envelope's code, message and data (null = no data). Data
// already written as JSON text comes as dataPieces instead, and a long list as dataStream, its
// JSON text read while the answer is sent.
struct Reply {
    int code = 0;
    std::string message;
    nlohmann::json data;
    std::string setCookie;
    std::vector<std::string> dataPieces;
    std::shared_ptr<AnswerStream> dataStream;
};

Reply fail(int code, std::string message);
Reply ok(std::string message, nlohmann::json data);
// Success with data already written as JSON text, in pieces sent one after another.
Reply okPieces(std::string message, std::vector<std::string> dataPieces);
// Success with data whose JSON text is read while the answer is sent (the long lists).
Reply okStream(std::string message, std::shared_ptr<AnswerStream> dataStream);

// The answer of a reply: {"code", "message"[, "data"]} with the given HTTP status.
ServiceAnswer envelope(int status, Reply reply);

} // namespace tally::service::operations
