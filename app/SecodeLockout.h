#pragma once

#include <QString>
#include <optional>

// What the service says about a lock-out of the security code, and the line the lock screen shows
// while its entry is blocked.
//
// The service locks the verification after a row of wrong codes, each lock of a streak longer
// than the one before, and answers every try while locked, and the try that sets the lock, with
// code 429 and the time still to wait in its message, in whole minutes and hours ("请 1 小时 30
// 分钟后再试"). That message is the only place that states the time.
namespace SecodeLockout {

inline constexpr int lockedCode = 429;
// The longest wait read from an answer: a figure beyond it is no plausible lock.
inline constexpr int longestWaitSeconds = 7 * 24 * 3600;

// The wait a lock-out answer states, in seconds; nothing when the answer is no lock-out or its
// message states no time that can be read.
std::optional<int> statedWait(std::optional<int> code, const QString& message);

// The line under the blocked boxes: until when, as the user's clock reads, with the day when it
// is not today.
QString untilText(double untilSeconds, double nowSeconds);

} // namespace SecodeLockout
