#pragma once

#include "prescription/kit/sheet_kit.h"

class QLabel;
class QPlainTextEdit;

namespace kavoru::ui {

// Design Five's printable sheet, the modern one: a dark blue letterhead with a teal wedge and a
// white patient card floating over its foot, a narrow column of complaint, vital signs with
// units and diagnosis, the Rx area of medicine cards, and a dark blue footer band with the
// address, phone, a web address and a QR symbol. Its bands share the height 22 : 68 : 10.
//
// The sheet is not of a fixed size: it follows the width the window gives it (sizeFor) and
// keeps the proportions 1 : 1.414. On screen its background is light grey and its cards stand
// in a list that scrolls when they need more room; a printed sheet paints no background (white
// on paper) and holds the cards that fit, the others going on continuation sheets, which
// repeat the letterhead, the patient card and the footer and leave the left column empty.
class PrescriptionSheetFive : public PrescriptionSheet
{
    Q_OBJECT
public:
    enum class Use {
        Screen,
        Print
    };

    static constexpr int kFullWidth = 794;
    static constexpr qreal kAspect = 1.414;

    PrescriptionSheetFive(PrescriptionDraft *draft, int page, const QSize &size, Use use, QWidget *parent = nullptr);

    // The sheet for a page `availableWidth` wide: the full 794 when there is more room, else
    // 20 less than the room; as high as 1.414 times its width, rounded up to whole pixels.
    static QSize sizeFor(int availableWidth);
    // The height of a capture of a sheet `width` wide at `devicePixelRatio`: 1.414 times the
    // width, to the nearest device pixel.
    static int capturedPixelHeight(int width, qreal devicePixelRatio);

    // Whether the card list shows every card whole, without scrolling.
    bool showsEveryCard() const;

    sheet::RxArea *rxArea() const override { return m_rx; }
    QWidget *buildLine(int index, const MedicineLine &line) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLetterhead();
    QWidget *buildPatientCard(QWidget *parent);
    QWidget *buildModernFloatingInput(const QString &caption, Field field, QWidget *parent);
    QWidget *buildBody();
    QWidget *buildLeftColumn(QWidget *parent);
    QLabel *buildSectionTitle(const QString &text, QWidget *parent);
    QWidget *buildModernVitalRow(const QString &caption, Field field, const QString &unit, QWidget *parent);
    QPlainTextEdit *buildModernInputBox(Field field, const QString &caption, int height, QWidget *parent);
    QWidget *buildRxArea(QWidget *parent);
    QWidget *buildFooter();
    QWidget *buildModernMedicineCard(int index, const MedicineLine &line);
    void showHeader();
    void revealNewCard();

    Use m_use;
    sheet::DoctorNames m_names;
    QWidget *m_leftColumn = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_phone = nullptr;
    sheet::RxArea *m_rx = nullptr;
    int m_shownLines = 0;
};

} // namespace kavoru::ui
