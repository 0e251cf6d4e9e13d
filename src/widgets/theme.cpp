#include "widgets/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <utility>

namespace kavoru::ui {

QString hex(const QColor &color) { return color.name(QColor::HexRgb).toUpper(); }

QString rgba(const QColor &color)
{
    if (color.alpha() == 255)
        return hex(color);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

void alignToStartEdge(QLabel *label, Qt::Alignment vertical)
{
    const bool rightToLeft = label->layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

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
    // Colours are written by name ("@accent") and filled in from the palette.
    QString sheet = QStringLiteral(R"(
QWidget[kvClass="page"], QWidget#kvPage { background: @page; }
QLabel { color: @navy; }
QLabel[kvClass="heading"] { font-size: 18pt; font-weight: bold; color: @navy; }
QLabel[kvClass="title"] { font-size: 14pt; font-weight: bold; color: @navy; }
QLabel[kvClass="muted"] { color: @grey; }
QLabel[kvClass="dangerText"] { color: @dangerText; font-weight: bold; background: transparent; border: none; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox {
    background: @white; color: @navy; border: 1px solid @fieldBorder; border-radius: 8px;
    padding: 5px 8px; selection-background-color: @accent; selection-color: @white;
}
QLineEdit { lineedit-password-character: 8226; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus {
    border: 2px solid @accent; padding: 4px 7px;
}
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { background: @subtle; color: @grey; }
QLineEdit:read-only { background: @page; }

QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none;
}
QComboBox::down-arrow { image: url(:/icons/theme_expand_more.svg); width: 16px; height: 16px; }
QComboBox::down-arrow:on { image: url(:/icons/theme_expand_less.svg); }
QSpinBox::up-button, QSpinBox::down-button { border: none; width: 18px; }
QSpinBox::up-arrow { image: url(:/icons/theme_expand_less.svg); width: 14px; height: 14px; }
QSpinBox::down-arrow { image: url(:/icons/theme_expand_more.svg); width: 14px; height: 14px; }

QComboBox QAbstractItemView, QListView#suggestionPopup {
    background: @white; color: @navy; border: 1px solid @cardBorder; padding: 4px; outline: 0;
    selection-background-color: @accentTint; selection-color: @navy;
}
QComboBox QAbstractItemView::item, QListView#suggestionPopup::item {
    padding: 6px 10px; border-radius: 6px; color: @navy;
}
QComboBox QAbstractItemView::item:hover, QListView#suggestionPopup::item:hover { background: @subtle; }
QComboBox QAbstractItemView::item:selected, QListView#suggestionPopup::item:selected {
    background: @accentTint; color: @navy;
}

QPushButton, QToolButton[kvClass="plain"] {
    background: @white; color: @navy; border: 1px solid @fieldBorder; border-radius: 8px;
    padding: 7px 14px;
}
QPushButton:hover { border-color: @accent; }
QPushButton:disabled { color: @faint; background: @subtle; }
QPushButton[kvClass="primary"] { background: @accent; color: @white; border-color: @accent; font-weight: bold; }
QPushButton[kvClass="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[kvClass="primary"]:disabled { background: @accentPale; border-color: @accentPale; color: @white; }
QPushButton[kvClass="danger"] { background: @red; color: @white; border-color: @red; font-weight: bold; }
QPushButton[kvClass="danger"]:hover { background: @redHover; border-color: @redHover; }
QPushButton[kvClass="dark"] { background: @navy; color: @white; border-color: @navy; font-weight: bold; }
QPushButton[kvClass="flat"] { background: transparent; border-color: transparent; color: @grey; }
QPushButton[kvClass="flat"]:hover { color: @accent; }
QPushButton[kvClass="menuDanger"] {
    color: @red; background: transparent; border: none; border-radius: 0; text-align: left; padding: 6px 14px;
}
QPushButton[kvClass="menuDanger"]:hover { background: @dangerBack; }
QPushButton[kvClass="segment"] {
    background: transparent; border: none; border-radius: 8px; padding: 7px; color: @grey; font-weight: bold;
}
QPushButton[kvClass="segment"]:checked { background: @white; color: @accent; }
QToolButton[kvClass="icon"] { background: transparent; border: none; border-radius: 6px; padding: 4px; }
QToolButton[kvClass="icon"]:hover { background: @subtle; }

QFrame[kvClass="card"] { background: @white; border: 1px solid @cardBorder; border-radius: 12px; }
QFrame[kvClass="banner"], QWidget[kvClass="banner"] {
    background: @white; border: none; border-bottom: 1px solid @cardBorder;
}
QFrame[kvClass="tint"], QLabel[kvClass="tint"] { background: @accentTint; border: none; border-radius: 10px; }
QFrame[kvClass="tintEdged"] { background: @accentTint; border: 1px solid @accentEdge; border-radius: 12px; }
QFrame[kvClass="tile"] { background: transparent; border: 1px solid transparent; border-radius: 12px; }
QFrame[kvClass="tile"][current="true"] { background: @accentTint; border-color: @accent; }
QFrame[kvClass="danger"] { background: @dangerBack; border: 1px solid @dangerEdge; border-radius: 8px; }
QFrame[kvClass="segments"] { background: @subtle; border: none; border-radius: 10px; }

QCheckBox, QRadioButton { color: @navy; spacing: 8px; }
QCheckBox::indicator, QRadioButton::indicator {
    width: 16px; height: 16px; border: 1px solid @faint; background: @white;
}
QCheckBox::indicator { border-radius: 4px; }
QRadioButton::indicator { border-radius: 9px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @accent; }
QCheckBox::indicator:checked {
    background: @accent; border-color: @accent; image: url(:/icons/theme_check.svg);
}
QCheckBox::indicator:indeterminate { background: @accent; border-color: @accent; image: url(:/icons/theme_remove.svg); }
QRadioButton::indicator:checked {
    border-color: @accent;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 @accent, stop: 0.55 @accent, stop: 0.6 @white, stop: 1 @white);
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { background: @subtle; border-color: @fieldBorder; }
QCheckBox::indicator:checked:disabled { background: @accentPale; border-color: @accentPale; }
QCheckBox:disabled, QRadioButton:disabled { color: @faint; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }
QScrollBar::handle { background: @fieldBorder; border-radius: 4px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @faint; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QToolTip { color: @white; background: @navy; border: none; padding: 4px; }
QMenu { background: @white; border: 1px solid @cardBorder; padding: 4px; }
QMenu::item { padding: 6px 18px; color: @navy; }
QMenu::item:selected { background: @subtle; }
QMenu::separator { height: 1px; background: @cardBorder; margin: 4px 8px; }
)");
    const std::pair<const char *, const QColor &> names[] = {
        {"accentHover", colors::accentHover}, {"accentPale", colors::accentPale},
        {"accentTint", colors::accentTint},   {"accentEdge", colors::accentEdge},
        {"accent", colors::accent},           {"navy", colors::navy},
        {"grey", colors::grey},               {"faint", colors::faint},
        {"fieldBorder", colors::fieldBorder}, {"cardBorder", colors::cardBorder},
        {"subtle", colors::subtle},           {"page", colors::page},
        {"redHover", colors::redHover},       {"red", colors::red},
        {"dangerBack", colors::dangerBack},   {"dangerEdge", colors::dangerEdge},
        {"dangerText", colors::dangerText},   {"white", colors::white},
    };
    // Longer names first, so "@accent" does not eat the start of "@accentHover".
    for (const auto &[name, color] : names)
        sheet.replace(QLatin1Char('@') + QLatin1String(name), rgba(color));
    return sheet;
}

void applyTheme(QApplication &app)
{
    registerFonts();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, colors::page);
    palette.setColor(QPalette::WindowText, colors::navy);
    palette.setColor(QPalette::Base, colors::white);
    palette.setColor(QPalette::Text, colors::navy);
    palette.setColor(QPalette::Button, colors::white);
    palette.setColor(QPalette::ButtonText, colors::navy);
    palette.setColor(QPalette::Highlight, colors::accent);
    palette.setColor(QPalette::HighlightedText, colors::white);
    palette.setColor(QPalette::ToolTipBase, colors::navy);
    palette.setColor(QPalette::ToolTipText, colors::white);
    palette.setColor(QPalette::PlaceholderText, colors::faint);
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
