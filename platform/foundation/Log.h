#pragma once

#include <QString>
#include <functional>

namespace platform {

// The app's log. Lines go to standard error; tests may capture them. Never pass a secret here:
// callers mask what must not be written (see the request steps).
class Log {
public:
    static void write(const QString& line);
    // Installs a sink that receives every line (tests); an empty function removes it.
    static void setSink(std::function<void(const QString&)> sink);
    // Keeps lines off standard error while a sink is installed (quiet tests).
    static void setEchoToStderr(bool echo);
};

} // namespace platform
