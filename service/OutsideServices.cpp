/*
 * Answers the GET paths outside the web API: a fixed HTML page at "/", an address lookup at
 * "/cityjson" built from the peer's address, and generated JPEG pictures for paths of the form
 * "/W/H/". answer tries the two fixed paths first, then pictureSize. Any other path yields
 * nullopt, and a bad picture request gets a 400 envelope.
 */
#include "service/OutsideServices.h"

#include "service/JpegImage.h"
#include "service/OperationReply.h"
#include "service/RequestParams.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tally::service {
namespace {

// Accepts one to four decimal digits, so the value lies in 0..9999 and cannot overflow. No sign or
// space is allowed, but leading zeros are ("0640" is 640). Zero passes here and is refused later
// by JpegImage::gradient.
bool readSide(std::string_view text, int& out) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<ServiceAnswer> OutsideServices::answer(const std::string& path, const std::string& query,
                                                     const ServiceRequest& request) {
    using operations::codeBadParameter;
    using operations::envelope;
    using operations::fail;
    if (path == "/") {
        // The app's "官网" row points here when it is run against the stand-in: a small page, so
        // that the link leads somewhere real.
        ServiceAnswer answer;
        answer.contentType = "text/html; charset=utf-8";
        answer.body.emplace_back("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                 "<title>授权码服务</title></head><body>"
                                 "<h1>授权码服务</h1>"
                                 "<p>这是在本机运行的授权码服务替身，供应用在本地试用和测试。</p>"
                                 "<p>应用的接口位于 /auth/ 之下。</p>"
                                 "</body></html>\n");
        return answer;
    }
    if (path == "/cityjson") {
        // The address lookup answers a line of script; the app cuts the JSON out of it.
        nlohmann::json where = {{"cip", request.peerAddress}, {"cid", "00"}, {"cname", "本机"}};
        ServiceAnswer answer;
        answer.contentType = "application/javascript; charset=utf-8";
        answer.body.push_back("var returnCitySN = " + where.dump() + ";");
        return answer;
    }
    // "/W/H/" with an optional "random=N": a generated picture of that size.
    const auto size = pictureSize(path);
    if (!size) {
        return std::nullopt;
    }
    const auto [width, height] = *size;
    std::int64_t seed = 0;
    const std::optional<RequestParams> params = RequestParams::parse(query);
    // A query the parser refuses and a random value that integer rejects for 0..999 both give the
    // same 400. An absent random leaves the seed at 0.
    if (!params || (params->has("random") && !params->integer("random", 0, 999))) {
        return envelope(400, fail(codeBadParameter, "参数不正确：random"));
    }
    if (params->has("random")) {
        seed = *params->integer("random", 0, 999);
    }
    // The cast cannot narrow, since the seed is at most 999. A zero side, a side over maxSide, too
    // many pixels or an encoder failure all end here as one 400.
    std::optional<std::string> jpeg = JpegImage::gradient(width, height, static_cast<int>(seed));
    if (!jpeg) {
        return envelope(400, fail(codeBadParameter, "图片尺寸不正确"));
    }
    ServiceAnswer answer;
    answer.contentType = "image/jpeg";
    answer.body.push_back(std::move(*jpeg));
    return answer;
}

std::optional<std::pair<int, int>> OutsideServices::pictureSize(const std::string& path) {
    // The shortest picture path is "/1/1/", five characters.
    if (path.size() < 5 || path.front() != '/' || path.back() != '/') {
        return std::nullopt;
    }
    const std::string_view inner = std::string_view(path).substr(1, path.size() - 2);
    // Only the first slash splits: "/640/480/" gives 640 and 480, while "/1/2/3/" leaves "2/3" for
    // the height, which readSide refuses.
    const std::size_t slash = inner.find('/');
    int width = 0;
    int height = 0;
    if (slash == std::string_view::npos || !readSide(inner.substr(0, slash), width) ||
        !readSide(inner.substr(slash + 1), height)) {
        return std::nullopt;
    }
    return std::pair(width, height);
}

} // namespace tally::service
