#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace platform {

// QR codes through libqrencode: the module matrix of a text, and that matrix as an image with
// one pixel per module (black on white, with a quiet zone).
class QRCode {
public:
    enum class CorrectionLevel { L, M, Q, H };

    struct Matrix {
        int version = 0;             // 1 to 40; 0 when nothing could be encoded
        int width = 0;               // modules per side, 17 + 4 * version
        std::vector<quint8> modules; // row by row, 1 = dark
        bool isNull() const { return width == 0; }
        bool isDark(int x, int y) const { return modules[size_t(y) * size_t(width) + size_t(x)] != 0; }
    };

    // The bytes in byte mode, the smallest version that holds them. An empty matrix when the
    // data is too long for any version.
    static Matrix encode(const QByteArray& data, CorrectionLevel level);
    // One grey-scale pixel per module, with quietZone light modules around the symbol.
    static QImage image(const Matrix& matrix, int quietZone);
};

} // namespace platform
