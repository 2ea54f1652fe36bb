/*
 * Answers the two operations that need no session. The liveness check reports the server's current
 * time. The security-code check asks the vault for a verdict, and only when the code is accepted
 * does it open a session and send its token back as a cookie.
 */
#include "service/AccessOperations.h"

#include "service/SecodeVault.h"
#include "service/SessionCookie.h"
#include "service/SessionRegistry.h"
#include "service/TimeText.h"

#include <algorithm>

namespace tally::service::operations {
namespace {

// "5 分钟", "1 小时", "23 小时 59 分钟": how long a lock-out still lasts, in whole minutes rounded up,
// so that the wait shown is never shorter than the real one.
std::string lockWaitText(std::int64_t seconds) {
    // Rounded up, and never less than one minute: 61 s gives 2, 0 s gives 1, and 3661 s gives 62,
    // shown as 1 hour 2 minutes.
    const std::int64_t minutes = std::max<std::int64_t>((seconds + 59) / 60, 1);
    if (minutes < 60) {
        return std::to_string(minutes) + " 分钟";
    }
    const std::string hours = std::to_string(minutes / 60) + " 小时";
    return minutes % 60 == 0 ? hours : hours + " " + std::to_string(minutes % 60) + " 分钟";
}

} // namespace

Reply heartbeat(const RequestParams&, const OperationContext& context) {
    return ok("服务正常", nlohmann::json{{"time", TimeText::format(context.now())}});
}

Reply verifySecode(const RequestParams& params, const OperationContext& context) {
    const std::string* candidate = params.text("secode");
    const SecodeVault::Verdict verdict =
        context.vault.verify(candidate ? *candidate : std::string(), context.now());
    switch (verdict.result) {
    case SecodeVault::Result::Locked:
        return fail(codeLocked, "安全码错误次数过多，请 " + lockWaitText(verdict.waitSeconds) + "后再试");
    case SecodeVault::Result::Refused:
        // A refusal that carries a wait gets the same lock-out message as Locked.
        if (verdict.waitSeconds > 0) {
            return fail(codeLocked, "安全码错误次数过多，请 " + lockWaitText(verdict.waitSeconds) + "后再试");
        }
        return fail(codeBadParameter, "安全码错误，还可尝试 " + std::to_string(verdict.triesLeft) + " 次");
    case SecodeVault::Result::Accepted:
        break;
    }
    const std::optional<std::string> token = context.sessions.open(context.now());
    if (!token) {
        return fail(codeInternal, "服务器内部错误，请稍后再试");
    }
    Reply reply = ok("验证成功", nlohmann::json::object());
    reply.setCookie = sessionCookie(*token);
    return reply;
}

} // namespace tally::service::operations
