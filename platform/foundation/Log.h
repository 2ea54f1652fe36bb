#pragma once

#include <QString>
#include <functional>

namespace platform {

// The app's log. Lines go to standard error; tests may capture them. Never pass a secret here:
// callers mask what must not be written (see the request steps).
class Log {
public:
    // A console line longer than this is cut, with a note of how much was left out, so that a
    // large answer does not push everything else (the security code printed at start) out of the
    // terminal. The sink still receives the whole line.
    static constexpr qsizetype consoleLineLength = 400;

    static void write(const QString& line);
    // The line as the console shows it: at most consoleLineLength characters and the note.
    static QString consoleLine(const QString& line);
    // Installs a sink that receives every line (tests); an empty function removes it.
    static void setSink(std::function<void(const QString&)> sink);
    // Keeps lines off standard error while a sink is installed (quiet tests).
    static void setEchoToStderr(bool echo);
};

} // namespace platform
