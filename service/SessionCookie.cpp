/*
 * Builds the Set-Cookie value for a session and finds the session token again in a request's
 * Cookie header by walking its semicolon-separated pairs.
 */
#include "service/SessionCookie.h"

#include "service/TextRules.h"

#include <string_view>

namespace tally::service {

std::string sessionCookie(const std::string& token) {
    return std::string(sessionCookieName) + "=" + token + "; Path=/; HttpOnly; Secure; SameSite=Strict";
}

std::string sessionToken(const std::string& cookieHeader) {
    std::string_view rest(cookieHeader);
    const std::string_view name = sessionCookieName;
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        // Blanks around each pair are trimmed, so "a=1;  tally_session=abc" yields "abc".
        const std::string_view pair = TextRules::trimBlanks(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
        const std::size_t eq = pair.find('=');
        // The first pair with exactly this name wins; a pair without '=' is skipped.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            return std::string(pair.substr(eq + 1));
        }
    }
    return {};
}

} // namespace tally::service
