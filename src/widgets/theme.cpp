#include "widgets/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace kavoru::ui {

QString hex(const QColor &color) { return color.name(QColor::HexRgb).toUpper(); }

void registerFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    QString bundledFamily;
    for (const char *file : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0 && bundledFamily.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                bundledFamily = families.first();
        }
    }
    const QStringList installed = QFontDatabase::families();
    const QString local = QString::fromLatin1(kLocalFontFamily);
    if (!bundledFamily.isEmpty() && !installed.contains(local, Qt::CaseInsensitive))
        QFont::insertSubstitution(local, bundledFamily);

    const QString clock = QString::fromLatin1(kClockFontFamily);
    if (!installed.contains(clock, Qt::CaseInsensitive)) {
        // The system's sans font under its real family name (not an alias such as
        // "Sans Serif", which Qt itself resolves through substitutions).
        const QString sans = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        QFont::insertSubstitution(clock, sans);
    }
}

QString styleSheet()
{
    const QString accent = hex(colors::accent);
    const QString navy = hex(colors::navy);
    const QString grey = hex(colors::grey);
    const QString field = hex(colors::fieldBorder);
    const QString card = hex(colors::cardBorder);
    const QString red = hex(colors::red);
    return QStringLiteral(R"(
QWidget#kvPage { background: %6; }
QLabel { color: %2; }
QLabel[kvClass="heading"] { font-size: 18pt; font-weight: bold; color: %2; }
QLabel[kvClass="muted"] { color: %3; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background: white; color: %2; border: 1px solid %4; border-radius: 8px; padding: 5px 8px;
    selection-background-color: %1;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus {
    border: 2px solid %1; padding: 4px 7px;
}
QLineEdit:disabled, QComboBox:disabled { background: #F1F5F9; color: %3; }
QPushButton, QToolButton[kvClass="plain"] {
    background: white; color: %2; border: 1px solid %4; border-radius: 8px; padding: 7px 14px;
}
QPushButton:hover { border-color: %1; }
QPushButton:disabled { color: #94A3B8; background: #F1F5F9; }
QPushButton[kvClass="primary"] {
    background: %1; color: white; border: none; font-weight: bold;
}
QPushButton[kvClass="primary"]:hover { background: #1A8F73; }
QPushButton[kvClass="primary"]:disabled { background: #8FD1C1; color: white; }
QPushButton[kvClass="danger"] { background: %7; color: white; border: none; font-weight: bold; }
QPushButton[kvClass="danger"]:hover { background: #BE123C; }
QPushButton[kvClass="dark"] { background: %2; color: white; border: none; font-weight: bold; }
QPushButton[kvClass="flat"] { background: transparent; border: none; color: %3; }
QPushButton[kvClass="flat"]:hover { color: %1; }
QToolButton[kvClass="icon"] { background: transparent; border: none; border-radius: 6px; padding: 4px; }
QToolButton[kvClass="icon"]:hover { background: #F1F5F9; }
QFrame[kvClass="card"] { background: white; border: 1px solid %5; border-radius: 12px; }
QCheckBox { color: %2; }
QCheckBox::indicator:checked { background: %1; border: 1px solid %1; border-radius: 3px; }
QScrollArea { background: transparent; border: none; }
QToolTip { color: white; background: %2; border: none; padding: 4px; }
QMenu { background: white; border: 1px solid %5; padding: 4px; }
QMenu::item { padding: 6px 18px; color: %2; }
QMenu::item:selected { background: #F1F5F9; }
)")
        .arg(accent, navy, grey, field, card, hex(colors::page), red);
}

void applyTheme(QApplication &app)
{
    registerFonts();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, colors::page);
    palette.setColor(QPalette::WindowText, colors::navy);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, colors::navy);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, colors::navy);
    palette.setColor(QPalette::Highlight, colors::accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, colors::navy);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x94, 0xA3, 0xB8));
    palette.setColor(QPalette::Link, colors::accent);
    app.setPalette(palette);
    app.setStyleSheet(styleSheet());
}

void setStyleClass(QWidget *widget, const char *styleClass)
{
    widget->setProperty("kvClass", QString::fromLatin1(styleClass));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace kavoru::ui
