#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tally::testsupport {

// The real tally-service (TALLY_SERVICE_BIN) on a free loopback port, over a fresh database, with
// the shared test certificate and a known security code. Stopped when destroyed.
class ServiceProcess {
public:
    static constexpr const char* securityCode = "6042";

    // Extra command-line arguments, e.g. {"--seed-demo"} or {"--page-size", "20"}.
    explicit ServiceProcess(const QStringList& extraArguments = {});
    // A given program (empty: TALLY_SERVICE_BIN) over a database made beforehand (empty: a fresh one);
    // the benchmarks fill theirs with many codes before the service starts.
    ServiceProcess(const QString& program, const QString& databaseFile,
                   const QStringList& extraArguments = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return m_port != 0; }
    // Stops the service and starts it again on the same port over the same database: the codes
    // stay, every session is gone. Returns whether it listens again.
    bool restart();
    quint16 port() const { return m_port; }
    // "https://localhost:<port>" (no closing slash).
    QString host() const { return QStringLiteral("https://localhost:%1").arg(m_port); }
    QString databaseFile() const {
        return m_databaseFile.isEmpty() ? m_dir.filePath(QStringLiteral("tally.db")) : m_databaseFile;
    }
    qint64 processId() const { return m_process.processId(); }

private:
    // Starts the binary listening on listen ("127.0.0.1:0" picks a free port) and waits for it.
    void start(const QString& listen);
    void stop();

    QTemporaryDir m_dir;
    QString m_program;
    QString m_databaseFile;
    QStringList m_extraArguments;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace tally::testsupport
