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
constexpr int codeBusy = 503;
constexpr int codeStorageFull = 507;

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

// What a change that the database refused is told (it was rolled back either way): a database
// held by another process past the wait, or a full disk, passes, so the client is told to try
// again later (503 with Retry-After, or 507) instead of being told that something is broken.
ServiceAnswer storeFailureAnswer(int sqliteResult);
// What a client is asked to wait after the database stayed busy past its wait.
constexpr int busyRetryAfterSeconds = 5;

} // namespace tally::service::operations
