#pragma once

#include <QImage>
#include <QObject>
#include <QString>

namespace platform {

// What a screen shows in the tab bar: a title, an image and a tag.
class UITabBarItem : public QObject {
    Q_OBJECT
public:
    explicit UITabBarItem(QObject* parent = nullptr);
    UITabBarItem(const QString& title, const QImage& image, int tag, QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

signals:
    void changed();

private:
    QString m_title;
    QImage m_image;
    int m_tag = 0;
};

} // namespace platform
