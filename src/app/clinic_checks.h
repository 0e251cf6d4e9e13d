#pragma once

#include <QString>

class QWidget;

namespace kavoru::ui {

// After a login: in the background, checks the clinic file with SQLite's quick check and, when
// the file is sound, makes the day's backup copy (data/clinic_backup.h). A damaged file is
// logged with the check's text and reported to the user over `owner`, naming the newest
// backup copy. Nothing happens on screen when `owner` is gone by then. A clinic on a server has
// no file to check: its day's copy, a clinic file written from the server, is made alone.
void startClinicChecks(QWidget *owner, const QString &dbPath);

} // namespace kavoru::ui
