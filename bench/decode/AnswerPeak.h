#pragma once

#include <QByteArray>
#include <QStringList>

// Peak memory of one answer on its whole road through the app: received by the HTTP client, logged
// by the request steps, decoded into code records by the screen's reading. Each size runs in a
// fresh child process (so one run's freed pages do not hide the next one's peak); the parent
// serves the answer from a scripted HTTPS server, so the server's copies never count.
class AnswerPeak {
public:
    // The page answer of `codes` codes, as the service writes it, `usedShare` of them used.
    static QByteArray pageAnswer(int codes, double usedShare);
    // The roads an answer can take: read by the code list; read, after the log had to look for the
    // security code in it (a remark names it); dropped unread by a screen that asked again since.
    enum class Road { Read, ReadAfterSecretCheck, Unread };
    // Runs `repeats` children per size in MiB and prints the median peak resident size over the
    // answer size, against the goal.
    static void report(const QString& program, const QList<int>& sizesMiB, Road road = Road::Read,
                       double usedShare = 0.55);
    // The child's side: arguments after the mode switch. Returns the exit code.
    static int runChild(const QStringList& arguments);
    // The switch that makes the program a child.
    static constexpr const char* childSwitch = "--answer-peak-child";
    static constexpr int repeats = 5;
    static constexpr double goal = 2.0;
};
