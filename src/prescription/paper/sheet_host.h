#pragma once

#include "core/paper_recording.h"
#include "core/prescription_fields.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizePolicy>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kavoru::ui {

class PrescriptionSheet;
class PrescriptionDraft;

// The page area around a design's printable sheets. It holds the first sheet and as many
// continuation sheets as the medicine lines need, one below the other, centred horizontally,
// each with its soft shadow (black at 10 %, 5 down, blur 15). Each sheet lies in its captured
// region: the sheet plus optional empty strips above and below it. Inside a region the shadow
// shows in the strips, so the capture takes in their faint edges; areas nothing paints stay
// transparent in the capture. One region is one page of the PDF.
class SheetHost : public QWidget
{
    Q_OBJECT
public:
    // Makes the design's sheet for page 0, 1, ...
    using SheetFactory = std::function<PrescriptionSheet *(int page)>;

    static constexpr int kPageGap = 32; // between two regions on screen

    // Sheets on screen, or sheets laid out for paper (setForPaper): those get their lines from
    // the first layoutLines(), once they have been given their final geometry.
    enum class Use {
        Screen,
        Paper
    };

    SheetHost(PrescriptionDraft *draft, SheetFactory factory, int stripAbove, int stripBelow, QWidget *parent = nullptr,
              Use use = Use::Screen);

    int sheetCount() const { return int(m_regions.size()); }
    PrescriptionSheet *sheet(int page = 0) const;
    QWidget *capturedRegion(int page = 0) const;

    // Every captured region painted into a recording, one page each in page order, over
    // `background`, the widgets painting as on a picture of `devicePixelRatio` device pixels per
    // logical pixel. With `pageHeight` (logical pixels) each page is that high, the region's
    // foot left out (a sheet of a fractional height).
    paper::Recording record(qreal devicePixelRatio = 3.0, const QColor &background = Qt::transparent,
                            qreal pageHeight = 0) const;

    // While a PaperView lives the sheets stand as they print: every box of several lines shows
    // its text from its first line, a one-line value too long for its box even at the smallest
    // size wraps onto the lines the box holds, a cut caption is drawn smaller and wrapped, and
    // what a box of the first sheet cannot hold continues after the medicine lines, under the
    // box's name and "(continued)", on as many further sheets as it needs. The screen's layout
    // comes back when the last view ends. record() draws the sheets in such a view.
    class PaperView
    {
    public:
        explicit PaperView(const SheetHost *host);
        ~PaperView();
        PaperView(const PaperView &) = delete;
        PaperView &operator=(const PaperView &) = delete;

    private:
        SheetHost *m_host;
    };

    // What the page mark at the foot of sheet `page` says when there is more than one sheet:
    // "Page n of N", after the patient's name and the date on a continuation sheet; empty on a
    // single sheet.
    QString pageMarkText(int page) const;

    // Shares the draft's medicine lines out over the sheets: each sheet takes the lines
    // that fit at their natural height, the rest go on the next sheet; sheets no longer
    // needed are removed. The add control shows on the last sheet only. A first sheet without
    // an Rx area (rxArea() is null) holds no lines and has no continuation.
    void layoutLines();
    // The next layoutLines() starts from `count` sheets (as many as the screen's sheets take
    // for the same lines, say): with more than one, the page marks' room is kept from the first
    // sharing, which then needs no second one.
    void expectSheets(int count) { m_expectedSheets = count; }

    // Gives every sheet, and the sheets made from now on, `size` (a design whose sheet follows
    // the window's width), then shares the lines out again.
    void setSheetSize(const QSize &size);
    // The least page space left and right of the sheets (24 unless told).
    void setSideMargin(int margin);
    // The soft shadow on screen (shown unless told otherwise; a design drops it while it
    // captures).
    void setShadowVisible(bool visible);
    // Sheets laid out for paper: no editing aid (add control, delete buttons, a box's hint)
    // on any of them, no shadow. The lines are shared out again by the next layoutLines().
    void setForPaper(bool forPaper);
    bool isForPaper() const { return m_forPaper; }

    // Paints the sheet's shadow for a sheet at `sheetRect` (in the painter's coordinates).
    static void paintShadow(QPainter &painter, const QRect &sheetRect);

signals:
    // The number of sheets changed.
    void sheetCountChanged(int count);
    // A sheet's add control was pressed.
    void addMedicineRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Region;
    class PageMark;
    // Text a box of the first sheet could not hold, continued after the medicine lines.
    struct Overflow {
        QString caption;
        QString text;
        QFont font;
        std::optional<Field> field;
    };
    // A widget hidden while the sheets stand as they print, and how to bring it back.
    struct Covered {
        QPointer<QWidget> widget;
        QSizePolicy policy;
        bool keepsPolicy = false;
    };
    struct Scrolled {
        QPointer<QWidget> box;
        int value = 0;
    };
    void beginPaper();
    void endPaper();
    void coverForPaper(PrescriptionSheet *sheet, bool collectOverflow);
    void placePageMarks();

    Region *addRegion();
    void removeLastRegion();
    // Shares the lines out. With `reuseLines` (the draft's lines and the sheets' widths are as
    // they were at the last sharing) the lines' widgets on the sheets serve again.
    void shareLinesOut(bool reuseLines);
    void distributeLines(bool reuseLines);
    void setPageMarkBands(bool shown);
    void applyPageMarkBand(PrescriptionSheet *sheet);
    void dropEditingAids(PrescriptionSheet *sheet);
    void place();

    PrescriptionDraft *m_draft;
    SheetFactory m_factory;
    int m_stripAbove;
    int m_stripBelow;
    int m_sideMargin = 24;
    QList<Region *> m_regions;
    bool m_shadowVisible = true;
    bool m_forPaper = false;
    bool m_pageMarkBands = false;
    int m_expectedSheets = 0;
    int m_paperDepth = 0;
    QList<Overflow> m_overflow;
    // The medicine lines' widgets on the sheets: which line each shows, and its natural height
    // at the width it was measured at.
    struct BuiltLine {
        int index = 0;
        int height = 0;
        int width = 0;
    };
    QHash<QWidget *, BuiltLine> m_builtLines;
    QList<Covered> m_covered;
    QList<Scrolled> m_scrolled;
    QList<QPointer<QWidget>> m_paperWidgets;
};

} // namespace kavoru::ui
