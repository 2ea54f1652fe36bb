/*
 * Checks the alert-sound path: CafAudio::toWav turns CAF bytes into a WAV that the player accepts,
 * and SystemSound registers a resource, hands out a local file for an id and records each call as
 * a line of text. A helper builds small CAF files from raw samples and can spoil one field at a
 * time, so each broken case differs from a good file in that field only. The registration test
 * clears the recorded calls first, because it compares the whole call list.
 */
#include "platform/media/CafAudio.h"
#include "platform/media/SystemSound.h"

#include <QFile>
#include <QSoundEffect>
#include <QtEndian>
#include <QtTest>
#include <cstring>

using namespace platform;

namespace {

// Reads the bundled sound from the resources; a resource that cannot be opened gives an empty
// array, which the first test rejects before converting anything.
QByteArray shippedSound() {
    QFile f(QStringLiteral(":/sounds/sound.caf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CAF file of 16-bit mono samples at 22050 Hz; pieces can be spoiled by the caller.
QByteArray caf(const QByteArray& samples, const char* format = "lpcm", quint32 flags = 2,
               quint32 channels = 1, qint64 dataSize = -2) {
    // The eight-byte file header comes first, then a description chunk and a data chunk, each a
    // four-letter tag followed by a 64-bit big-endian size.
    QByteArray out("caff\x00\x01\x00\x00", 8);
    auto be32 = [&out](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    };
    auto be64 = [&out](quint64 v) {
        char b[8];
        qToBigEndian(v, b);
        out.append(b, 8);
    };
    out.append("desc", 4);
    // The description chunk holds 32 bytes: the rate as an 8-byte double, then the format tag and
    // five 32-bit fields.
    be64(32);
    const double rate = 22050;
    quint64 bits;
    // The bit pattern of the double is copied out so it can be written big-endian like the
    // integers.
    std::memcpy(&bits, &rate, 8);
    be64(bits);
    out.append(format, 4);
    be32(flags);
    // Bytes per packet are two bytes per 16-bit sample times the channel count, so zero channels
    // give zero.
    be32(2 * channels);
    be32(1);
    be32(channels);
    be32(16);
    out.append("data", 4);
    // The default -2 means the size is derived: the sample bytes plus the 4-byte edit count
    // written next, so 64 sample bytes give 68. Any other value is written as given, and -7 wraps
    // to a huge unsigned size.
    be64(quint64(dataSize == -2 ? samples.size() + 4 : dataSize));
    be32(0);
    out.append(samples);
    return out;
}

} // namespace

// The alert sound: the shipped resource turns into a file the player takes, broken files give
// nothing, and playing without an audio output is no error.
class TestSystemSound : public QObject {
    Q_OBJECT

private slots:
    void shippedSoundBecomesAWavWithTheSameSamples() {
        const QByteArray source = shippedSound();
        QVERIFY(!source.isEmpty());
        const std::optional<QByteArray> wav = CafAudio::toWav(source);
        QVERIFY(wav);
        QVERIFY(wav->startsWith("RIFF"));
        QCOMPARE(wav->mid(8, 8), QByteArray("WAVEfmt "));
        // A WAV header keeps the channel count at offset 22 and the sample rate at offset 24, both
        // little-endian.
        QCOMPARE(qFromLittleEndian<quint16>(wav->constData() + 22), quint16(1));     // mono
        QCOMPARE(qFromLittleEndian<quint32>(wav->constData() + 24), quint32(22050)); // rate
        // The samples follow the data chunk's edit count in the CAF, unchanged.
        const qsizetype data = source.indexOf("data");
        // The offset 12 skips the tag and the 64-bit size, and 4 more skips the edit count; 44 is
        // the length of the standard WAV header that comes before the samples.
        QCOMPARE(wav->mid(44), source.mid(data + 12 + 4));
    }

    void bigEndianSamplesAreSwapped() {
        const QByteArray samples("\x01\x02\x03\x04", 4);
        // Flags 0 instead of the default 2 give big-endian samples, so each 16-bit pair must come
        // out byte-swapped.
        const auto wav = CafAudio::toWav(caf(samples, "lpcm", 0));
        QVERIFY(wav);
        QCOMPARE(wav->mid(44), QByteArray("\x02\x01\x04\x03", 4));
    }

    void brokenFilesGiveNothing_data() {
        QTest::addColumn<QByteArray>("file");
        const QByteArray samples(64, '\x10');
        const QByteArray good = caf(samples);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a caf") << QByteArray("RIFF....WAVEfmt ");
        QTest::newRow("header only") << good.left(8);
        QTest::newRow("description cut short") << good.left(30);
        QTest::newRow("compressed") << caf(samples, "aac ");
        QTest::newRow("float samples") << caf(samples, "lpcm", 3);
        QTest::newRow("no channels") << caf(samples, "lpcm", 2, 0);
        // A data size of 1 << 20 bytes claims far more than the few dozen bytes of samples the
        // file holds.
        QTest::newRow("data longer than the file") << caf(samples, "lpcm", 2, 1, 1 << 20);
        QTest::newRow("negative chunk size") << caf(samples, "lpcm", 2, 1, -7);
        QTest::newRow("no samples") << caf(QByteArray());
        QByteArray noDescription("caff\x00\x01\x00\x00", 8);
        // The file header is followed straight by the data chunk cut from a good file, so the
        // samples arrive before any format is known.
        noDescription.append(good.mid(good.indexOf("data")));
        QTest::newRow("data before any description") << noDescription;
    }
    void brokenFilesGiveNothing() {
        QFETCH(QByteArray, file);
        QVERIFY(!CafAudio::toWav(file));
    }

    void registeredSoundIsPlayableAndPlayingIsRecorded() {
        SystemSound::clearRecordedCalls();
        const auto id = SystemSound::createSystemSoundID(QStringLiteral(":/sounds/sound.caf"));
        QVERIFY(id != 0);
        const QUrl source = SystemSound::playableSource(id);
        QVERIFY(source.isLocalFile());
        QSoundEffect player;
        player.setSource(source);
        // Loading can end in either state; waiting for Ready or Error first lets the next line
        // report which one was reached.
        QTRY_VERIFY(player.status() == QSoundEffect::Ready || player.status() == QSoundEffect::Error);
        QCOMPARE(player.status(), QSoundEffect::Ready);
        // With or without an audio output, playing is recorded and never fails.
        SystemSound::playAlertSound(id);
        SystemSound::playAlertSound(id);
        SystemSound::playSystemSound(SystemSound::vibrate);
        // The register line comes first because the list was cleared just before registering, and
        // the vibrate constant is recorded as system 4095.
        QCOMPARE(
            SystemSound::recordedCalls(),
            QStringList({QStringLiteral("register :/sounds/sound.caf"), QStringLiteral("alert %1").arg(id),
                         QStringLiteral("alert %1").arg(id), QStringLiteral("system 4095")}));
        // Id 0 is the value the registration check above rules out; it has no playable source, and
        // playing it must return without failing.
        QVERIFY(SystemSound::playableSource(0).isEmpty());
        SystemSound::playAlertSound(0);
    }
};

QTEST_MAIN(TestSystemSound)
#include "tst_SystemSound.moc"
