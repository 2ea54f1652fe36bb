#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// A button of a navigation bar: a title, an image or one of the system symbols, and an action.
class UIBarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class SystemItem { None, Add, Search };
    // Done draws the title in bold, for the button that confirms or finishes.
    enum class Style { Plain, Done };

    // The action runs on a tap while context lives. A title without context and action only
    // names the way back (a back item).
    explicit UIBarButtonItem(const QString& title, Style style = Style::Plain,
                             const QObject* context = nullptr, std::function<void()> action = {});
    UIBarButtonItem(SystemItem item, const QObject* context, std::function<void()> action);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    SystemItem systemItem() const { return m_systemItem; }
    Style style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Runs the action as a tap would (disabled items do nothing).
    void trigger();

signals:
    void changed();

private:
    QString m_title;
    QImage m_image;
    SystemItem m_systemItem = SystemItem::None;
    Style m_style = Style::Plain;
    bool m_enabled = true;
    std::function<void()> m_action;
};

} // namespace platform
