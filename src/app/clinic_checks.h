#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kavoru::ui {

// After a login: in the background, checks the clinic file with SQLite's quick check and, when
// the file is sound, makes the day's backup copy (data/clinic_backup.h). A damaged file is
// logged with the check's text and kept read-only from then on (db::keepReadOnly), reported
// to the user over `owner` naming the newest backup copy, and `onKeptReadOnly` is called.
// Nothing happens on screen when `owner` is gone by then. A clinic on a server has no file to
// check: its day's copy, a clinic file written from the server, is made alone.
void startClinicChecks(QWidget *owner, const QString &dbPath, std::function<void()> onKeptReadOnly = {});

} // namespace kavoru::ui
