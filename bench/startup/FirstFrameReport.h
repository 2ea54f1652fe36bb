#pragma once

// How a start-up child tells the bench when its first frame was painted: the monotonic clock in
// nanoseconds, written as one line to the descriptor the bench names in TALLY_FIRST_FRAME_FD. The
// clock is shared by every process, so the bench subtracts the moment it started the child. The
// child then leaves, after what it writes for its next launch if anything: its tear-down is no part
// of the start-up.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace firstframe {

inline long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Whether the line was written.
inline bool report() {
    const long long at = monotonicNanoseconds();
    const char* fd = std::getenv("TALLY_FIRST_FRAME_FD");
    if (!fd) {
        return false;
    }
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n", at);
    return write(std::atoi(fd), line, static_cast<size_t>(length)) == length;
}

[[noreturn]] inline void reportAndExit() {
    _exit(report() ? 0 : 1);
}

} // namespace firstframe
