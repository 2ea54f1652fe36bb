/*
 * Turns an in-memory CAF file into an in-memory WAV file. toWav walks the chunks after the 8-byte
 * file header and keeps the format from the latest "desc" chunk via readDescription. At the first
 * "data" chunk it passes the samples to wavFile, which swaps big-endian samples, makes 8-bit
 * samples unsigned and puts the 44-byte WAV header before them. A desc chunk must come before the
 * data chunk, and every failed check gives nullopt.
 */
#include "platform/media/CafAudio.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Bits of the desc chunk's flags field; these two are the only ones tested.
constexpr quint32 formatFlagIsFloat = 1;
constexpr quint32 formatFlagIsLittleEndian = 2;

// The desc chunk's fields in file order, apart from the format id, which must be "lpcm".
struct Format {
    double sampleRate = 0;
    quint32 flags = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
    quint32 channels = 0;
    quint32 bitsPerChannel = 0;
};

quint32 be32(const char* p) {
    return qFromBigEndian<quint32>(p);
}

std::optional<Format> readDescription(const char* p, qint64 size) {
    if (size < 32) {
        return std::nullopt;
    }
    Format f;
    // The rate is a big-endian double, read as a 64-bit integer and then copied bit for bit into
    // the double.
    const quint64 rateBits = qFromBigEndian<quint64>(p);
    std::memcpy(&f.sampleRate, &rateBits, sizeof f.sampleRate);
    if (std::memcmp(p + 8, "lpcm", 4) != 0) {
        return std::nullopt;
    }
    f.flags = be32(p + 12);
    f.bytesPerPacket = be32(p + 16);
    f.framesPerPacket = be32(p + 20);
    f.channels = be32(p + 24);
    f.bitsPerChannel = be32(p + 28);
    const bool wholeBytes =
        f.bitsPerChannel == 8 || f.bitsPerChannel == 16 || f.bitsPerChannel == 24 || f.bitsPerChannel == 32;
    // Only integer linear PCM passes, with 1 to 8 channels, one frame per packet and packets
    // exactly one sample per channel wide; 16-bit stereo, for example, needs bytesPerPacket = 2 *
    // 16 / 8 = 4.
    if (!std::isfinite(f.sampleRate) || f.sampleRate < 1000 || f.sampleRate > 384000 ||
        (f.flags & formatFlagIsFloat) || !wholeBytes || f.channels < 1 || f.channels > 8 ||
        f.framesPerPacket != 1 || f.bytesPerPacket != f.channels * f.bitsPerChannel / 8) {
        return std::nullopt;
    }
    return f;
}

void appendLe32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendLe16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

QByteArray wavFile(const Format& f, QByteArray samples) {
    const quint32 bytesPerSample = f.bitsPerChannel / 8;
    // WAV samples are little-endian, so each sample of a big-endian file has its bytes reversed; a
    // one-byte sample has nothing to swap.
    if (!(f.flags & formatFlagIsLittleEndian) && bytesPerSample > 1) {
        for (qsizetype i = 0; i + bytesPerSample <= samples.size(); i += bytesPerSample) {
            std::reverse(samples.begin() + i, samples.begin() + i + bytesPerSample);
        }
    }
    if (bytesPerSample == 1) {
        // WAV keeps 8-bit samples unsigned.
        for (char& c : samples) {
            // Flipping the top bit maps signed -128..127 onto 0..255, so 0x80 (-128) becomes 0 and
            // 0 becomes 128.
            c = char(quint8(c) ^ 0x80);
        }
    }
    QByteArray out;
    out.reserve(44 + samples.size());
    out.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the samples.
    appendLe32(out, quint32(36 + samples.size()));
    out.append("WAVEfmt ", 8);
    appendLe32(out, 16);
    appendLe16(out, 1); // integer samples
    appendLe16(out, quint16(f.channels));
    appendLe32(out, quint32(std::lround(f.sampleRate)));
    // Byte rate is frames per second times bytes per frame, e.g. 44100 * 4 = 176400 for 16-bit
    // stereo.
    appendLe32(out, quint32(std::lround(f.sampleRate)) * f.bytesPerPacket);
    appendLe16(out, quint16(f.bytesPerPacket));
    appendLe16(out, quint16(f.bitsPerChannel));
    out.append("data", 4);
    appendLe32(out, quint32(samples.size()));
    out.append(samples);
    return out;
}

} // namespace

std::optional<QByteArray> CafAudio::toWav(const QByteArray& caf) {
    // After "caff" comes a big-endian 16-bit file version, and only version 1 is read.
    if (caf.size() < 8 || !caf.startsWith("caff") || qFromBigEndian<quint16>(caf.constData() + 4) != 1) {
        return std::nullopt;
    }
    std::optional<Format> format;
    qint64 at = 8;
    // Each chunk starts with a 4-byte type and an 8-byte big-endian signed size, and its body
    // follows.
    while (at + 12 <= caf.size()) {
        const char* head = caf.constData() + at;
        const qint64 size = qFromBigEndian<qint64>(head + 4);
        const qint64 body = at + 12;
        const qint64 left = caf.size() - body;
        if (std::memcmp(head, "data", 4) == 0) {
            // Size -1: the samples run to the end of the file. The first four bytes count edits.
            const qint64 length = size == -1 ? left : size;
            if (!format || length < 4 || length > left) {
                return std::nullopt;
            }
            // The body's first four bytes, the edit count, are skipped, and the size includes
            // them.
            QByteArray samples = caf.mid(body + 4, length - 4);
            // A trailing partial frame is dropped, e.g. 1027 bytes of 4-byte frames keep 1024.
            samples.truncate(samples.size() - samples.size() % format->bytesPerPacket);
            // The cap keeps 36 plus the sample size within the 32-bit size fields of the WAV
            // header.
            if (samples.isEmpty() || samples.size() > 0x7fff0000) {
                return std::nullopt;
            }
            return wavFile(*format, samples);
        }
        // Only the data chunk may use -1, so any other chunk needs a non-negative size that fits
        // in the file.
        if (size < 0 || size > left) {
            return std::nullopt;
        }
        if (std::memcmp(head, "desc", 4) == 0) {
            // A later desc chunk replaces an earlier one.
            format = readDescription(caf.constData() + body, size);
            if (!format) {
                return std::nullopt;
            }
        }
        // Other chunk types are skipped, and a zero-sized chunk still moves on by its 12-byte
        // header.
        at = body + size;
    }
    return std::nullopt;
}

} // namespace platform
