/*
 * Runs the real service binary as a child process for tests, with a security-code file written
 * into the object's own directory and the shared test certificate and key. The constructor writes
 * that file and starts the service on port 0. start() then reads the service's standard output
 * until it reports the port it bound. m_port signals readiness: it is nonzero only after that
 * report, and stop() clears it before terminating the process. restart() asks for the previous
 * port again and reports whether the service got it.
 */
#include "tests/support/ServiceProcess.h"

#include "tests/support/TestPki.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace tally::testsupport {

ServiceProcess::ServiceProcess(const QStringList& extraArguments)
    : ServiceProcess(QString(), QString(), extraArguments) {}

ServiceProcess::ServiceProcess(const QString& program, const QString& databaseFile,
                               const QStringList& extraArguments)
    : m_program(program), m_databaseFile(databaseFile), m_extraArguments(extraArguments) {
    if (!m_dir.isValid()) {
        return;
    }
    // If the directory or the file cannot be made, start() is never reached and no process runs.
    QFile secode(m_dir.filePath(QStringLiteral("secode")));
    if (!secode.open(QIODevice::WriteOnly)) {
        return;
    }
    secode.write(QByteArray(securityCode) + "\n");
    secode.close();
    start(QStringLiteral("127.0.0.1:0"));
}

ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::restart() {
    // Nothing to restart when the service never reported a port or has been stopped, since stop()
    // zeroes m_port.
    if (m_port == 0) {
        return false;
    }
    const quint16 port = m_port;
    stop();
    start(QStringLiteral("127.0.0.1:%1").arg(port));
    // True only if the service came back on exactly the old port within the start-up wait; a port
    // now taken by someone else makes this false.
    return m_port == port;
}

void ServiceProcess::start(const QString& listen) {
    m_port = 0;
    // An explicit program wins; otherwise TALLY_SERVICE_BIN names the binary, and with neither,
    // start returns with m_port 0.
    const QString binary = m_program.isEmpty() ? qEnvironmentVariable("TALLY_SERVICE_BIN") : m_program;
    if (binary.isEmpty()) {
        return;
    }
    const TestPki& pki = TestPki::shared();
    m_process.setProgram(binary);
    m_process.setArguments(
        QStringList{QStringLiteral("--listen"), listen, QStringLiteral("--db"), databaseFile(),
                    QStringLiteral("--cert"), pki.serverCertFile, QStringLiteral("--key"), pki.serverKeyFile,
                    QStringLiteral("--secode-file"), m_dir.filePath(QStringLiteral("secode")),
                    QStringLiteral("--kdf-iterations"), QStringLiteral("1000")} +
        m_extraArguments);
    // The service logs every request on stderr. Nothing here reads that pipe, and once full it would
    // stall the service (a benchmark sends tens of thousands of requests), so it goes to our stderr,
    // where a failing test's output shows it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        return;
    }
    // The service prints its address once it listens.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QDeadlineTimer deadline(20'000);
    // Output is accumulated because the line may arrive split over several reads. The loop ends on
    // a match, when the process exits, or after 20 seconds; each 200 ms wait lets the deadline be
    // checked again.
    while (!deadline.hasExpired() && m_port == 0 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromLatin1(out));
        if (match.hasMatch()) {
            m_port = match.captured(1).toUShort();
        }
    }
}

void ServiceProcess::stop() {
    // Cleared first, so m_port never names the port of a process that is going away.
    m_port = 0;
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // terminate asks the process to exit. If it has not finished after 5 seconds it is killed, and
    // the second wait collects it.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace tally::testsupport
