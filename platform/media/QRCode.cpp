#include "platform/media/QRCode.h"

#include "platform/foundation/LazyLibrary.h"

#include <qrencode.h>

namespace platform {
namespace {

// libqrencode, loaded with the first QR code rather than by the program loader: the first frame
// shows none.
struct QrEncodeLibrary {
    decltype(&::QRcode_encodeData) encodeData = nullptr;
    decltype(&::QRcode_free) free = nullptr;

    // nullptr when the library cannot be loaded (logged); no code is made then.
    static const QrEncodeLibrary* get() {
        return LazyLibrary::table<QrEncodeLibrary>(
            "libqrencode.so.4", [](void* library, QrEncodeLibrary& qr) {
                return LazyLibrary::resolve(library, "QRcode_encodeData", qr.encodeData) &&
                       LazyLibrary::resolve(library, "QRcode_free", qr.free);
            });
    }
};

} // namespace

QRCode::Matrix QRCode::encode(const QByteArray& data, CorrectionLevel level) {
    Matrix matrix;
    QRecLevel qrLevel = QR_ECLEVEL_M;
    switch (level) {
    case CorrectionLevel::L:
        qrLevel = QR_ECLEVEL_L;
        break;
    case CorrectionLevel::M:
        qrLevel = QR_ECLEVEL_M;
        break;
    case CorrectionLevel::Q:
        qrLevel = QR_ECLEVEL_Q;
        break;
    case CorrectionLevel::H:
        qrLevel = QR_ECLEVEL_H;
        break;
    }
    const QrEncodeLibrary* qrencode = QrEncodeLibrary::get();
    if (!qrencode) {
        return matrix;
    }
    // Byte mode takes the data as it is, zero bytes included.
    QRcode* code = qrencode->encodeData(int(data.size()),
                                        reinterpret_cast<const unsigned char*>(data.constData()), 0, qrLevel);
    if (!code) {
        return matrix;
    }
    matrix.version = code->version;
    matrix.width = code->width;
    matrix.modules.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < matrix.modules.size(); ++i) {
        matrix.modules[i] = code->data[i] & 1; // the low bit is the module's colour
    }
    qrencode->free(code);
    return matrix;
}

QImage QRCode::image(const Matrix& matrix, int quietZone) {
    if (matrix.isNull()) {
        return QImage();
    }
    quietZone = qMax(0, quietZone);
    const int side = matrix.width + 2 * quietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < matrix.width; ++y) {
        uchar* line = image.scanLine(y + quietZone);
        for (int x = 0; x < matrix.width; ++x) {
            if (matrix.isDark(x, y)) {
                line[x + quietZone] = 0;
            }
        }
    }
    return image;
}

} // namespace platform
