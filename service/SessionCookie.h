#pragma once

#include <string>

namespace tally::service {

// The cookie that carries a session: its name, how a correct security code sets it, and how a
// request's Cookie header names it.
constexpr const char* sessionCookieName = "tally_session";

// The Set-Cookie value for a new session's token.
std::string sessionCookie(const std::string& token);
// The session token from a Cookie header; empty when there is none.
std::string sessionToken(const std::string& cookieHeader);

} // namespace tally::service
