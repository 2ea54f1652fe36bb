#pragma once

// How a start-up child tells the bench when its first frame was painted: the monotonic clock in
// nanoseconds, written as one line to the descriptor the bench names in TALLY_FIRST_FRAME_FD. The
// clock is shared by every process, so the bench subtracts the moment it started the child. The
// child then leaves at once: its tear-down is no part of the start-up.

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

[[noreturn]] inline void reportAndExit() {
    const long long at = monotonicNanoseconds();
    const char* fd = std::getenv("TALLY_FIRST_FRAME_FD");
    int status = 1;
    if (fd) {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%lld\n", at);
        status = write(std::atoi(fd), line, static_cast<size_t>(length)) == length ? 0 : 1;
    }
    _exit(status);
}

} // namespace firstframe
