#pragma once

#include "kit/views/ActionSheetItem.h"
#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIView.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <initializer_list>

namespace platform {
class UIButton;
}

// The app's bottom sheet: rows over a darkened screen and a separate "取消" row at the bottom. The
// view itself is the darkened cover; the panel of rows (sheetView) is its sibling on the key
// window. Both leave the window when the sheet closes, which releases them, so a screen creates
// it, sets the click block, shows it and forgets it. A sheet taller than the window scrolls its
// rows and keeps the cancel row in reach. Replacing the window's root closes it without a call.
class ActionSheetView : public platform::UIView {
    Q_OBJECT
public:
    using ClickBlock = std::function<void(const ActionSheetItem& item)>;

    static constexpr double rowHeight = 50;
    static constexpr double cancelGap = 16;
    // Room left above a sheet that would not fit (the status bar), where a tap still closes it.
    static constexpr double topClearance = 20;

    // Rows from the list, in order. The cancel row always reads "取消", whatever is passed.
    ActionSheetView(const QString& cancleTitle, const QStringList& otherTitlesArr);
    // The list form of a title list ending at its first null title (a missing first title gives
    // the cancel row alone).
    static ActionSheetView* initWithCancleTitle(const QString& cancleTitle,
                                                std::initializer_list<QString> otherTitles);
    static ActionSheetView* initWithCancleTitle(const QString& cancleTitle,
                                                const QStringList& otherTitlesArr);
    ~ActionSheetView() override;

    platform::UIView* sheetView() const { return m_sheetView; }
    const QList<ActionSheetItem>& items() const { return m_items; }
    // The block gets the chosen row (never the cancel row) while context lives.
    void setClickBlock(const QObject* context, ClickBlock block) {
        m_clickBlock = platform::boundTo(context, std::move(block));
    }

    // Slides the sheet in (once).
    void show();
    // Closes the sheet; taps on the cover and on every row end here.
    void coverClick();
    void sheetBtnClick(platform::UIButton* button);

    static QImage imageWithColor(const platform::UIColor& color);

    // The row buttons in item order, the cancel button first (tests tap them like a user).
    platform::UIButton* buttonForIndex(int index) const;
    bool isClosing() const { return m_state == State::Closing || m_state == State::Gone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Built, Shown, Closing, Gone };
    void build(const QStringList& titles);
    void removeNow();
    void scrollRowsTo(double offset);

    QPointer<platform::UIView> m_sheetView;
    QList<ActionSheetItem> m_items;
    QList<QPointer<platform::UIButton>> m_buttons;
    ClickBlock m_clickBlock;
    State m_state = State::Built;

    // Rows that do not fit scroll inside this clip.
    platform::UIView* m_rowsClip = nullptr;
    platform::UIView* m_rowsView = nullptr;
    bool m_scrolls = false;
    double m_rowsOffset = 0;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_cancellingPress = false;
    double m_pressY = 0;
    double m_pressOffset = 0;
};
