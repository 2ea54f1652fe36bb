/*
 * Encodes text with QRCode, then samples the image that the shared Widgets instance renders at the
 * centre of each module, so the encoder and the renderer must agree module for module. It also
 * checks that a logo lands in the middle of a QR image, and that line spacing and an underline
 * reshape a UILabel. Every case goes through the one instance held in the w field.
 */
#include "kit/screenservices/Widgets.h"
#include "platform/media/QRCode.h"
#include "platform/uikit/UILabel.h"

#include <QtTest>

using namespace platform;

// The utilities that draw: QR-code images and label text styles, reached as screens reach them.
class TestWidgets : public QObject {
    Q_OBJECT
    Widgets& w = Widgets::shareIntance();

private slots:
    void qrCodeMatrixRoundTripsThroughTheImage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        // Byte-mode capacities at level H: version 1 holds 7 bytes, version 2 holds 14.
        QTest::newRow("7 bytes") << "ABCDEFG" << 1;
        QTest::newRow("8 bytes") << "ABCDEFGH" << 2;
        // Each of these characters is three bytes in UTF-8, so two of them make 6 bytes and fit
        // version 1, while three make 9 bytes and need version 2.
        QTest::newRow("chinese, 6 bytes") << "授权" << 1;
        QTest::newRow("chinese, 9 bytes") << "授权码" << 2;
    }
    void qrCodeMatrixRoundTripsThroughTheImage() {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QRCode::Matrix m = QRCode::encode(text.toUtf8(), QRCode::CorrectionLevel::H);
        QCOMPARE(m.version, version);
        // The side grows by four modules per version: 21 for version 1, 25 for version 2.
        QCOMPARE(m.width, 17 + 4 * version);
        // Finder pattern corners are dark.
        QVERIFY(m.isDark(0, 0) && m.isDark(m.width - 1, 0) && m.isDark(0, m.width - 1));
        const QImage image = w.createQRCode(text, QSizeF(100, 100));
        const int side = m.width + 2; // one quiet module each side
        // k is image pixels per module. For version 1, side is 23 and k = 100/23 × 2 ≈ 8.70, so
        // the image is 23 × 8.70 ≈ 200 pixels wide.
        const double k = std::min(100.0 / side, 100.0 / side) * 2.0;
        QCOMPARE(image.width(), int(std::ceil(side * float(100.0 / side) * 2.0)));
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < m.width; ++y) {
            for (int x = 0; x < m.width; ++x) {
                // The +1 skips the quiet module and the +0.5 samples the module's centre: module x
                // = 0 maps to 1.5 × 8.70 ≈ pixel 13.
                const int px = int((x + 1 + 0.5) * k);
                const int py = int((y + 1 + 0.5) * k);
                QCOMPARE(qGray(image.pixel(px, py)) < 128, m.isDark(x, y));
            }
        }
        // With no text at all, the renderer returns a null image rather than an empty code.
        QVERIFY(w.createQRCode(std::nullopt, QSizeF(100, 100)).isNull());
    }

    void qrCodeWithLogo() {
        QImage logo(10, 10, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QImage image = w.createQRCodeWithTargetStr("https://example.com", 200, logo);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() <= 200 && image.width() > 150);
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        // The red logo is drawn over the centre of the code, so the middle pixel takes the logo's
        // colour.
        QCOMPARE(middle, QColor(Qt::red));
    }

    void lineSpacingAndUnderline() {
        UILabel label(QRectF(0, 0, 200, 20));
        label.setNumberOfLines(0);
        w.changeLineSpaceForLabel(&label, 10);
        QCOMPARE(label.frame().height(), 20.0); // no text: unchanged
        label.setText(QStringLiteral("第一行\n第二行"));
        w.changeLineSpaceForLabel(&label, 10);
        QCOMPARE(label.lineSpacing(), 10.0);
        const double oneLine = QFontMetricsF(label.font()).height();
        // Two lines plus one gap between them: with a line height of 17, the frame becomes ceil(2
        // × 17 + 10) = 44.
        QCOMPARE(label.frame().height(), std::ceil(2 * oneLine + 10));
        w.addUnderlineWithGapToLabel(&label, QStringLiteral("复制"));
        QVERIFY(label.isUnderlined());
        // The underline call also replaces the label's text with the string it is given.
        QCOMPARE(label.text(), QStringLiteral("复制"));
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_Widgets.moc"
