#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Leads back to the lock screen when the service has lost the session (after 12 hours, or when
// the service restarts): then every operation but the liveness check and the verification answers
// code 401, and without the lock screen the app could do nothing but fail until restarted.
//
// A session opens when the lock screen verifies a code and closes when a lock screen shows. The
// request steps note the session each request was sent in and hand every answer here after the
// screen's own handler has run (so its overlay already shows the service's message, and the
// handler saw a plain refusal). The first 401 answer to a request of the open session posts
// "Load_Secode_Panel" and closes it; further 401 answers of that session, answers to requests sent
// before the latest verification, and every answer while the lock screen is in front (its own
// verification among them) change nothing. After the next verification a new loss leads back
// again.
class SessionGuard {
public:
    static constexpr qint32 lostSessionCode = 401;

    // The lock screen: a verified code opened a session, or a lock screen is shown.
    static void sessionOpened();
    static void sessionClosed();
    static bool isSessionOpen();

    // The request steps: the session a request goes out in, and its answer once handled.
    static quint64 currentSession();
    static void answerHandled(quint64 sentInSession, std::optional<qint32> code);
};
