#pragma once

#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace kavoru::test {

// The visible top-level widget (a dialog opened with open()) of the given type and object
// name, or nullptr.
template <typename T = QDialog>
T *findTopLevel(const QString &objectName)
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

} // namespace kavoru::test

namespace kavoru::test {
// Controls under `root` (buttons, text boxes, boxes, check boxes) that a screen reader
// would announce without a name; each as "class objectName".
QStringList controlsWithoutAccessibleName(QWidget *root);
} // namespace kavoru::test
