/*
 * Builds Replies for operations and turns them into ServiceAnswers. envelope writes the code,
 * message and any tree data as one JSON text, or splices that text around pre-written pieces or a
 * stream. storeFailureAnswer maps a refused database change to a 503, 507 or 500 envelope.
 */
#include "service/OperationReply.h"

#include <sqlite3.h>

namespace tally::service::operations {

Reply fail(int code, std::string message) {
    return Reply{code, std::move(message), nullptr, {}, {}, {}};
}

Reply ok(std::string message, nlohmann::json data) {
    return Reply{codeOk, std::move(message), std::move(data), {}, {}, {}};
}

Reply okPieces(std::string message, std::vector<std::string> dataPieces) {
    return Reply{codeOk, std::move(message), nullptr, {}, std::move(dataPieces), {}};
}

Reply okStream(std::string message, std::shared_ptr<AnswerStream> dataStream) {
    return Reply{codeOk, std::move(message), nullptr, {}, {}, std::move(dataStream)};
}

ServiceAnswer envelope(int status, Reply reply) {
    nlohmann::json body = {{"code", reply.code}, {"message", reply.message}};
    if (!reply.data.is_null()) {
        body["data"] = std::move(reply.data);
    }
    ServiceAnswer answer;
    answer.status = status;
    // Compact output, and invalid UTF-8 in any string is replaced rather than making dump throw.
    std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (reply.dataPieces.empty() && !reply.dataStream) {
        answer.body.push_back(std::move(text));
    } else {
        // The data text is not copied: the head goes in front of its pieces or stream, the
        // close after them.
        text.back() = ',';
        text += "\"data\":";
        answer.body.reserve(reply.dataPieces.size() + 2);
        answer.body.push_back(std::move(text));
        for (std::string& piece : reply.dataPieces) {
            answer.body.push_back(std::move(piece));
        }
        if (reply.dataStream) {
            // With a stream, the closing brace must follow the stream's last text, so it is handed
            // to the stream instead of the body.
            reply.dataStream->endWith("}");
            answer.stream = std::move(reply.dataStream);
        } else {
            answer.body.emplace_back("}");
        }
    }
    answer.setCookie = std::move(reply.setCookie);
    return answer;
}

ServiceAnswer storeFailureAnswer(int sqliteResult) {
    switch (sqliteResult & 0xff) { // the primary result of an extended one
    // For example, SQLITE_BUSY_SNAPSHOT masks to SQLITE_BUSY and gets the retry answer.
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        ServiceAnswer busy = envelope(503, fail(codeBusy, "服务器繁忙，请稍后再试"));
        busy.retryAfterSeconds = busyRetryAfterSeconds;
        return busy;
    }
    case SQLITE_FULL:
        return envelope(507, fail(codeStorageFull, "服务器存储空间已满，暂时无法保存，请稍后再试"));
    default:
        return envelope(500, fail(codeInternal, "服务器内部错误，请稍后再试"));
    }
}

} // namespace tally::service::operations
