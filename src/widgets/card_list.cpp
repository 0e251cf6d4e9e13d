/*
 * Draws a list of records as cards and turns clicks, keys and menu choices into signals. A
 * CardSource supplies the records by row; CardListModel maps shown rows to source rows and keeps
 * the ticks by id, so they survive filtering and reloading. CardDelegate computes one layout that
 * serves both painting and hit testing, and CardListView tracks hover and press with it. A click
 * on a checkbox does not tick the card: the view emits toggleRequested, and the tick changes when
 * the receiver calls back into the model.
 */
#include "widgets/card_list.h"

#include "core/translations.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace kavoru::ui {

namespace {

constexpr int kCardGap = 10; // space below each card
constexpr int kCardRadius = 12;
constexpr int kPaddingStart = 16;
constexpr int kPaddingEnd = 10;
constexpr int kCheckboxSize = 20;
constexpr int kBadgeSize = 44;
constexpr int kPartSpacing = 14;
constexpr int kIconButtonSize = 36;
constexpr int kButtonSpacing = 4;
constexpr int kTextButtonHeight = 34;
constexpr int kOneLineHeight = 64;
constexpr int kTwoLineHeight = 76;
constexpr int kLineSpacing = 4; // between a card's two lines
// The least width of a card's text beside its buttons; below it the buttons go to a row of
// their own under the text, this high.
constexpr int kLeastTextWidth = 240;
constexpr int kButtonRowHeight = 40;

// The result is translucent and lets what lies below show through, unlike blendOnWhite.
QColor tint(const QColor &color, qreal alpha)
{
    QColor c = color;
    c.setAlphaF(alpha);
    return c;
}

// Gives the opaque colour that `color` at opacity `amount` would show on white. For a channel of
// 0.2 and an amount of 0.09 that is 1 - 0.09 * 0.8 = 0.928.
QColor blendOnWhite(const QColor &color, qreal amount)
{
    return QColor::fromRgbF(1.0 - amount * (1.0 - color.redF()), 1.0 - amount * (1.0 - color.greenF()),
                            1.0 - amount * (1.0 - color.blueF()));
}

QString keyName(int key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

QFont titleFont(const QFont &base, int delta)
{
    QFont font = base;
    font.setBold(true);
    // A font set in pixels reports a point size of -1; its size is then left alone.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + delta);
    return font;
}

QFont subtitleFont(const QFont &base)
{
    QFont font = base;
    // The subtitle is one point smaller than the base font but never under 7 points, so that it
    // stays readable.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(7.0, font.pointSizeF() - 1));
    return font;
}

// One line of a card, elided, aligned to the start of the interface's direction but laid out
// in the text's own direction, so a Latin name keeps its brackets in a Dari screen and the
// other way round.
void drawLine(QPainter *painter, const QRect &rect, const QString &text, const QFontMetrics &fm,
              Qt::LayoutDirection direction)
{
    // Without AlignAbsolute, Qt would swap left and right for right-to-left text, and lines in the
    // two scripts would start at opposite edges of the card.
    QTextOption option(Qt::AlignAbsolute | Qt::AlignVCenter
                       | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter->drawText(QRectF(rect), fm.elidedText(text, Qt::ElideRight, rect.width()), option);
}

QFont underlined(QFont font)
{
    font.setUnderline(true);
    return font;
}

QFont buttonFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

} // namespace

CardStyle CardStyle::catalogue(const QString &badgeIcon, bool twoLines)
{
    CardStyle style;
    style.badgeIcon = badgeIcon;
    style.badgeColor = colors::accent;
    style.titleColor = colors::navy;
    style.selectedFill = blendOnWhite(colors::accent, 0.09);
    style.selectedBorder = colors::accent;
    style.checkable = true;
    style.twoLines = twoLines;
    return style;
}

// ---- Model ---------------------------------------------------------------------------------

int CardSource::cardRowOf(qint64 id) const
{
    // A plain search from the first row, so the cost grows with the list. The answer is a source
    // row, or -1 when the id is not there.
    const int count = cardCount();
    for (int row = 0; row < count; ++row)
        if (cardId(row) == id)
            return row;
    return -1;
}

CardListModel::CardListModel(const CardSource *source, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
{ }

// `sourceRows` holds row numbers of the source in the order they are to be shown. The reset makes
// the view forget its current row and scroll layout, while the ticks are untouched because they
// are kept by id.
void CardListModel::setShownRows(QVector<int> sourceRows)
{
    beginResetModel();
    m_shown = std::move(sourceRows);
    endResetModel();
}

void CardListModel::setShowsAllRows(bool all)
{
    beginResetModel();
    m_all = all;
    m_shown.clear();
    endResetModel();
}

void CardListModel::sourceReset()
{
    beginResetModel();
    endResetModel();
}

// Reports growth or shrinkage at the end of the list instead of a reset, so the view keeps its
// place. From 100 to 120 rows, rows 100 to 119 are inserted; from 100 to 80, rows 80 to 99 are
// removed. Equal counts report nothing.
void CardListModel::sourceResized(int before, int after)
{
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        endRemoveRows();
    }
}

void CardListModel::sourceRowsChanged(int first, int last)
{
    // The range may reach past the end of the list: rows 40 to 59 of a list of 50 are reported as
    // 40 to 49. In an empty list `last` becomes -1 and nothing is emitted.
    last = std::min(last, rowCount() - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last));
}

qint64 CardListModel::idAt(int shownRow) const
{
    const int row = sourceRow(shownRow);
    // -1 stands for "no card here", both for a row out of range and for one the source no longer
    // has.
    return row < 0 || row >= m_source->cardCount() ? -1 : m_source->cardId(row);
}

// Gives a position in the list as shown, which differs from the source row as soon as the list is
// filtered. -1 means the id is not shown.
int CardListModel::shownRowOf(qint64 id) const
{
    if (m_all)
        return m_source->cardRowOf(id);
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_source->cardId(m_shown.at(i)) == id)
            return i;
    return -1;
}

// Ticks come in two kinds: single ids in m_order, and a whole result of which only the exceptions
// are stored. A whole result of 500 with 3 unticked, plus 2 single ticks outside it, gives 2 + 497
// = 499. The sum is right because setSelected and selectWhole keep an id from being counted in
// both.
qint64 CardListModel::selectionCount() const
{
    return m_order.size() + (m_whole ? m_whole->count - m_whole->unticked.size() : 0);
}

bool CardListModel::isRowSelected(int shownRow) const
{
    const int row = sourceRow(shownRow);
    // A row that is not loaded counts as not selected, even inside a whole result, because its id
    // is not asked for before it has been read.
    if (row < 0 || row >= m_source->cardCount() || !m_source->cardLoaded(row))
        return false;
    const qint64 id = m_source->cardId(row);
    if (m_selected.contains(id))
        return true;
    return m_whole && !m_whole->unticked.contains(id) && m_source->cardInSelectedResult(row);
}

// Changes one tick in whichever of the two stores it belongs to. Calls that would change nothing
// return early without signals, so a receiver may call this repeatedly without setting off further
// updates.
void CardListModel::setSelected(qint64 id, bool selected)
{
    const int row = shownRowOf(id);
    const int source = sourceRow(row);
    if (m_whole && source >= 0 && m_source->cardInSelectedResult(source)) {
        // A row of the whole result: unticking it keeps it out of the result.
        if (selected == !m_whole->unticked.contains(id) && !m_selected.contains(id))
            return;
        if (selected)
            m_whole->unticked.remove(id);
        else
            m_whole->unticked.insert(id, true);
        // The whole result now answers for this row. A single tick left behind would count it
        // twice, or keep it ticked after it was unticked here.
        if (m_selected.remove(id))
            m_order.removeOne(id);
    } else {
        // Rows outside the whole result are kept one by one. m_selected answers lookups quickly
        // and m_order remembers the order of ticking, so the two must always change together.
        if (selected == isSelected(id))
            return;
        if (selected) {
            m_selected.insert(id, true);
            m_order.append(id);
        } else {
            m_selected.remove(id);
            m_order.removeOne(id);
        }
    }
    // An id that is not shown has no row to refresh, but the count has changed all the same, so
    // selectionChanged is emitted either way.
    if (row >= 0)
        emitSelectedChanged(row);
    emit selectionChanged();
}

// Ticks a complete result without listing its ids, so its rows need not be loaded. A former whole
// result and its exceptions are replaced. `ids` are single ticks that the result already covers:
// with 5 single ticks, 3 of them in `ids`, and a count of 200, selectionCount gives 2 + 200 = 202.
void CardListModel::selectWhole(qint64 count, const QList<qint64> &ids)
{
    m_whole = Whole{count, {}};
    for (qint64 id : ids)
        if (m_selected.remove(id))
            m_order.removeOne(id);
    emitSelectedChanged(-1);
    emit selectionChanged();
}

QList<qint64> CardListModel::unticked() const
{
    return m_whole ? m_whole->unticked.keys() : QList<qint64>();
}

// Adds the rows listed in m_shown to the ticks already there, so ticks made under an earlier
// filter remain. setShowsAllRows empties that list. The signals come once at the end, and only if
// a tick was added.
void CardListModel::selectShown()
{
    bool changed = false;
    for (int row : std::as_const(m_shown)) {
        const qint64 id = m_source->cardId(row);
        if (!m_selected.contains(id)) {
            m_selected.insert(id, true);
            m_order.append(id);
            changed = true;
        }
    }
    if (changed) {
        emitSelectedChanged(-1);
        emit selectionChanged();
    }
}

void CardListModel::clearSelection()
{
    // Nothing was ticked, so listeners are spared a signal.
    if (m_order.isEmpty() && !m_whole)
        return;
    m_order.clear();
    m_selected.clear();
    m_whole.reset();
    emitSelectedChanged(-1);
    emit selectionChanged();
}

// A negative row means the whole list. Naming the roles tells views that titles are unchanged. The
// empty list is left out first because index(0) would not be valid there.
void CardListModel::emitSelectedChanged(int shownRow)
{
    if (rowCount() == 0)
        return;
    const QList<int> roles = {SelectedRole, Qt::CheckStateRole, Qt::AccessibleDescriptionRole};
    if (shownRow >= 0)
        emit dataChanged(index(shownRow), index(shownRow), roles);
    else
        emit dataChanged(index(0), index(rowCount() - 1), roles);
}

void CardListModel::refreshTexts()
{
    // With no roles named, everything counts as changed, including the accessible texts and the
    // loading text, which depend on the language.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

void CardListModel::setKeyHint(const QString &hint)
{
    m_keyHint = hint;
}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a card and has no children.
    if (parent.isValid())
        return 0;
    return m_all ? m_source->cardCount() : int(m_shown.size());
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    const int row = sourceRow(index.row());
    if (!index.isValid() || row < 0 || row >= m_source->cardCount())
        return {};
    if (!m_source->cardLoaded(row)) {
        // A placeholder until its window is read; asking for its text asks for the window.
        switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
        case Qt::AccessibleTextRole:
            m_source->cardWanted(row);
            // Drawing needs no title, as grey bars take its place, while a screen reader is told
            // that the row is loading.
            return role == TitleRole ? QString() : i18n::tr("list_row_loading");
        case LoadedRole:
            // paint and the input handlers ask for this role before acting on a card, so this is
            // the usual way a missing row gets requested.
            m_source->cardWanted(row);
            return false;
        case SourceRowRole:
            return row;
        case SelectedRole:
            return false;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return m_source->cardTitle(row);
    case SubtitleRole:
        return m_source->cardSubtitle(row);
    case IdRole:
        return m_source->cardId(row);
    case SourceRowRole:
        return row;
    case LoadedRole:
        return true;
    case SelectedRole:
        return isRowSelected(index.row());
    case Qt::CheckStateRole:
        return isRowSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole: {
        const QString subtitle = m_source->cardSubtitle(row);
        const QString title = m_source->cardTitle(row);
        // Read out as one phrase, such as "title, subtitle"; without a subtitle the comma is left
        // out.
        return subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle;
    }
    case Qt::AccessibleDescriptionRole: {
        const QString state =
            isRowSelected(index.row()) ? i18n::tr("card_state_selected") : i18n::tr("card_state_not_selected");
        return m_keyHint.isEmpty() ? state : state + QStringLiteral(". ") + m_keyHint;
    }
    default:
        return {};
    }
}

// Passes a tick set through the model interface on as a request and stores nothing itself. True
// means the request was sent on; the new state shows once the receiver calls setSelected. A row
// that is not loaded is refused.
bool CardListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || !index.data(LoadedRole).toBool())
        return false;
    const qint64 id = idAt(index.row());
    emit toggleRequested(id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CardListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsSelectable is left out because the ticks live in this model by id and not in Qt's
    // selection by row.
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

// ---- Delegate ------------------------------------------------------------------------------

CardDelegate::CardDelegate(CardListView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{ }

// An icon button is square. A text button adds up its start padding, icon, gap, text and end
// padding: a text 50 wide gives 14 + 18 + 6 + 50 + 16 = 104. paint places the icon and the text by
// the same numbers, so both have to change together.
int CardDelegate::buttonWidth(int button) const
{
    const CardButton &b = m_view->buttons().at(button);
    if (!b.textKey)
        return kIconButtonSize;
    const QFontMetrics fm(buttonFont(m_view->font()));
    return 14 + 18 + 6 + fm.horizontalAdvance(i18n::tr(b.textKey)) + 16;
}

// Decides whether the buttons would squeeze the text too far. The sum covers all that shares the
// line with the text: the card's one pixel margin on both sides, paddings, badge, checkbox and
// buttons. A checkable card with one icon button uses 94 + 34 + 40 = 168, so its buttons move
// below the text when the list is narrower than 408.
bool CardDelegate::stacksButtons(int itemWidth) const
{
    const int count = int(m_view->buttons().size());
    if (count == 0)
        return false;
    int used = 2 + kPaddingStart + kBadgeSize + kPartSpacing + kPaddingEnd + 8;
    if (m_view->cardStyle().checkable)
        used += kCheckboxSize + kPartSpacing;
    for (int i = 0; i < count; ++i)
        used += buttonWidth(i) + kButtonSpacing;
    return itemWidth - used < kLeastTextWidth;
}

// The one place where the parts of a card are positioned. Painting, hit testing and the view's
// rectangle queries all go through it, so what is drawn and what can be clicked agree. Nothing is
// cached: a new width, font or direction takes effect with the next call.
CardDelegate::Geometry CardDelegate::geometry(const QRect &itemRect, Qt::LayoutDirection direction) const
{
    Geometry g;
    const CardStyle &style = m_view->cardStyle();
    // Laid out left to right, then mirrored for right-to-left.
    QRect card = itemRect.adjusted(1, 1, -1, -kCardGap);
    // Uses the viewport's width, as sizeHint does. With different widths the two could disagree,
    // and a card could be laid out stacked without the extra height.
    const bool stacked = stacksButtons(m_view->viewport()->width());
    // Stacked, the checkbox, badge and text keep the card's usual height above the buttons.
    const int cy = stacked ? card.top() + (card.height() - kButtonRowHeight) / 2 : card.center().y();
    int x = card.left() + kPaddingStart;
    QRect checkbox;
    // Without a checkbox its room is not kept free, so the badge moves to the start of the card.
    if (style.checkable) {
        checkbox = QRect(x, cy - kCheckboxSize / 2, kCheckboxSize, kCheckboxSize);
        x += kCheckboxSize + kPartSpacing;
    }
    const QRect badge(x, cy - kBadgeSize / 2, kBadgeSize, kBadgeSize);
    x += kBadgeSize + kPartSpacing;

    int end = card.right() - kPaddingEnd;
    QList<QRect> buttons;
    const int count = int(m_view->buttons().size());
    buttons.resize(count);
    const int buttonsY = stacked ? card.bottom() - kButtonRowHeight / 2 - 2 : cy;
    // Placed from the end backwards, so the last button sits at the card's edge. The + 1 is needed
    // because QRect's right edge is inclusive: with end = 390 and a width of 36 the button covers
    // 355 to 390, and the next one ends at 350, leaving 4 pixels between them.
    for (int i = count - 1; i >= 0; --i) {
        const int w = buttonWidth(i);
        const int h = m_view->buttons().at(i).textKey ? kTextButtonHeight : kIconButtonSize;
        buttons[i] = QRect(end - w + 1, buttonsY - h / 2, w, h);
        end -= w + kButtonSpacing;
    }
    // Beside the buttons the text stops 8 pixels before the first one; with stacked buttons it may
    // run to the card's padding. A very narrow card gives a width of 0, never a negative one.
    const QRect text =
        stacked ? QRect(x, card.top(), qMax(0, card.right() - kPaddingEnd - x), card.height() - kButtonRowHeight)
                : QRect(x, card.top(), qMax(0, end - 8 - x), card.height());

    auto visual = [&](const QRect &r) { return QStyle::visualRect(direction, itemRect, r); };
    g.card = card;
    // A null rectangle is the sign for "no checkbox" that paint and hitTest test for.
    g.checkbox = checkbox.isNull() ? QRect() : visual(checkbox);
    g.badge = visual(badge);
    g.text = visual(text);
    for (const QRect &r : std::as_const(buttons))
        g.buttons.append(visual(r));
    return g;
}

CardDelegate::Hit CardDelegate::hitTest(const QRect &itemRect, Qt::LayoutDirection direction, const QPoint &pos,
                                        const QModelIndex &index) const
{
    const Geometry g = geometry(itemRect, direction);
    // The gap under a card belongs to its list item but not to the card, so a click there hits
    // nothing.
    if (!g.card.contains(pos))
        return {};
    // The order decides where areas meet: buttons first, then the name, then the checkbox with its
    // enlarged area of 36 by 40 pixels. What remains of the card is plain card, which activate
    // ignores.
    for (int i = 0; i < g.buttons.size(); ++i)
        if (g.buttons.at(i).contains(pos))
            return {Part::Button, i};
    if (index.isValid() && nameRect(itemRect, direction, index).contains(pos))
        return {Part::Name, -1};
    // The checkbox answers a little around its box, as a real one does.
    if (!g.checkbox.isNull() && g.checkbox.adjusted(-8, -10, 8, 10).contains(pos))
        return {Part::Checkbox, -1};
    return {Part::Card, -1};
}

// Finds the area of the clickable name, repeating the line positions that paint uses; a change to
// one must be made in the other. The result is empty when the style has no name link, or puts the
// link on a subtitle that a one-line card does not show.
QRect CardDelegate::nameRect(const QRect &itemRect, Qt::LayoutDirection direction, const QModelIndex &index) const
{
    const CardStyle &style = m_view->cardStyle();
    if (style.nameLink.action.isEmpty() || (style.nameOnSubtitle && !style.twoLines))
        return {};
    const QRect text = geometry(itemRect, direction).text;
    const QFontMetrics tfm(titleFont(m_view->font(), style.titlePointSizeDelta));
    const QFontMetrics sfm(subtitleFont(m_view->font()));
    QRect line = text;
    if (style.twoLines) {
        const int top = text.center().y() - (tfm.height() + kLineSpacing + sfm.height()) / 2 + 1;
        line = style.nameOnSubtitle ? QRect(text.left(), top + tfm.height() + kLineSpacing, text.width(), sfm.height())
                                    : QRect(text.left(), top, text.width(), tfm.height());
    } else {
        line = QRect(text.left(), text.center().y() - tfm.height() / 2, text.width(), tfm.height());
    }
    const QFontMetrics &fm = style.nameOnSubtitle ? sfm : tfm;
    const QString shown =
        index.data(style.nameOnSubtitle ? CardListModel::SubtitleRole : CardListModel::TitleRole).toString();
    // The link is only as wide as the drawn text, so the blank rest of the line still belongs to
    // the card. A name 120 wide on a line of 300 answers over 120 pixels; an empty name answers
    // nowhere.
    const int width = qMin(line.width(), fm.horizontalAdvance(fm.elidedText(shown, Qt::ElideRight, line.width())));
    // The text starts at the start of the interface's direction (drawLine).
    return direction == Qt::RightToLeft ? QRect(line.right() - width + 1, line.top(), width, line.height())
                                        : QRect(line.left(), line.top(), width, line.height());
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every card is as wide as the list (which lays them out again when its width changes).
    const int width = m_view->viewport()->width();
    // A two-line card takes 76 + 10 = 86 pixels, or 126 with its buttons in a row below; a
    // one-line card takes 74 or 114. The height does not depend on the record, which is what
    // uniform item sizes require.
    const int height = (m_view->cardStyle().twoLines ? kTwoLineHeight : kOneLineHeight) + kCardGap
                       + (stacksButtons(width) ? kButtonRowHeight : 0);
    return QSize(qMax(240, option.rect.width()), height);
}

// Draws one card from back to front: frame, checkbox, badge, text, buttons. The hover and press
// states come from the view, which knows the part under the pointer and not just the row.
void CardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardStyle &style = m_view->cardStyle();
    const Qt::LayoutDirection direction = option.direction;
    const Geometry g = geometry(option.rect, direction);
    const bool selected = index.data(CardListModel::SelectedRole).toBool();
    const int row = index.row();
    const bool hovered = m_view->hoveredRow() == row;
    // Rows other than the hovered one get an empty hit, so the checks further down need not
    // compare rows again.
    const Hit hoverHit = hovered ? m_view->hoveredPart() : Hit{};
    const Hit pressHit = m_view->pressedRow() == row ? m_view->pressedPart() : Hit{};
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(direction);

    if (!index.data(CardListModel::LoadedRole).toBool()) {
        // A row whose window is on its way: the card's shape with grey bars for its text.
        painter->setPen(QPen(colors::cardBorder, 1.0));
        painter->setBrush(colors::white);
        painter->drawRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors::subtle);
        painter->drawEllipse(g.badge);
        const int barHeight = 10;
        const QRect text = g.text;
        // Centres the bars on the text area. For two lines the first starts 14 above the middle
        // and the second 18 below the first, so together they reach from 14 above to 14 below.
        const int top = text.center().y() - (style.twoLines ? barHeight + 4 : barHeight / 2);
        auto bar = [&](int y, int width) {
            const QRect r(direction == Qt::RightToLeft ? text.right() - width + 1 : text.left(), y, width, barHeight);
            painter->drawRoundedRect(QRectF(r), 4, 4);
        };
        bar(top, qMin(text.width(), 220));
        if (style.twoLines)
            bar(top + barHeight + 8, qMin(text.width(), 320));
        // This early way out needs its own restore, as the painter is shared with the cards drawn
        // next.
        painter->restore();
        return;
    }

    // The card.
    const qreal penWidth = selected ? 2.0 : 1.0;
    const QColor border = selected ? style.selectedBorder : hovered ? colors::fieldBorder : colors::cardBorder;
    // A pen is centred on its outline, so the outline moves in by half the pen's width. The
    // thicker border of a selected card therefore stays inside the card and is not cut off.
    const QRectF cardRect = QRectF(g.card).adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2);
    painter->setPen(QPen(border, penWidth));
    painter->setBrush(selected ? style.selectedFill : colors::white);
    painter->drawRoundedRect(cardRect, kCardRadius, kCardRadius);
    // The dashed outline marks the current row only while the keyboard is in use; mouse users do
    // not see it.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus() && m_view->showsKeyboardFocus()) {
        painter->setPen(QPen(tint(colors::navy, 0.45), 1.0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cardRect.adjusted(3, 3, -3, -3), kCardRadius - 3, kCardRadius - 3);
    }

    // The checkbox.
    if (!g.checkbox.isNull()) {
        const QRectF box = QRectF(g.checkbox).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool boxHovered = hoverHit.part == Part::Checkbox;
        if (selected) {
            painter->setPen(QPen(colors::accent, 1.5));
            painter->setBrush(colors::accent);
            painter->drawRoundedRect(box, 4, 4);
            painter->drawPixmap(g.checkbox.adjusted(2, 2, -2, -2),
                                iconPixmap(QStringLiteral("check"), colors::white, 16, dpr));
        } else {
            painter->setPen(QPen(boxHovered ? colors::accent : colors::faint, 1.5));
            painter->setBrush(colors::white);
            painter->drawRoundedRect(box, 4, 4);
        }
    }

    // The badge.
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint(style.badgeColor, 0.12));
    painter->drawEllipse(g.badge);
    if (!style.badgeIcon.isEmpty()) {
        const int iconSize = 22;
        // The centre of a rectangle with an even size is rounded down, and the + 1 makes up for
        // it. In a badge of 44 the icon starts at 21 - 11 + 1 = 11, leaving 11 pixels on both
        // sides.
        const QRect iconRect(g.badge.center().x() - iconSize / 2 + 1, g.badge.center().y() - iconSize / 2 + 1, iconSize,
                             iconSize);
        painter->drawPixmap(iconRect, iconPixmap(style.badgeIcon, style.badgeColor, iconSize, dpr));
    }

    // The text; a name link under the pointer is underlined.
    const bool nameHovered = hoverHit.part == Part::Name;
    const QFont tFont = titleFont(option.font, style.titlePointSizeDelta);
    const QFontMetrics tfm(tFont);
    const QString title = index.data(CardListModel::TitleRole).toString();
    if (style.twoLines) {
        const QFont sFont = subtitleFont(option.font);
        const QFontMetrics sfm(sFont);
        const int spacing = kLineSpacing;
        const int total = tfm.height() + spacing + sfm.height();
        // Both lines are centred as one block. nameRect has the same formula, + 1 included, so
        // that the underlined text and the clickable area coincide.
        const int top = g.text.center().y() - total / 2 + 1;
        painter->setFont(nameHovered && !style.nameOnSubtitle ? underlined(tFont) : tFont);
        painter->setPen(style.titleColor);
        drawLine(painter, QRect(g.text.left(), top, g.text.width(), tfm.height()), title, tfm, direction);
        painter->setFont(nameHovered && style.nameOnSubtitle ? underlined(sFont) : sFont);
        painter->setPen(colors::grey);
        const QString subtitle = index.data(CardListModel::SubtitleRole).toString();
        drawLine(painter, QRect(g.text.left(), top + tfm.height() + spacing, g.text.width(), sfm.height()), subtitle,
                 sfm, direction);
    } else {
        painter->setFont(nameHovered ? underlined(tFont) : tFont);
        painter->setPen(style.titleColor);
        drawLine(painter, g.text, title, tfm, direction);
    }

    // The buttons.
    const QList<CardButton> &buttons = m_view->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        const CardButton &b = buttons.at(i);
        const QRect r = g.buttons.at(i);
        const bool over = hoverHit.part == Part::Button && hoverHit.button == i;
        // A button looks pressed only while the pointer is still on the button where the press
        // began. Sliding off releases the look, just as the release there would do nothing.
        const bool down = over && pressHit.part == Part::Button && pressHit.button == i;
        if (b.textKey) {
            QColor fill = b.color;
            if (down)
                fill = fill.darker(125);
            else if (over)
                fill = fill.darker(110);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(r), 8, 8);
            const int iconSize = 18;
            QRect iconRect(r.left() + 14, r.center().y() - iconSize / 2 + 1, iconSize, iconSize);
            // The text area is the button's width less 54 pixels, exactly the text width that
            // buttonWidth measured. Both rectangles are then mirrored within the button for
            // right-to-left.
            QRect textRect(iconRect.right() + 7, r.top(), r.right() - 16 - iconRect.right() - 6, r.height());
            iconRect = QStyle::visualRect(direction, r, iconRect);
            textRect = QStyle::visualRect(direction, r, textRect);
            painter->drawPixmap(iconRect, iconPixmap(b.icon, colors::white, iconSize, dpr));
            painter->setFont(buttonFont(option.font));
            painter->setPen(colors::white);
            painter->drawText(textRect, Qt::AlignCenter, i18n::tr(b.textKey));
        } else {
            if (over) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(down ? colors::cardBorder : colors::subtle);
                painter->drawRoundedRect(QRectF(r), 8, 8);
            }
            const int iconSize = 20;
            const QRect iconRect(r.center().x() - iconSize / 2 + 1, r.center().y() - iconSize / 2 + 1, iconSize,
                                 iconSize);
            painter->drawPixmap(iconRect, iconPixmap(b.icon, b.color, iconSize, dpr));
        }
    }
    painter->restore();
}

// ---- View ----------------------------------------------------------------------------------

CardListView::CardListView(QWidget *parent)
    : QListView(parent)
    , m_delegate(new CardDelegate(this))
{
    setObjectName(QStringLiteral("cardList"));
    setItemDelegate(m_delegate);
    // One card is measured for all of them, which keeps long lists fast and spares the view from
    // asking unread rows for a size.
    setUniformItemSizes(true);
    // Qt's own row selection is switched off because ticks are kept in the model; the view still
    // has a current row for the keyboard.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A changed width lays the cards out again, which they need because they fill the width and
    // may switch to stacked buttons.
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    // Moves must arrive without a pressed button, or the hover state could not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
    viewport()->setAutoFillBackground(false);
    setStyleClass(this, "cardList");
    verticalScrollBar()->setSingleStep(24);
    m_style = CardStyle::catalogue(QString(), false);
    // Key names, hints and button texts depend on the language, so a change refreshes the hint
    // first, then the model's texts, then the picture.
    i18n::bind(this, [this] {
        updateKeyHint();
        if (m_model)
            m_model->refreshTexts();
        viewport()->update();
    });
}

// The typed pointer is kept beside Qt's own model pointer, so the model must be set through here.
// The key hint is worked out again because it is stored in the model and a new one does not have
// it yet.
void CardListView::setCardModel(CardListModel *model)
{
    m_model = model;
    setModel(model);
    updateKeyHint();
}

void CardListView::setCardStyle(const CardStyle &style)
{
    m_style = style;
    updateKeyHint();
    // Uniform item sizes keep the first size they measured; make the view measure again.
    if (model())
        doItemsLayout();
    viewport()->update();
}

void CardListView::setButtons(QList<CardButton> buttons)
{
    m_buttons = std::move(buttons);
    updateKeyHint();
    viewport()->update();
}

// The name link acts like one more button for keys, menu and hint. It comes first, so it wins when
// a button shares one of its keys.
QList<CardButton> CardListView::linkAndButtons() const
{
    if (m_style.nameLink.action.isEmpty())
        return m_buttons;
    return QList<CardButton>{m_style.nameLink} + m_buttons;
}

// Builds the text a screen reader adds to each card, made of parts like "Space: ..." joined by
// commas. Entries without keys or without an action are left out.
void CardListView::updateKeyHint()
{
    if (!m_model)
        return;
    QStringList parts;
    if (m_style.checkable)
        parts << keyName(Qt::Key_Space) + QStringLiteral(": ") + i18n::tr("card_toggle_selection");
    for (const CardButton &b : linkAndButtons()) {
        if (b.keys.isEmpty() || b.action.isEmpty())
            continue;
        QStringList names;
        // Different key codes can have the same name, and the hint should say each name once.
        for (int key : b.keys)
            if (!names.contains(keyName(key)))
                names << keyName(key);
        parts << names.join(QStringLiteral(" / ")) + QStringLiteral(": ")
                     + i18n::tr(b.tooltipKey ? b.tooltipKey : b.textKey);
    }
    m_model->setKeyHint(parts.join(QStringLiteral(", ")));
}

QRect CardListView::checkboxRect(int shownRow) const
{
    const QRect item = visualRect(m_model->index(shownRow));
    return item.isValid() ? m_delegate->geometry(item, layoutDirection()).checkbox : QRect();
}

QRect CardListView::buttonRect(int shownRow, const QString &action) const
{
    const QRect item = visualRect(m_model->index(shownRow));
    if (!item.isValid())
        return {};
    const CardDelegate::Geometry g = m_delegate->geometry(item, layoutDirection());
    // The laid out buttons are in the same order as m_buttons, so one index serves both. The name
    // link is not among them; nameRect answers for it.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i).action == action)
            return g.buttons.at(i);
    return {};
}

QRect CardListView::nameRect(int shownRow) const
{
    const QModelIndex index = m_model ? m_model->index(shownRow) : QModelIndex();
    const QRect item = visualRect(index);
    return item.isValid() ? m_delegate->nameRect(item, layoutDirection(), index) : QRect();
}

// Translates a point in the viewport into a row and a part of its card. `row` is always written,
// with -1 for a point outside the cards, so callers must pass a valid pointer.
CardDelegate::Hit CardListView::hitAt(const QPoint &pos, int *row) const
{
    const QModelIndex index = indexAt(pos);
    *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return {};
    // A placeholder shows no checkbox or buttons, so a point on it counts as plain card wherever
    // it lies.
    if (!index.data(CardListModel::LoadedRole).toBool())
        return {CardDelegate::Part::Card, -1};
    return m_delegate->hitTest(visualRect(index), layoutDirection(), pos, index);
}

void CardListView::setHover(int row, const CardDelegate::Hit &hit)
{
    // This is reached on every mouse move, and without the check each move would repaint the card.
    if (row == m_hoverRow && hit.part == m_hoverHit.part && hit.button == m_hoverHit.button)
        return;
    const int old = m_hoverRow;
    m_hoverRow = row;
    m_hoverHit = hit;
    // The list may have become shorter since the pointer came, so the old row is checked before it
    // is repainted.
    if (old >= 0 && m_model && old < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(old)));
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
    const bool clickable = hit.part == CardDelegate::Part::Button || hit.part == CardDelegate::Part::Checkbox
                           || hit.part == CardDelegate::Part::Name;
    if (clickable)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void CardListView::focusInEvent(QFocusEvent *event)
{
    // The focus outline appears when the focus arrived by Tab or a shortcut, and stays away after
    // a mouse click.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QListView::focusInEvent(event);
}

void CardListView::mousePressEvent(QMouseEvent *event)
{
    m_keyboardFocus = false;
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    int row = -1;
    const CardDelegate::Hit hit = hitAt(event->position().toPoint(), &row);
    // Remembered for the release, which acts only on the same part, and for paint, which shows the
    // button as held down. Nothing is triggered yet.
    m_pressRow = row;
    m_pressHit = hit;
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
}

void CardListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a click of its own, as on real buttons.
    mousePressEvent(event);
}

void CardListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_model)
        return;
    int row = -1;
    const CardDelegate::Hit hit = hitAt(event->position().toPoint(), &row);
    // The press is cleared before activate runs. Receivers of its signals may change the list, and
    // a row number kept from before could then point at another card.
    const int pressedRow = std::exchange(m_pressRow, -1);
    const CardDelegate::Hit pressed = std::exchange(m_pressHit, {});
    if (pressedRow >= 0 && pressedRow < m_model->rowCount())
        viewport()->update(visualRect(m_model->index(pressedRow)));
    // Press and release must agree on row, part and button, so a press can be taken back by moving
    // away before letting go.
    if (row >= 0 && row == pressedRow && hit.part == pressed.part && hit.button == pressed.button)
        activate(row, hit);
}

void CardListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    int row = -1;
    const CardDelegate::Hit hit = hitAt(event->position().toPoint(), &row);
    setHover(row, hit);
}

void CardListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    setHover(-1, {});
}

// Turns a finished click into a signal. Receivers get the record's id instead of the row, since
// row numbers change with filtering. A hit on the plain card has no action.
void CardListView::activate(int shownRow, const CardDelegate::Hit &hit)
{
    if (!m_model->index(shownRow).data(CardListModel::LoadedRole).toBool())
        return; // a placeholder has nothing to act on yet
    if (hit.part == CardDelegate::Part::Checkbox)
        toggle(shownRow);
    else if (hit.part == CardDelegate::Part::Button && hit.button < m_buttons.size())
        emit actionTriggered(m_buttons.at(hit.button).action, m_model->idAt(shownRow));
    else if (hit.part == CardDelegate::Part::Name && !m_style.nameLink.action.isEmpty())
        emit actionTriggered(m_style.nameLink.action, m_model->idAt(shownRow));
}

void CardListView::toggle(int shownRow)
{
    if (!m_style.checkable || !m_model->index(shownRow).data(CardListModel::LoadedRole).toBool())
        return;
    const qint64 id = m_model->idAt(shownRow);
    // Asks for the opposite of the present state; the tick on screen changes only if the receiver
    // agrees and updates the model.
    emit toggleRequested(id, !m_model->isRowSelected(shownRow));
}

void CardListView::keyPressEvent(QKeyEvent *event)
{
    // Any key turns the focus outline on, so that someone switching from mouse to keyboard sees
    // which card will react.
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        viewport()->update();
    }
    const QModelIndex current = currentIndex();
    // The keypad flag is dropped so that keys on the number pad work like their counterparts.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = (event->key() == Qt::Key_Menu && mods == Qt::NoModifier)
                         || (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (m_model && current.isValid() && menuKey) {
        showCardMenu(current, {});
        event->accept();
        return;
    }
    const bool loaded = current.isValid() && current.data(CardListModel::LoadedRole).toBool();
    // Card keys work without modifiers only, and only on a loaded card. Everything else, such as
    // arrow keys or Ctrl combinations, goes on to the list itself.
    if (m_model && loaded && mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space && m_style.checkable) {
            toggle(current.row());
            event->accept();
            return;
        }
        for (const CardButton &b : linkAndButtons()) {
            if (!b.action.isEmpty() && b.keys.contains(event->key())) {
                emit actionTriggered(b.action, m_model->idAt(current.row()));
                event->accept();
                return;
            }
        }
    }
    QListView::keyPressEvent(event);
}

void CardListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu asked for by mouse opens at the pointer for the card beneath it. Otherwise it belongs
    // to the current card, and the null point lets showCardMenu choose the place.
    if (event->reason() == QContextMenuEvent::Mouse)
        showCardMenu(indexAt(event->pos()), event->globalPos());
    else
        showCardMenu(currentIndex(), {});
}

// Offers by menu what the checkbox, the name link and the buttons do, and emits the same signals.
// Placeholders and blank areas get no menu.
void CardListView::showCardMenu(const QModelIndex &index, QPoint globalPos)
{
    if (!m_model || !index.isValid() || !index.data(CardListModel::LoadedRole).toBool())
        return;
    setCurrentIndex(index);
    // The menu stays open while the program runs on, and rows may shift meanwhile. Its actions
    // therefore hold the id and not the row.
    const qint64 id = m_model->idAt(index.row());
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_style.checkable) {
        QAction *toggleAction = menu->addAction(i18n::tr("card_toggle_selection"));
        toggleAction->setCheckable(true);
        toggleAction->setChecked(m_model->isRowSelected(index.row()));
        // `ticked` is the state after the click, so it is already the wanted one.
        connect(toggleAction, &QAction::triggered, this, [this, id](bool ticked) { emit toggleRequested(id, ticked); });
    }
    for (const CardButton &b : linkAndButtons()) {
        if (b.action.isEmpty())
            continue;
        QAction *action = menu->addAction(icon(b.icon, b.color, 18), i18n::tr(b.tooltipKey ? b.tooltipKey : b.textKey));
        // A menu entry has room for one shortcut, so just the first key is shown.
        if (!b.keys.isEmpty())
            action->setShortcut(QKeySequence(b.keys.first()));
        const QString name = b.action;
        connect(action, &QAction::triggered, this, [this, name, id] { emit actionTriggered(name, id); });
    }
    // Opened from the keyboard, the menu appears in the middle of its card.
    if (globalPos.isNull())
        globalPos = viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(globalPos);
}

// Tooltips belong to parts of a card, so the list's own handling is replaced: the hit decides the
// text, and pointing at anything else hides an open tooltip.
bool CardListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_model) {
        auto *help = static_cast<QHelpEvent *>(event);
        int row = -1;
        const CardDelegate::Hit hit = hitAt(help->pos(), &row);
        if (hit.part == CardDelegate::Part::Button) {
            const CardButton &b = m_buttons.at(hit.button);
            const char *key = b.tooltipKey ? b.tooltipKey : b.textKey;
            // With the button's rectangle given, Qt closes the tooltip as soon as the pointer
            // leaves that button, even if it stays on the card.
            QToolTip::showText(help->globalPos(), i18n::tr(key), viewport(), buttonRect(row, b.action));
        } else if (hit.part == CardDelegate::Part::Name && m_style.nameLink.tooltipKey) {
            QToolTip::showText(help->globalPos(), i18n::tr(m_style.nameLink.tooltipKey), viewport(), nameRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // The viewport is a widget of its own, so its leave event is caught here to keep a card from
    // staying highlighted.
    if (event->type() == QEvent::Leave)
        setHover(-1, {});
    return QListView::viewportEvent(event);
}

void CardListView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Repainting is enough for the positions, because each paint works out the layout afresh from
    // the current font and direction.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        viewport()->update();
}

} // namespace kavoru::ui
