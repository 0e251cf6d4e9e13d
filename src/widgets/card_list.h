#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>

namespace kavoru::ui {

// One button painted on every card: an icon button, or a filled button with icon and text
// when `textKey` is set. Clicking it, or pressing one of `keys` on the current card, emits
// CardListView::actionTriggered(action, id).
struct CardButton {
    QString action;
    QString icon;
    QColor color;
    const char *tooltipKey = nullptr; // translation key of tooltip and accessible text
    const char *textKey = nullptr;    // translation key of the text of a filled button
    QList<int> keys;                  // Qt::Key values
};

// How the cards of one list look.
struct CardStyle {
    QString badgeIcon;
    QColor badgeColor; // icon colour; the circle is a pale tint
    QColor titleColor;
    QColor selectedFill;         // background of a selected card
    QColor selectedBorder;       // 2 px border of a selected card
    bool checkable = true;       // selection checkbox at the start
    bool twoLines = false;       // a second, small grey line
    int titlePointSizeDelta = 1; // relative to the list's font
    // A card's name as a link: pressing the text of its title (or of its second line, with
    // `nameOnSubtitle`), or one of its keys on the current card, triggers the action; under
    // the pointer it is underlined, its tooltip (the menu entry too) is `tooltipKey`. No
    // action: the text is not pressable. Its icon and colour are the menu entry's.
    CardButton nameLink;
    bool nameOnSubtitle = false;

    static CardStyle catalogue(const QString &badgeIcon, bool twoLines);
};

// Where the model takes the cards' contents from: the rows of a screen, by index.
class CardSource
{
public:
    virtual ~CardSource() = default;
    virtual int cardCount() const = 0;
    virtual qint64 cardId(int row) const = 0;
    virtual QString cardTitle(int row) const = 0;
    virtual QString cardSubtitle(int row) const
    {
        Q_UNUSED(row);
        return {};
    }
    // A list that reads a window of its rows: a row not read yet is painted as a placeholder,
    // and the view's asking for it (cardWanted) tells the source to read it.
    virtual bool cardLoaded(int row) const
    {
        Q_UNUSED(row);
        return true;
    }
    virtual void cardWanted(int row) const { Q_UNUSED(row); }
    // The row of `id` among the rows read; -1 when it is not among them. The default looks
    // through every row.
    virtual int cardRowOf(qint64 id) const;
    // Whether `row` is part of the result selected whole (CardListModel::selectWhole).
    virtual bool cardInSelectedResult(int row) const
    {
        Q_UNUSED(row);
        return false;
    }
};

// The shown rows (indexes into the source, in order) and the selection: a set of ids that
// keeps the order in which they were added and may hold ids of rows that are not shown, and,
// in a list that reads windows, a whole result ("select all": every row of it but those
// unticked since, counted by the engine, never listed). Texts come from the source when a
// card is painted, so nothing is built per row.
class CardListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        SelectedRole,
        SourceRowRole,
        LoadedRole, // false for a placeholder: a row whose window is not read yet
    };

    explicit CardListModel(const CardSource *source, QObject *parent = nullptr);

    void setShownRows(QVector<int> sourceRows);
    // Every row of the source is shown, in its order (a list that reads windows: the source's
    // rows are the result). Then the source says when its rows change.
    void setShowsAllRows(bool all);
    bool showsAllRows() const { return m_all; }
    void sourceReset();
    void sourceResized(int before, int after);
    void sourceRowsChanged(int first, int last);
    const QVector<int> &shownRows() const { return m_shown; }
    int sourceRow(int shownRow) const
    {
        if (m_all)
            return shownRow >= 0 && shownRow < rowCount() ? shownRow : -1;
        return m_shown.value(shownRow, -1);
    }
    qint64 idAt(int shownRow) const;
    // The shown row of `id`, or -1.
    int shownRowOf(qint64 id) const;

    // The ids ticked one by one, in the order they were ticked.
    QList<qint64> selection() const { return m_order; }
    // Those ticked one by one and, with a whole result, its count less the rows unticked.
    qint64 selectionCount() const;
    bool isSelected(qint64 id) const { return m_selected.contains(id); }
    // Whether the shown row is selected: ticked, or part of the whole result and not unticked.
    bool isRowSelected(int shownRow) const;
    void setSelected(qint64 id, bool selected);
    // Adds the ids of every shown row; ids already selected stay.
    void selectShown();
    // Selects the whole result of `count` rows: the source tells which rows are part of it.
    // `ids` are taken out of the ids ticked one by one (they are part of it).
    void selectWhole(qint64 count, const QList<qint64> &ids);
    bool hasWholeSelection() const { return m_whole.has_value(); }
    // The rows of the whole result unticked since it was selected.
    QList<qint64> unticked() const;
    void clearSelection();

    // The texts changed (a new language): repaint.
    void refreshTexts();
    // Said by screen readers after each card's state ("Space: select, ...").
    void setKeyHint(const QString &hint);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void selectionChanged();
    // A request to tick or untick a card that did not come through the view (assistive
    // technology toggling the check state).
    void toggleRequested(qint64 id, bool ticked);

private:
    void emitSelectedChanged(int shownRow);

    struct Whole {
        qint64 count = 0;
        QHash<qint64, bool> unticked;
    };

    const CardSource *m_source;
    QVector<int> m_shown;
    bool m_all = false;
    QList<qint64> m_order;
    QHash<qint64, bool> m_selected;
    std::optional<Whole> m_whole;
    QString m_keyHint;
};

class CardListView;

// Paints a card: checkbox, tinted badge, one or two lines of text, the buttons; and tells
// which part lies under a point.
class CardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CardDelegate(CardListView *view);

    enum class Part {
        None,
        Card,
        Checkbox,
        Button,
        Name
    };
    struct Hit {
        Part part = Part::None;
        int button = -1;
    };

    struct Geometry {
        QRect card;
        QRect checkbox;
        QRect badge;
        QRect text;
        QList<QRect> buttons;
    };
    Geometry geometry(const QRect &itemRect, Qt::LayoutDirection direction) const;
    // Whether a card `itemWidth` wide puts its buttons on a row of their own below the text,
    // which beside them would have too little room to be read (a narrow window).
    bool stacksButtons(int itemWidth) const;
    Hit hitTest(const QRect &itemRect, Qt::LayoutDirection direction, const QPoint &pos,
                const QModelIndex &index = {}) const;
    // Where the card's name link is painted (its text, as wide as it is drawn), or null.
    QRect nameRect(const QRect &itemRect, Qt::LayoutDirection direction, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        return false;
    }

private:
    int buttonWidth(int button) const;
    CardListView *m_view;
};

// The scrolling list of cards. Nothing is created per row: one model, one delegate.
// Mouse: the checkbox toggles, the buttons act. Keyboard on the current card: Space toggles,
// each button's keys act, the menu key (or a right click) lists the same actions.
class CardListView : public QListView
{
    Q_OBJECT
public:
    explicit CardListView(QWidget *parent = nullptr);

    void setCardModel(CardListModel *model);
    CardListModel *cardModel() const { return m_model; }

    void setCardStyle(const CardStyle &style);
    const CardStyle &cardStyle() const { return m_style; }
    void setButtons(QList<CardButton> buttons);
    const QList<CardButton> &buttons() const { return m_buttons; }

    // Viewport rectangles of the parts of a shown row (for tests and the context menu).
    QRect checkboxRect(int shownRow) const;
    QRect buttonRect(int shownRow, const QString &action) const;
    // The card's name link, or null (CardStyle::nameLink).
    QRect nameRect(int shownRow) const;

    // Hover and press feedback for the delegate.
    int hoveredRow() const { return m_hoverRow; }
    CardDelegate::Hit hoveredPart() const { return m_hoverHit; }
    int pressedRow() const { return m_pressRow; }
    CardDelegate::Hit pressedPart() const { return m_pressHit; }
    // The current card is outlined only while the keyboard is being used.
    bool showsKeyboardFocus() const { return m_keyboardFocus; }

signals:
    void toggleRequested(qint64 id, bool ticked);
    void actionTriggered(const QString &action, qint64 id);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CardDelegate::Hit hitAt(const QPoint &pos, int *row) const;
    void activate(int shownRow, const CardDelegate::Hit &hit);
    void toggle(int shownRow);
    // The card's actions as a menu; at the card's centre when `globalPos` is null.
    void showCardMenu(const QModelIndex &index, QPoint globalPos);
    void updateKeyHint();
    // The name link (when the style has one) before the buttons.
    QList<CardButton> linkAndButtons() const;
    void setHover(int row, const CardDelegate::Hit &hit);

    CardListModel *m_model = nullptr;
    CardDelegate *m_delegate;
    CardStyle m_style;
    QList<CardButton> m_buttons;
    int m_hoverRow = -1;
    CardDelegate::Hit m_hoverHit;
    int m_pressRow = -1;
    CardDelegate::Hit m_pressHit;
    bool m_keyboardFocus = false;
};

} // namespace kavoru::ui
