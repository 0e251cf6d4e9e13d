#pragma once

#include "prescription/paper/paper_capture.h"
#include "prescription/paper/sheet_check.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/session/prescription_session.h"

#include <QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace kavoru::ui {

class BlurOverlay;
class PatientStrip;
struct DesignEntry;
class PageHeader;
class PrescriptionDraft;
class PrescriptionSession;

// What every prescription design screen shows around its sheet: the page header (back button
// and editing title for an opened prescription, the save command), a centred progress ring
// while the master data load, the sheet centred on a vertically scrolling page, and the
// blurred saving overlay. The session does the rest; a design adds its sheet.
class PrescriptionDesignScreen : public QWidget
{
    Q_OBJECT
public:
    // The number of the page's design in the design table.
    int design() const { return m_design; }
    PrescriptionSession *session() const { return m_session; }
    PrescriptionDraft *draft() const;
    PageHeader *pageHeader() const { return m_header; }
    QPushButton *saveButton() const { return m_save; }
    SheetHost *sheetHost() const { return m_host; }
    BlurOverlay *savingOverlay() const { return m_overlay; }
    PatientStrip *patientStrip() const { return m_strip; }

    // The sheets as they print, laid out off screen from the draft (the screen's own sheets are
    // never changed for paper): the design's paper sheets in their captured regions, with no
    // editing aid.
    virtual std::unique_ptr<SheetHost> paperSheets() const;
    // The pages of the PDF, taken from paperSheets() as they print (paperLook()), in page
    // order, with what those pages do not print (sheetcheck::unprinted).
    CapturedSheets captureSheets() const;
    PrintedPages capturePages() const { return captureSheets().pages; }
    // The pages a save of what the page shows would write, captured now without starting a save
    // (a reprint). A design that changes its sheet for the capture of a save does so here too.
    virtual PrintedPages capturePrintedPages() { return capturePages(); }

    // Makes this new prescription a renewal of the stored prescription `sourceId`
    // (PrescriptionSession::renewFrom), shown on a page of its own: the back button closes it,
    // as does OK after a successful save where the design closes an opened prescription.
    void renew(qint64 sourceId);

    // Whether the page reads a background picture when it opens: its pages are ready to print
    // once backgroundLoaded() came.
    virtual bool readsBackground() const { return false; }

signals:
    // The page of an opened prescription was closed (back, or OK after a successful save).
    void closed();
    // The background picture was read (or found missing) after opening or a new choice.
    void backgroundLoaded();

protected:
    // The page of `entry`'s design, run with its traits.
    PrescriptionDesignScreen(const DesignEntry &entry, const QString &dbPath, std::optional<qint64> prescriptionId,
                             QWidget *parent);

    // Whoever takes the screen away hides it first: a save in its pause captures the sheet
    // then, so that it still ends with its PDF.
    void hideEvent(QHideEvent *event) override;
    // A narrow screen puts the patient strip above the sheet.
    void resizeEvent(QResizeEvent *event) override;

    // Puts the design's sheets on the page (the factory makes page 0, 1, ... as the lines
    // need them); each captured region is a sheet with the given empty strips above and below
    // it. The paper sheets are made by `paperFactory`, or by `factory` when it is empty. Then
    // starts the session.
    void setSheets(SheetHost::SheetFactory factory, int stripAbove = 0, int stripBelow = 0,
                   SheetHost::SheetFactory paperFactory = {});
    // How the design's pages are taken from its paper sheets.
    virtual PaperLook paperLook() const { return {}; }
    // Off screen, laid out as if shown: the sheets made by `factory` for paper.
    std::unique_ptr<SheetHost> layOutForPaper(SheetHost::SheetFactory factory, int stripAbove, int stripBelow) const;
    // The scrolling page spans the screen's whole width (the header keeps its margins).
    void setFullWidthPage();
    // Puts `panel` beside the scrolling sheets, at the end of the row.
    void addSidePanel(QWidget *panel);
    QScrollArea *sheetScroll() const { return m_scroll; }

private:
    void showBackButton();
    void closePage();
    void showSaving(bool saving);
    void showMessage(const SessionMessage &message);
    // The add-medicine dialog over the page; its line goes into the draft.
    void showAddMedicineDialog();

    int m_design;
    PrescriptionSession *m_session;
    PageHeader *m_header;
    QPushButton *m_save;
    QStackedWidget *m_stack;
    QWidget *m_page;
    QScrollArea *m_scroll;
    QHBoxLayout *m_body;
    QBoxLayout *m_sheetRow;
    PatientStrip *m_strip;
    QScrollArea *m_stripScroll;
    SheetHost *m_host = nullptr;
    SheetHost::SheetFactory m_paperFactory;
    int m_stripAbove = 0;
    int m_stripBelow = 0;
    BlurOverlay *m_overlay;
};

} // namespace kavoru::ui
