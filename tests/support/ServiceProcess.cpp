#include "tests/support/ServiceProcess.h"

#include "tests/support/TestPki.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace tally::testsupport {

ServiceProcess::ServiceProcess(const QStringList& extraArguments) {
    const QString binary = qEnvironmentVariable("TALLY_SERVICE_BIN");
    if (binary.isEmpty() || !m_dir.isValid()) {
        return;
    }
    QFile secode(m_dir.filePath(QStringLiteral("secode")));
    if (!secode.open(QIODevice::WriteOnly)) {
        return;
    }
    secode.write(QByteArray(securityCode) + "\n");
    secode.close();
    const TestPki& pki = TestPki::shared();
    m_process.setProgram(binary);
    m_process.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                       QStringLiteral("--db"), databaseFile(), QStringLiteral("--cert"),
                                       pki.serverCertFile, QStringLiteral("--key"), pki.serverKeyFile,
                                       QStringLiteral("--secode-file"), secode.fileName(),
                                       QStringLiteral("--kdf-iterations"), QStringLiteral("1000")} +
                           extraArguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10'000)) {
        return;
    }
    // The service prints its address once it listens.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QDeadlineTimer deadline(20'000);
    while (!deadline.hasExpired() && m_port == 0 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromLatin1(out));
        if (match.hasMatch()) {
            m_port = match.captured(1).toUShort();
        }
    }
}

ServiceProcess::~ServiceProcess() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace tally::testsupport
