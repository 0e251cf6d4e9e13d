#pragma once

// Small helpers shared by the prescription design tests.

#include "core/medicine_line.h"
#include "data/database_helper.h"
#include "support/ui_test_support.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/session/prescription_session.h"
#include "widgets/message_dialog.h"

#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kavoru::test {

// A medicine line with a second name, strength, quantity and timing.
inline MedicineLine medicine(const QString &name, const QString &dose, const QString &category = {})
{
    MedicineLine line;
    line.name = name;
    line.name2 = QStringLiteral("Brand");
    line.category = category;
    line.mg = QStringLiteral("250mg");
    line.qty = QStringLiteral("2");
    line.dose = dose;
    line.timing = QStringLiteral("پیش از غذا");
    return line;
}

// A new clinic file at `dbPath` with the designs' test catalogue: the category "Antibiotics",
// Amoxicillin (Amoxil, Antibiotics), Paracetamol (no second name, no category) and the usage
// instruction "له اوبو سره".
inline void createCatalogueClinic(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openClinicDatabase(dbPath);
    c.exec("INSERT INTO categories (name) VALUES ('Antibiotics');"
           "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1),"
           " ('Paracetamol', NULL, NULL);"
           "INSERT INTO usage_instructions (instruction_text) VALUES ('له اوبو سره');");
}

// A long list for the continuation sheets: `count` lines, every fourth with a long name that
// wraps, each with its own quantity and a Pashto instruction.
inline void addLongList(ui::PrescriptionDraft *workflow, int count = 20)
{
    for (int i = 0; i < count; ++i) {
        MedicineLine line =
            medicine(i % 4 == 0 ? QStringLiteral("Amoxicillin and clavulanic acid extended release %1").arg(i)
                                : QStringLiteral("Medicine %1").arg(i),
                     QStringLiteral("1-0-%1-1").arg(i % 3));
        line.qty = QString::number(i + 5);
        line.instruction = QStringLiteral("له اوبو سره وخورئ");
        workflow->addLine(line);
    }
}

// The text of the label or box named `objectName` under `root`.
inline QString text(QWidget *root, const char *objectName)
{
    if (auto *label = root->findChild<QLabel *>(QString::fromLatin1(objectName)))
        return label->text();
    if (auto *note = root->findChild<QPlainTextEdit *>(QString::fromLatin1(objectName)))
        return note->toPlainText();
    return root->findChild<QLineEdit *>(QString::fromLatin1(objectName))->text();
}
inline QString text(QWidget *root, const QString &objectName)
{
    return text(root, qPrintable(objectName));
}

inline qint64 scalar(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return c.scalar(sql);
}

// The first column of the first row, "<null>" or "<no row>".
inline QString storedText(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(sql);
    return s.step() ? (s.isNull(0) ? QStringLiteral("<null>") : s.text(0)) : QStringLiteral("<no row>");
}

// The message dialog on screen, or nullptr.
inline ui::MessageDialog *currentMessage()
{
    return findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
}

// Shows a design screen at a usual window size; false when its master data never loaded.
inline bool waitLoaded(ui::PrescriptionDesignScreen &screen)
{
    screen.resize(1100, 900);
    screen.show();
    return QTest::qWaitFor([&screen] { return !screen.session()->isLoading(); });
}

// Saves and closes the success message; the PDF's path, or empty when the save did not succeed.
inline QString saveAndConfirm(ui::PrescriptionDesignScreen &screen)
{
    QSignalSpy succeeded(screen.session(), &ui::PrescriptionSession::saveSucceeded);
    screen.saveButton()->click();
    if (!QTest::qWaitFor([&] { return succeeded.count() == 1 && currentMessage(); }, 20000))
        return {};
    currentMessage()->button()->click();
    return succeeded.first().first().toString();
}

// Closes the dialogs a failed test left open.
inline void closeOpenDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            w->close();
}

} // namespace kavoru::test
