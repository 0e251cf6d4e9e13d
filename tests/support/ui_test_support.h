#pragma once

#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWidget>

namespace kavoru::ui {
class SheetHost;
}

namespace kavoru::test {

// The visible top-level widget (a dialog opened with open()) of the given type and object
// name, or nullptr.
template <typename T = QDialog> T *findTopLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName)
            if (auto *typed = qobject_cast<T *>(w))
                return typed;
    return nullptr;
}

// Prepares a QApplication for widget tests: theme, fonts, English unless told otherwise.
void initUiTests(const QString &language = QStringLiteral("en"));

// Renders a widget to a PNG (for looking at it while working on a screen).
bool saveScreenshot(QWidget *widget, const QString &path);

// The pages of `host` as pictures of `devicePixelRatio` device pixels per logical pixel: the
// drawing the PDF holds (SheetHost::record), over `background`.
QList<QImage> pagePictures(const ui::SheetHost &host, qreal devicePixelRatio = 3.0,
                           const QColor &background = Qt::transparent);

// Controls under `root` (buttons, text boxes, boxes, check boxes) that a screen reader
// would announce without a name; each as "class objectName".
QStringList controlsWithoutAccessibleName(QWidget *root);

// What a reader sees of a label or a tool tip: the text as written, or, when Qt draws it as
// rich text, the text its markup leaves.
QString shownText(const QString &text, Qt::TextFormat format);
QString shownText(const QLabel *label);
// Labels under `root` (visible or not) whose text holds `written` but that do not show it as
// written (their markup is drawn); each as "objectName: text".
QStringList labelsNotShowing(QWidget *root, const QString &written);
} // namespace kavoru::test
