#pragma once

#include "prescription/session/design_traits.h"

#include "core/printed_pages.h"

#include <QList>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace kavoru::ui {

class MessageDialog;

// A further button of a design's message, shown before its OK button. `run` gets the open
// message and the button; the message stays open.
struct DesignMessageAction {
    QString text;
    QString objectName;
    QString iconName;
    std::function<void(MessageDialog *message, QPushButton *button)> run;
};

// The message dialog of a prescription design: the bold title in the design's success or
// error colour, the text, any further `actions` and the design's OK button. `onClosed` runs
// after it closed.
MessageDialog *showDesignMessage(QWidget *parent, const DesignTraits &traits, const QString &title, const QString &text,
                                 bool isSuccess, std::function<void()> onClosed = {},
                                 const QList<DesignMessageAction> &actions = {});

// What the message after a save offers for the written PDF: "Print" (the print dialog, then the
// pages, one sheet each, as the PDF draws them), "Open PDF" (the desktop's PDF viewer) and "Show in folder" (the
// file manager on the PDF's folder).
QList<DesignMessageAction> savedPdfActions(const QString &pdfPath, const PrintedPages &pages);

} // namespace kavoru::ui
