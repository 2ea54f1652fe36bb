// The peer of the start-up bench: the smallest Qt Widgets program that shows a phone-sized window
// and paints it white. It links Qt Widgets alone, as any bare Qt program would.
#include "bench/startup/FirstFrameReport.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!m_painted) {
            m_painted = true;
            // Once this paint has reached the window.
            QTimer::singleShot(0, [] { firstframe::reportAndExit(); });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(375, 667);
    window.show();
    return QApplication::exec();
}
