#pragma once

#include "core/failure.h"
#include "core/paper_recording.h"

#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace kavoru::ui::printing {

// Prints each recorded page on a sheet of its own, scaled to fit the printer's printable area
// (its paper with full-page printing) without distortion and centred: the same drawing the PDF
// holds, as vector pages. Throws std::runtime_error when the printer cannot be started or takes
// no further page. On the thread that made the recording (the UI thread).
void printPages(const paper::Recording &pages, QPrinter &printer);

// Opens the system's print dialog over `parent` without blocking. When the user accepts it,
// the pages are printed. `done` then runs on the UI thread, only while `parent` exists: with
// `printed` set, or with the failure, or with neither when the dialog was cancelled.
// `documentName` names the job in the printer's queue.
using Done = std::function<void(bool printed, const std::optional<Failure> &failure)>;
void printWithDialog(QWidget *parent, const paper::Recording &pages, const QString &documentName, Done done);

// The test seam: while an answer is set no dialog is shown; the answer gets the printer the
// dialog would have set up and returns whether it was accepted.
using DialogAnswer = std::function<bool(QPrinter &printer)>;
void setDialogAnswer(DialogAnswer answer);

} // namespace kavoru::ui::printing
