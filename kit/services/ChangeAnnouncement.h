#pragma once

#include <QFlags>

class QObject;

// What an accepted change touched on the service, and the one place that tells the app about it.
//
// A screen declares what its change touches when it sends it; the request layer announces it where
// the service's answer is accepted, so every screen that shows such data follows (the code list,
// the record screen, search results, group lists) whether or not the screen that asked is still
// there. Nothing is announced for a refused or failed change.
class ChangeAnnouncement {
public:
    enum class Touch {
        Nothing = 0,
        Codes = 1,
        Groups = 2,
        // The texts the service shows to users: notices, jump buttons, popup title, end-time tip.
        ServiceTexts = 4,
    };
    Q_DECLARE_FLAGS(Touches, Touch)

    // Posts the notification of each kind touched. origin is the object whose change it was (the
    // code list's model for its own runs), so that an observer can tell its own changes apart.
    static void announce(Touches touches, QObject* origin = nullptr);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ChangeAnnouncement::Touches)
