/*
 * Places items row by row and starts a new row when the next item no longer fits. One routine,
 * doLayout, serves both to measure the height for a width and to move the items, so the two cannot
 * disagree. Empty items, such as hidden widgets, take no room and no spacing.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

namespace kavoru::ui {

FlowLayout::FlowLayout(QWidget *parent, int spacing, Qt::Alignment rowAlignment)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_alignment(rowAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items but not the widgets in them; takeAt returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}
int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}
QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Gives null for an index out of range, which Qt relies on when it walks a layout.
    return m_items.value(index);
}
QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}
Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}
bool FlowLayout::hasHeightForWidth() const
{
    return true;
}
int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The largest single item, not a row: the layout may shrink until each item has a row of its
    // own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size is all items side by side in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        if (width > 0)
            width += m_spacing;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const bool toEnd = m_alignment & (Qt::AlignTrailing | Qt::AlignRight);

    // Break the visible items into rows.
    QList<QList<QLayoutItem *>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = qMin(item->sizeHint().width(), area.width());
        // With width 100, spacing 10 and items of 40, 50 and 30, the second needs 40 + 10 + 50 =
        // 100 and fits; the third needs 140 and opens a row. An item wider than the area is cut to
        // its width and stands alone.
        const int needed = rows.last().isEmpty() ? w : rowWidth + m_spacing + w;
        if (needed > area.width() && !rows.last().isEmpty()) {
            rows.append(QList<QLayoutItem *>());
            rowWidth = w;
        } else {
            rowWidth = needed;
        }
        rows.last().append(item);
    }

    int y = area.y();
    for (const auto &row : rows) {
        if (row.isEmpty())
            continue;
        int width = 0;
        int height = 0;
        for (QLayoutItem *item : row) {
            width += qMin(item->sizeHint().width(), area.width());
            height = qMax(height, item->sizeHint().height());
        }
        width += m_spacing * (static_cast<int>(row.size()) - 1);
        // Offset from the start edge in reading order.
        int offset = toEnd ? area.width() - width : 0;
        for (QLayoutItem *item : row) {
            const int w = qMin(item->sizeHint().width(), area.width());
            if (apply) {
                // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 of
                // width 100, a first item of 40 starts at 60 in right-to-left order.
                const int x = rtl ? area.right() + 1 - offset - w : area.x() + offset;
                item->setGeometry(QRect(x, y + (height - item->sizeHint().height()) / 2, w, item->sizeHint().height()));
            }
            offset += w + m_spacing;
        }
        y += height + m_spacing;
    }
    // The loop adds a spacing after each row, so the last one comes off: two rows of 30 with
    // spacing 10 end at 80 and give 70.
    return y - m_spacing - area.y() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace kavoru::ui
