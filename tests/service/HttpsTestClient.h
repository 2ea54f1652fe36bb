#pragma once

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <string>

namespace tally::servicetest {

// A small HTTPS client over libcurl for the service tests: puts exactly our path on the wire
// (the double slash included), trusts only the given CA and keeps the cookies the service sets,
// as the app's client does. A new object is a client started afresh: no cookies.
class HttpsTestClient {
public:
    struct Answer {
        long status = 0;
        std::string contentType;
        std::string body;
        std::string setCookie;
        std::string retryAfter;
        nlohmann::json json; // discarded when the body is no JSON
        int code() const {
            return json.is_object() && json["code"].is_number() ? json["code"].get<int>() : -1;
        }
        std::string message() const {
            return json.is_object() && json["message"].is_string() ? json["message"].get<std::string>() : "";
        }
        // A copy, so that a loop over the data of a temporary answer stays valid.
        nlohmann::json data() const {
            return json.is_object() && json.contains("data") ? json["data"] : nlohmann::json();
        }
    };

    HttpsTestClient(std::string base, std::string caFile) : m_base(std::move(base)), m_ca(std::move(caFile)) {
        m_curl = curl_easy_init();
        curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing loaded
    }
    ~HttpsTestClient() { curl_easy_cleanup(m_curl); }
    HttpsTestClient(const HttpsTestClient&) = delete;
    HttpsTestClient& operator=(const HttpsTestClient&) = delete;

    // target is the path and query as they go on the wire, e.g. "//auth/queryTallyApi?id=1".
    Answer send(const std::string& method, const std::string& target, const std::string& body = {},
                const std::string& contentType = "application/x-www-form-urlencoded") {
        Answer answer = sendUnparsed(method, target, body, contentType);
        answer.json = nlohmann::json::parse(answer.body, nullptr, false);
        return answer;
    }
    // The same without reading the body as JSON (benchmarks parse it outside their timing).
    Answer sendUnparsed(const std::string& method, const std::string& target, const std::string& body = {},
                        const std::string& contentType = "application/x-www-form-urlencoded") {
        Answer answer;
        const std::string url = m_base + target;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_ca.c_str());
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, m_timeoutSeconds);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_slist* headers = nullptr;
        if (method == "POST" || method == "PUT") {
            curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        } else {
            curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        }
        if (!m_extraHeader.empty()) {
            headers = curl_slist_append(headers, m_extraHeader.c_str());
        }
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &HttpsTestClient::collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &HttpsTestClient::header);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &answer);
        const CURLcode rc = curl_easy_perform(m_curl);
        curl_slist_free_all(headers);
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
        if (rc != CURLE_OK) {
            answer.body = curl_easy_strerror(rc);
            return answer;
        }
        char* type = nullptr;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &answer.status);
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_TYPE, &type);
        answer.contentType = type ? type : "";
        return answer;
    }

    Answer get(const std::string& target) { return send("GET", target); }
    // How long a request may take in all; 30 s unless set.
    void setTimeout(long seconds) { m_timeoutSeconds = seconds; }
    // Sends this header line ("Name: value") with every request.
    void addHeader(std::string line) { m_extraHeader = std::move(line); }
    // Holds the client to one TLS version range (CURL_SSLVERSION_* values) and, for TLS 1.2 and
    // older, to an OpenSSL cipher list.
    void restrictTls(long versions, const std::string& ciphers) {
        curl_easy_setopt(m_curl, CURLOPT_SSLVERSION, versions);
        if (!ciphers.empty()) {
            curl_easy_setopt(m_curl, CURLOPT_SSL_CIPHER_LIST, ciphers.c_str());
        }
    }
    // Sends this Cookie header besides the cookies kept (a forged session).
    void addCookieHeader(const std::string& cookie) {
        m_cookie = cookie;
        curl_easy_setopt(m_curl, CURLOPT_COOKIE, m_cookie.c_str());
    }

private:
    static size_t collect(char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }
    static size_t header(char* data, size_t size, size_t count, void* out) {
        const std::string line(data, size * count);
        auto* answer = static_cast<Answer*>(out);
        const auto valueOf = [&line](std::size_t nameLength) {
            const std::size_t start = line.find_first_not_of(' ', nameLength);
            const std::size_t end = line.find_last_not_of("\r\n");
            return start == std::string::npos || end < start ? std::string()
                                                             : line.substr(start, end + 1 - start);
        };
        if (line.rfind("Set-Cookie:", 0) == 0 || line.rfind("set-cookie:", 0) == 0) {
            answer->setCookie = valueOf(11);
        } else if (line.rfind("Retry-After:", 0) == 0 || line.rfind("retry-after:", 0) == 0) {
            answer->retryAfter = valueOf(12);
        }
        return size * count;
    }

    std::string m_base;
    std::string m_ca;
    std::string m_cookie;
    std::string m_extraHeader;
    long m_timeoutSeconds = 30;
    CURL* m_curl = nullptr;
};

} // namespace tally::servicetest
