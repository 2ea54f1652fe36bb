// The keyboard of a table: the rows a desktop user walks with the arrows and opens with Enter.
#include "platform/uikit/UITableView.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace platform {
namespace {

// The row step rows after from, across sections, skipping empty ones; nullopt past either end.
std::optional<IndexPath> rowAfter(const UITableView& table, const IndexPath& from, int step) {
    int section = from.section;
    // Only the first move uses step's full size; on entering a new section the row resets to its
    // first row going down or its last going up.
    int row = from.row + step;
    while (section >= 0 && section < table.numberOfSections()) {
        const int rows = table.numberOfRowsInSection(section);
        if (row >= 0 && row < rows) {
            return IndexPath::indexPathForRow(row, section);
        }
        section += step > 0 ? 1 : -1;
        if (section >= 0 && section < table.numberOfSections()) {
            // An empty section sets row to -1 when going up, or leaves 0 out of range going down,
            // so the loop skips it. Example: from the last row of section 0, down, with section 1
            // empty, gives row 0 of section 2.
            row = step > 0 ? 0 : table.numberOfRowsInSection(section) - 1;
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> firstRow(const UITableView& table, bool fromEnd) {
    // Finds the first row from the top, or the last from the bottom, skipping empty sections;
    // nullopt when every section is empty.
    const int sections = table.numberOfSections();
    for (int i = 0; i < sections; ++i) {
        const int section = fromEnd ? sections - 1 - i : i;
        if (const int rows = table.numberOfRowsInSection(section); rows > 0) {
            return IndexPath::indexPathForRow(fromEnd ? rows - 1 : 0, section);
        }
    }
    return std::nullopt;
}

} // namespace

void UITableView::moveKeyRow(int step) {
    std::optional<IndexPath> next;
    if (m_keyRow && validIndexPath(*m_keyRow)) {
        next = rowAfter(*this, *m_keyRow, step);
        if (!next) {
            next = m_keyRow; // at an end: stays
        }
    } else {
        const QList<IndexPath> visible = indexPathsForVisibleRows();
        // Without a valid key row, Down starts at the first visible row and Up at the last; with
        // none visible it starts at the table's first or last row.
        next = visible.isEmpty() ? firstRow(*this, step < 0) : (step < 0 ? visible.last() : visible.first());
    }
    if (!next) {
        return;
    }
    m_keyRow = next;
    // ScrollPosition::None scrolls only as far as needed to bring the row into view.
    scrollToRowAtIndexPath(*next, ScrollPosition::None, false);
    highlight(next);
}

void UITableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Any modifier other than the keypad flag sends the key to the base class, so combinations
    // such as Shift with an arrow are not used here.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        UIView::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        moveKeyRow(key == Qt::Key_Down ? 1 : -1);
        event->accept();
        return;
    }
    // Enter, Return and Space open the key row, and only when it still exists.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_keyRow &&
        validIndexPath(*m_keyRow)) {
        const IndexPath row = *m_keyRow;
        event->accept();
        tapRowAtIndexPath(row);
        return;
    }
    UIView::keyPressEvent(event);
}

void UITableView::focusInEvent(QFocusEvent* event) {
    UIView::focusInEvent(event);
    if (m_keyRow && validIndexPath(*m_keyRow)) {
        highlight(m_keyRow);
    }
}

void UITableView::focusOutEvent(QFocusEvent* event) {
    UIView::focusOutEvent(event);
    // Only a highlight belonging to the key row is cleared, so a highlight from a mouse press
    // stays.
    if (m_highlighted && m_highlighted == m_keyRow) {
        highlight(std::nullopt);
    }
}

} // namespace platform
