#pragma once

#include <functional>

// Work that a lost session stopped, carried across the lock screen.
//
// When the service has lost the session, the answer leads back to the lock screen, and the frame
// the user worked in is released with every screen in it. What the user typed or confirmed must
// not go with it: the request layer keeps here the change the service answered 401 (or the rest of
// a run it stopped), and does it once after the next unlock, when the new frame stands, with its
// waiting text, its outcome and its announcement, so that every screen of the new frame follows.
//
// Kept work runs one piece at a time, in the order it was kept, each exactly once. Work kept while
// the session is open again (an answer to a request of an earlier session, arriving after the
// unlock) runs at once.
class UnlockResends {
public:
    using Done = std::function<void()>;
    // The work gets a block that it calls once when it has ended (its answer handled).
    using Work = std::function<void(Done done)>;

    static void keep(Work work);
    // Kept pieces not started yet.
    static int pendingCount();
    // Forgets every piece not started yet (a test that leaves work behind).
    static void clear();
};
