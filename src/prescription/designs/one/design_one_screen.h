#pragma once

#include "prescription/designs/one/canvas_item.h"
#include "prescription/designs/screen/prescription_design_screen.h"

#include <QImage>

#include <optional>

class QDialog;

namespace kavoru::ui {

class CanvasToolbox;
class PrescriptionSheetOne;

// Design One, the free-layout designer: the prescription's fields, the Rx block, lines and
// rectangles are elements on the sheet that the doctor drags, resizes and removes, over an
// optional background picture; the toolbox beside the sheet adds them back and sets the
// picture's opacity and fit. The layout is kept in the "design1_" preferences after every
// add, remove, move and resize; the picture's path in "saved_background_image". Saving asks
// whether to print the picture; the pages are laid out for paper apart from the screen,
// without any editing aid.
class PrescriptionFormScreen : public PrescriptionDesignScreen
{
    Q_OBJECT
public:
    // The page of Design One's table entry.
    PrescriptionFormScreen(const DesignEntry &entry, const QString &dbPath,
                           std::optional<qint64> prescriptionId = std::nullopt, QWidget *parent = nullptr);

    PrescriptionSheetOne *sheet() const;
    CanvasToolbox *toolbox() const { return m_toolbox; }
    QPushButton *pickImageButton() const { return m_pickImage; }

    const QList<CanvasItem> &canvasItems() const { return m_items; }
    std::optional<QString> backgroundImagePath() const { return m_backgroundImagePath; }
    // The picture as read from the file (null while reading, or for none).
    QImage backgroundImage() const { return m_backgroundImage; }
    qreal backgroundOpacity() const { return m_backgroundOpacity; }
    BackgroundFit backgroundFit() const { return m_backgroundFit; }

    bool readsBackground() const override { return true; }

    // A reprint captures the sheets as a save with the picture does: without any editing aid.
    PrintedPages capturePrintedPages() override;

    // The export choice, then the save with or without the picture.
    void showExportOptions();
    void savePrescriptionDataAndExport(bool withBackground);

    // The toolbox's actions.
    void addFieldToCanvas(const ToolboxField &field);
    void addShapeToCanvas(const QString &type);
    void removeFromCanvas(const QString &id);

private:
    void initCanvasLayout();
    void saveCanvasLayoutToPrefs();
    void addApart(const CanvasItem &item);
    void loadSavedBackgroundImage();
    void pickBackgroundImage();
    void removeBackgroundImage();
    void itemChanged(const QString &id, const std::function<void(CanvasItem &)> &change, bool store);
    // Puts the elements, picture and capture state on the sheets and shares the lines out.
    void refreshCanvas();
    void refreshBackground();
    QRect continuationRxFrame() const;

    QList<CanvasItem> m_items;
    std::optional<QString> m_backgroundImagePath;
    QImage m_backgroundImage;
    quint64 m_backgroundGeneration = 0;
    qreal m_backgroundOpacity = 1.0;
    BackgroundFit m_backgroundFit = BackgroundFit::Cover;
    bool m_exportWithBackground = true;
    CanvasToolbox *m_toolbox;
    QPushButton *m_pickImage;
};

} // namespace kavoru::ui
