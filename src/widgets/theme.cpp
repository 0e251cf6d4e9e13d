/*
 * Turns one palette and one style sheet template into the look of the whole program, and lets
 * single widgets pick their look by name. applyTheme does the application-wide part in a fixed
 * order: fonts, style, palette, then the sheet with its colour names filled in. The setters store
 * a class or tone as a dynamic property, which the sheet's selectors match, and polish the widget
 * again so that the rules are looked up anew. The template also serves as the list of known names,
 * so a class or tone that no selector mentions is logged.
 */
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QWidget>

#include <utility>

namespace kavoru::ui {

// Opacity is dropped, since HexRgb writes only red, green and blue: (10, 20, 30) at any alpha
// gives #0A141E. Use rgba where the alpha has to survive.
QString hex(const QColor &color)
{
    return color.name(QColor::HexRgb).toUpper();
}

// Writes a colour for the style sheet without losing its opacity. An opaque colour takes the short
// hex form; (10, 20, 30) with alpha 102 becomes "rgba(10, 20, 30, 102)", the alpha staying on the
// 0 to 255 scale.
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

// Makes a tool tip show its text literally. Qt guesses whether a tip is rich text, so text that
// merely looks like markup would be rendered and its tags would vanish.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // The wrapper makes the tip rich text on purpose, and the escaping turns the text's own angle
    // brackets and ampersands into visible characters. Rich text would fold line breaks and runs
    // of spaces; pre-wrap keeps them and still lets long lines wrap.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// Pins the text to the edge where reading starts. The direction is read once, at the call, so a
// label whose direction changes later needs another call.
void alignToStartEdge(QLabel *label, Qt::Alignment vertical)
{
    const bool rightToLeft = label->layoutDirection() == Qt::RightToLeft;
    // Without AlignAbsolute Qt mirrors left and right in a right-to-left label, and AlignRight
    // would end up on the left.
    label->setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

// Loads the bundled fonts and makes the family names used by the program resolve to them. It needs
// a running application object, and calls after the first return at once, so fonts and
// substitutions are not added twice.
void registerFonts()
{
    static bool done = false;
    if (done)
        return;
    // Set before the loading, so a font that fails to load is not tried again by a later call.
    done = true;

    QString bundledFamily;
    // Both files are registered, but the first one that loads supplies the family name. If the
    // regular file fails, the bold one can still name the family; if both fail, the name stays
    // empty and no substitution is made for it.
    for (const char *file : {":/fonts/Vazirmatn-Regular.ttf", ":/fonts/Vazirmatn-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        // addApplicationFont returns -1 on failure, and 0 is a valid id.
        if (id >= 0 && bundledFamily.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                bundledFamily = families.first();
        }
    }
    // The Latin face, the same file on every system.
    QString latinFamily;
    // All four faces are loaded so that bold and oblique text gets drawn shapes and not
    // synthesized ones; as above, the first that loads gives the family name.
    for (const char *file : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf", ":/fonts/DejaVuSans-Oblique.ttf",
                             ":/fonts/DejaVuSans-BoldOblique.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0 && latinFamily.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                latinFamily = families.first();
        }
    }
    // Read after the loading, so the list includes the bundled families as well as the system's. A
    // bundled font that already carries a wanted name therefore needs no substitution.
    const QStringList installed = QFontDatabase::families();
    const QString local = QString::fromLatin1(kLocalFontFamily);
    // An installed font of that name wins; the bundled family stands in only where it is absent.
    // The comparison ignores case, as font family names do in Qt's matching.
    if (!bundledFamily.isEmpty() && !installed.contains(local, Qt::CaseInsensitive))
        QFont::insertSubstitution(local, bundledFamily);

    if (!latinFamily.isEmpty()) {
        // Every text that names no family (the screens, the sheets' Latin text) takes it.
        QFont font = QGuiApplication::font();
        // Only the family list is replaced: size and weight come from the application font fetched
        // just above.
        font.setFamilies({latinFamily});
        QGuiApplication::setFont(font);
    }
    const QString clock = QString::fromLatin1(kClockFontFamily);
    if (!installed.contains(clock, Qt::CaseInsensitive)) {
        // The bundled face; without it, the system's sans font under its real family name
        // (not an alias such as "Sans Serif", which Qt itself resolves through substitutions).
        const QString sans = !latinFamily.isEmpty()
                                 ? latinFamily
                                 : QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        // This changes only how the name is resolved. Code and sheets go on asking for the clock
        // family by its own name on every system.
        QFont::insertSubstitution(clock, sans);
    }
}

namespace {

// The palette by the names the style sheet writes.
const std::pair<const char *, const QColor &> kNamedColors[] = {
    {"accent", colors::accent},
    {"accentHover", colors::accentHover},
    {"accentPale", colors::accentPale},
    {"accentTint", colors::accentTint},
    {"accentEdge", colors::accentEdge},
    {"navy", colors::navy},
    {"grey", colors::grey},
    {"slate", colors::slate},
    {"faint", colors::faint},
    {"fieldBorder", colors::fieldBorder},
    {"cardBorder", colors::cardBorder},
    {"subtle", colors::subtle},
    {"page", colors::page},
    {"red", colors::red},
    {"redHover", colors::redHover},
    {"dangerBack", colors::dangerBack},
    {"dangerEdge", colors::dangerEdge},
    {"dangerText", colors::dangerText},
    {"green", colors::green},
    {"orange", colors::orange},
    {"amber", colors::amber},
    {"removeGreen", colors::removeGreen},
    {"exportBlue", colors::exportBlue},
    {"hover", colors::hover},
    {"disabledCaption", colors::disabledCaption},
    {"darkRed", colors::darkRed},
    {"roseHover", colors::roseHover},
    {"teal", colors::teal},
    {"skyTint", colors::skyTint},
    {"disabledInk", colors::disabledInk},
    {"black", colors::black},
    {"white", colors::white},
};

// A filled button under the pointer: its colour a little darker.
QColor hovered(const QColor &fill)
{
    // The factor divides the colour's HSV value by 1.15, so a value of 230 drops to 200 while hue
    // and saturation stay. styleSheet and setCustomColor both come here, which keeps named and
    // custom buttons darkening alike.
    return fill.darker(115);
}

} // namespace

// Looks a palette name up by a plain walk through the table. The match is exact and minds case, so
// "accenthover" does not find "accentHover".
QColor namedColor(const char *name)
{
    for (const auto &[known, color] : kNamedColors)
        if (qstrcmp(known, name) == 0)
            return color;
    // An invalid colour marks an unknown name; callers have to test isValid before using the
    // result, as styleSheet does.
    return {};
}

namespace {

// The style sheet as written. Colours are written by their palette names: "@accent" is the
// colour, "@green/12" the colour at 12 % opacity, "@amber.hover" the colour of a filled
// button under the pointer. "@localFont" is the local-script family.
QString sheetSource()
{
    // Among equally specific rules the later one wins, so order matters. The tone rules stand at
    // the end and override a class's text colour; "roundBadge" gets a 10 px radius from the rule
    // it shares with "badge", then 26 px from the next. Focused fields trade padding for border so
    // the text does not move: 1 + 5 px becomes 2 + 4 px above, 1 + 8 becomes 2 + 7 at the side. A
    // new colour name also needs a row in kNamedColors. The text must not contain a closing
    // bracket directly followed by a double quote, which would end the raw string.
    return QStringLiteral(R"(
QWidget[kvClass="page"], QWidget#kvPage { background: @page; }
QWidget[kvClass="panel"] { background: @white; }
QWidget[kvClass="cardBody"] { background: @white; border-radius: 12px; }
QDialog[kvClass="dialog"] { background: @white; }
QWidget[kvClass="divider"] { background: @cardBorder; border: none; }
QWidget[kvClass="panelDivider"] { background: @fieldBorder; border: none; }

QLabel { color: @navy; }
/* Wrapped text of the screens and dialogs (a label with a style class) keeps 2 px clear at each
   side: a right-to-left line that fills its width draws the ink of its last letter (an alef)
   just outside it, where the label would cut it off. The printed sheets take no style class:
   they measure their labels to the pixel. */
QLabel[wordWrap="true"][kvClass] { padding-left: 2px; padding-right: 2px; }
QLabel[kvClass="screenTitle"] { font-size: 20pt; font-weight: bold; color: @navy; }
QLabel[kvClass="heading"] { font-size: 18pt; font-weight: bold; color: @navy; }
QLabel[kvClass="pageTitle"] { font-size: 15pt; font-weight: bold; color: @navy; }
QLabel[kvClass="title"] { font-size: 14pt; font-weight: bold; color: @navy; }
QLabel[kvClass="sectionTitle"] { font-size: 13pt; font-weight: bold; color: @navy; }
QLabel[kvClass="cardTitle"] { font-size: 12pt; font-weight: bold; color: @navy; }
QLabel[kvClass="itemTitle"] { font-size: 11pt; font-weight: bold; color: @navy; }
QLabel[kvClass="fieldLabel"] { font-size: 10pt; font-weight: bold; color: @navy; }
QLabel[kvClass="compactLabel"] { font-size: 9pt; font-weight: bold; color: @navy; }
QLabel[kvClass="dialogLabel"] { font-weight: 600; color: @navy; }
QLabel[kvClass="panelTitle"] { font-weight: bold; color: @navy; }
QLabel[kvClass="message"] { font-size: 11pt; color: @navy; }
QLabel[kvClass="body"] { font-size: 10pt; color: @navy; }
QLabel[kvClass="note"] { font-size: 11pt; color: @grey; }
QLabel[kvClass="detail"] { font-size: 10pt; color: @grey; }
QLabel[kvClass="hint"] { font-size: 9pt; color: @grey; }
QLabel[kvClass="fine"] { font-size: 8pt; color: @grey; }
QLabel[kvClass="muted"] { color: @grey; }
QLabel[kvClass="emptyText"] { font-size: 12pt; color: @grey; }
QLabel[kvClass="subtitle"] { font-size: 10pt; color: @accent; }
QLabel[kvClass="accentValue"] { font-size: 16pt; font-weight: bold; color: @accent; }
QLabel[kvClass="counterValue"] { font-size: 22pt; font-weight: bold; color: @navy; }
QLabel[kvClass="noticeTitle"] { color: @teal; }
QLabel[kvClass="buttonText"] { font-size: 11pt; font-weight: bold; }
QLabel[kvClass="sidebarTitle"] {
    color: @accent; font-family: "@localFont"; font-size: 15pt; font-weight: bold;
}
QLabel[kvClass="designName"] { font-size: 11pt; color: @black; }
QLabel[kvClass="designName"][chosen="true"] { font-weight: bold; color: @accent; }
QLabel[kvClass="dangerText"] { color: @dangerText; font-weight: bold; background: transparent; border: none; }
QLabel[kvClass="errorBar"] {
    background: @dangerBack; color: @dangerText; border: 1px solid @dangerEdge; border-radius: 8px;
    padding: 8px 12px;
}
QLabel[kvClass="workBar"] {
    background: @accent/10; color: @navy; border: 1px solid @accent/40; border-radius: 8px; padding: 8px 12px;
}
QLabel[kvClass="symbolBox"] { border-radius: 12px; }
QLabel[kvClass="badge"], QLabel[kvClass="roundBadge"] {
    background: @accent/12; border: none; border-radius: 10px;
}
QLabel[kvClass="roundBadge"] { border-radius: 26px; }
QLabel[kvClass="stepBadge"] { background: @cardBorder; border: none; border-radius: 18px; }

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
QLineEdit[kvClass="locked"] { background: @subtle; color: @grey; }
QComboBox[kvClass="scrollingList"] { combobox-popup: 0; }

QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none;
}
QComboBox::down-arrow { image: url(:/icons/theme_expand_more.svg); width: 16px; height: 16px; }
QComboBox::down-arrow:on { image: url(:/icons/theme_expand_less.svg); }
QSpinBox::up-button, QSpinBox::down-button { border: none; width: 18px; }
QSpinBox::up-arrow { image: url(:/icons/theme_expand_less.svg); width: 14px; height: 14px; }
QSpinBox::down-arrow { image: url(:/icons/theme_expand_more.svg); width: 14px; height: 14px; }

QComboBox QAbstractItemView {
    background: @white; color: @navy; border: 1px solid @cardBorder; padding: 4px; outline: 0;
    selection-background-color: @accentTint; selection-color: @navy;
}
QComboBox QAbstractItemView::item { padding: 6px 10px; border-radius: 6px; color: @navy; }
QComboBox QAbstractItemView::item:hover { background: @subtle; }
QComboBox QAbstractItemView::item:selected { background: @accentTint; color: @navy; }

QListView#suggestionPopup {
    background: @white; color: @navy; border: 1px solid @fieldBorder; padding: 4px; outline: 0;
    selection-background-color: @accentTint; selection-color: @navy;
}
QListView#suggestionPopup::item { padding: 0px 10px; border: none; border-radius: 6px; color: @navy; }
QListView#suggestionPopup::item:hover { background: @hover; }
QListView#suggestionPopup::item:selected { background: @accentTint; color: @navy; }

QListView[kvClass="cardList"] { background: transparent; border: none; }

QPushButton, QToolButton[kvClass="plain"] {
    background: @white; color: @navy; border: 1px solid @fieldBorder; border-radius: 8px;
    padding: 7px 14px;
}
QPushButton:hover { border-color: @accent; }
QPushButton:disabled { color: @faint; background: @subtle; }
QPushButton[kvClass="primary"] { background: @accent; color: @white; border-color: @accent; font-weight: bold; }
QPushButton[kvClass="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[kvClass="primary"]:disabled { background: @accentPale; border-color: @accentPale; color: @white; }
QPushButton[kvClass="primary"] QLabel { color: @white; }
QPushButton[kvClass="danger"] { background: @red; color: @white; border-color: @red; font-weight: bold; }
QPushButton[kvClass="danger"]:hover { background: @redHover; border-color: @redHover; }
QPushButton[kvClass="dark"] { background: @navy; color: @white; border-color: @navy; font-weight: bold; }
QPushButton[kvClass="plainAccent"] { color: @accent; font-weight: bold; }
QPushButton[kvClass="dangerPlain"], QPushButton[kvClass="dangerPlain"] QLabel { color: @red; font-weight: bold; }
QPushButton[kvClass="filled"] {
    color: @white; border: none; border-radius: 8px; padding: 7px 18px; font-weight: bold;
}
QPushButton[kvClass="filled"]:disabled { color: @cardBorder; }
QPushButton[kvClass="small"] { padding: 5px 12px; font-size: 9pt; }
QPushButton[kvClass="tiny"] { padding: 4px 10px; font-size: 8pt; }
QPushButton[kvClass="flat"] { background: transparent; border-color: transparent; color: @grey; }
QPushButton[kvClass="flat"]:hover { color: @accent; }
QPushButton[kvClass="cardButton"] {
    background: @white; border: 1px solid @cardBorder; border-radius: 12px; text-align: left; padding: 0;
}
QPushButton[kvClass="cardButton"]:hover { border-color: @accent; }
QPushButton[kvClass="menuDanger"] {
    color: @red; background: transparent; border: none; border-radius: 0; text-align: left; padding: 6px 14px;
}
QPushButton[kvClass="menuDanger"]:hover { background: @dangerBack; }
QPushButton[kvClass="segment"] {
    background: transparent; border: none; border-radius: 8px; padding: 7px; color: @grey; font-weight: bold;
}
QPushButton[kvClass="segment"]:checked { background: @white; color: @accent; }
QPushButton[kvClass="toolboxButton"] {
    background: @white; color: @navy; border: 1px solid @fieldBorder; border-radius: 6px;
    padding: 6px 10px; text-align: left;
}
QPushButton[kvClass="toolboxButton"]:hover { background: @hover; border-color: @fieldBorder; }
QPushButton[kvClass="toolboxButton"]:disabled { background: @page; color: @disabledCaption; }
QPushButton[kvClass="dangerLink"] {
    background: transparent; color: @darkRed; border: none; font-weight: bold; padding: 6px 4px;
    text-align: left;
}
QPushButton[kvClass="dangerLink"]:hover { background: @roseHover; border-radius: 6px; }
QToolButton[kvClass="icon"] { background: transparent; border: none; border-radius: 6px; padding: 4px; }
QToolButton[kvClass="icon"]:hover { background: @subtle; }
QToolButton[kvClass="icon"]::menu-indicator { image: none; width: 0; }
QToolButton[kvClass="windowButton"], QToolButton[kvClass="windowClose"] { border: none; background: transparent; }
QToolButton[kvClass="windowButton"]:hover { background: @cardBorder; }
QToolButton[kvClass="windowClose"]:hover { background: @red; }

QFrame[kvClass="card"] { background: @white; border: 1px solid @cardBorder; border-radius: 12px; }
QFrame[kvClass="modal"] { background: @white; border-radius: 16px; }
QFrame[kvClass="popup"] { background: @white; border-radius: 12px; }
QFrame[kvClass="popupSmallCorners"] { background: @white; border-radius: 8px; }
QFrame[kvClass="banner"], QWidget[kvClass="banner"] {
    background: @white; border: none; border-bottom: 1px solid @cardBorder;
}
QFrame[kvClass="tint"], QLabel[kvClass="tint"] { background: @accentTint; border: none; border-radius: 10px; }
QFrame[kvClass="logoBox"] { background: @accentTint; border: 1px solid @accent; border-radius: 11px; }
QFrame[kvClass="tintEdged"] { background: @accentTint; border: 1px solid @accentEdge; border-radius: 12px; }
QFrame[kvClass="tile"] { background: transparent; border: 1px solid transparent; border-radius: 12px; }
QFrame[kvClass="tile"][current="true"] { background: @accentTint; border-color: @accent; }
QFrame[kvClass="danger"] { background: @dangerBack; border: 1px solid @dangerEdge; border-radius: 8px; }
QFrame[kvClass="segments"] { background: @subtle; border: none; border-radius: 10px; }
QFrame[kvClass="inset"], QFrame[kvClass="insetCompact"] {
    background: @page; border: 1px solid @cardBorder; border-radius: 12px;
}
QFrame[kvClass="insetCompact"] { border-radius: 10px; }
QFrame[kvClass="designCard"] { background: @white; border: 1px solid @fieldBorder; border-radius: 12px; }
QFrame[kvClass="designCard"][chosen="true"] { background: @accent/8; border: 2px solid @accent; }
QFrame[kvClass="newPanel"] { background: @page; border: 1px solid @fieldBorder; border-radius: 8px; }
QFrame[kvClass="newNotice"] { background: @skyTint; border: 1px solid @teal; border-radius: 6px; }
QFrame[kvClass="waitNotice"] { background: @skyTint; border: 1px solid @teal; border-radius: 8px; }
QFrame[kvClass="readOnlyBar"] { background: @amber/12; border: none; border-bottom: 1px solid @amber; }
QFrame[kvClass="toolbox"] { background: @hover; border: none; border-left: 1px solid @fieldBorder; }
QWidget[kvClass="toolboxContent"] { background: @hover; }

QTabBar[kvClass="underlineTabs"] { background: transparent; border: none; }
QTabBar[kvClass="underlineTabs"]::tab {
    background: transparent; border: none; border-bottom: 3px solid transparent;
    padding: 12px 14px 9px 14px; margin: 0 2px; color: @grey; font-weight: bold; font-size: 10pt;
}
QTabBar[kvClass="underlineTabs"]::tab:hover { color: @navy; }
QTabBar[kvClass="underlineTabs"]::tab:selected { color: @accent; border-bottom-color: @accent; }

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
QCheckBox[kvClass="newCheck"]:disabled { color: @disabledInk; }
QCheckBox[kvClass="newCheck"]::indicator { width: 15px; height: 15px; border-radius: 3px; }
QCheckBox[kvClass="newCheck"]::indicator:enabled:unchecked { background: @white; border: 1px solid @grey; }
QCheckBox[kvClass="newCheck"]::indicator:enabled:checked { background: @accent; border: 1px solid @accent; }
QCheckBox[kvClass="newCheck"]::indicator:disabled { background: @cardBorder; border: 1px dashed @disabledInk; }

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

QLabel[kvTone="accent"] { color: @accent; }
QLabel[kvTone="green"] { color: @green; }
QLabel[kvTone="orange"] { color: @orange; }
QLabel[kvTone="navy"] { color: @navy; }
QLabel[kvTone="red"] { color: @red; }
QLabel[kvTone="amber"] { color: @amber; }
QLabel[kvClass="symbolBox"][kvTone="accent"] { background: @accent/12; }
QLabel[kvClass="symbolBox"][kvTone="green"] { background: @green/12; }
QLabel[kvClass="symbolBox"][kvTone="orange"] { background: @orange/12; }
QLabel[kvClass="symbolBox"][kvTone="navy"] { background: @navy/12; }
QLabel[kvClass="stepBadge"][kvTone="accent"] { background: @accent; }
QLineEdit[kvTone="amber"]:focus { border: 2px solid @amber; padding: 4px 7px; }
QPushButton[kvTone="amber"], QPushButton[kvTone="amber"]:disabled {
    background: @amber; color: @white; border: none; font-weight: bold;
}
QPushButton[kvTone="amber"]:hover { background: @amber.hover; }
QPushButton[kvTone="exportBlue"] { background: @exportBlue; color: @white; border: none; font-weight: bold; }
QPushButton[kvTone="exportBlue"]:hover { background: @exportBlue.hover; }
)");
}

// The values the style sheet matches for a property ("kvClass", "kvTone").
QSet<QString> namesInSheet(const char *property)
{
    // For "kvClass" the pattern becomes \[kvClass="(\w+)"\], so QLabel[kvClass="hint"] yields
    // "hint", while [chosen="true"] and a bare [kvClass] yield nothing. Selectors have to keep
    // this exact spelling, without spaces and with double quotes, or their names count as unknown.
    const QRegularExpression value(QStringLiteral(R"re(\[%1="(\w+)"\])re").arg(QLatin1String(property)));
    QSet<QString> names;
    const QString source = sheetSource();
    // Many names occur in several rules, for hover or disabled states for example; the set folds
    // them into one.
    for (auto it = value.globalMatch(source); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// A class or tone the style sheet does not know leaves its widget with the default look:
// said once per name, in the log of whoever runs the program.
void checkKnown(const char *property, const char *name)
{
    // Both sets are built on the first call and kept, so the long sheet is searched once for each
    // property and later checks cost only a lookup.
    static const QSet<QString> classes = namesInSheet("kvClass");
    static const QSet<QString> tones = namesInSheet("kvTone");
    const QString value = QString::fromLatin1(name);
    // Compares the characters, not the pointers: two equal literals need not share an address.
    const bool isClass = qstrcmp(property, "kvClass") == 0;
    if ((isClass ? classes : tones).contains(value))
        return;
    // Lives as long as the program, so a list of a hundred rows with the same unknown class logs
    // one line and not a hundred.
    static QSet<QString> reported;
    if (!reported.contains(value)) {
        reported.insert(value);
        qWarning("Unknown style %s: %s", isClass ? "class" : "tone", name);
    }
}

} // namespace

// Fills the template in a single pass from left to right. Replaced text goes straight to the
// result and is not searched again, so an inserted value cannot be taken for a reference.
QString styleSheet()
{
    // Held in a local because the match positions and the text views below all refer to this one
    // string.
    const QString sheet = sheetSource();
    // Whole names only, so "@accent" never eats the start of "@accentHover".
    static const QRegularExpression reference(QStringLiteral(R"(@([A-Za-z]+)(?:/(\d+)|\.(hover))?)"));
    QString filled;
    // Position in the template up to which text has been copied. For "a: @red; b" the match spans
    // 3 to 7: the loop copies "a: ", adds the colour and sets this to 7, and the final append
    // brings "; b".
    qsizetype done = 0;
    // The groups hold the name, the opacity and the hover mark: "@accent/12" gives "accent" and
    // "12", "@amber.hover" gives "amber" and "hover". A reference carries one suffix at most, so
    // opacity and hover cannot be combined.
    for (auto it = reference.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filled += QStringView(sheet).mid(done, match.capturedStart() - done);
        // Has to move on before either continue below; otherwise the next round would copy the
        // reference itself into the result.
        done = match.capturedEnd();
        const QString name = match.captured(1);
        // Tested before the colour lookup, because this name is a font family and has no row in
        // the palette; it would end in the warning below.
        if (name == QLatin1String("localFont")) {
            filled += QLatin1String(kLocalFontFamily);
            continue;
        }
        // A copy, so the opacity and hover changes that follow leave the palette entry as it is.
        QColor color = namedColor(name.toLatin1().constData());
        if (!color.isValid()) {
            qWarning("The style sheet names a colour the palette does not have: %s", qPrintable(name));
            // The reference stays as written, suffix included, so the text around it is intact and
            // the wrong name can be found in the finished sheet.
            filled += match.captured(0);
            continue;
        }
        // The number is a percentage from 0 to 100 and replaces the colour's own alpha: "/40" sets
        // 0.4, which rgba then writes as 102 of 255. hasCaptured tells a missing suffix from a
        // present one.
        if (match.hasCaptured(2))
            color.setAlphaF(match.captured(2).toFloat() / 100.0f);
        else if (match.hasCaptured(3))
            color = hovered(color);
        // A reference without opacity comes out as plain hex if its colour is opaque; one with
        // "/12" takes the rgba form.
        filled += rgba(color);
    }
    // Copies what follows the last reference, closing braces included. With no reference at all
    // this is the whole template.
    filled += QStringView(sheet).mid(done);
    return filled;
}

// Gives the application its look. The steps build on each other: the palette starts from the style
// just set, and the sheet comes last, on top of both.
void applyTheme(QApplication &app)
{
    // First, because the sheet names the local family and widgets styled by it should already find
    // the fonts and substitutions in place.
    registerFonts();
    // A fixed style gives the same base drawing on each platform. The application takes ownership
    // of the style object, so it must not be deleted here.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starting from the style's own palette keeps sensible values for the roles not set below,
    // such as the shades used for bevels and shadows.
    QPalette palette = app.style()->standardPalette();
    // setColor without a colour group writes the active, inactive and disabled groups together.
    // Disabled widgets therefore get no greyed colour from these roles; the sheet's :disabled
    // rules supply it.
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
    // Fields that let Qt draw their hint take this colour. TextBox turns the role transparent for
    // itself and paints its hint in the same colour by hand.
    palette.setColor(QPalette::PlaceholderText, colors::faint);
    palette.setColor(QPalette::Link, colors::accent);
    app.setPalette(palette);
    // The sheet is built here from the palette, so the colours are fixed as text from now on;
    // changing the application's palette later would not change them.
    app.setStyleSheet(styleSheet());
}

namespace {

// A widget's look follows its properties once it is polished again; so do its labels that
// are already polished, since rules may reach them through the widget's class (the text of
// an icon-and-text button). Labels not yet polished take the class when they are shown, and
// keep a font set on them before that.
void repolish(QWidget *widget)
{
    // A style sheet's rules are matched when a widget is polished, and a changed property alone
    // does not start that again. Unpolishing first drops what was worked out for the old values.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Direct children are enough for rules such as QPushButton[kvClass="primary"] QLabel when the
    // label sits right in the button. Labels nested deeper are not refreshed here.
    for (QLabel *label : widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (!label->testAttribute(Qt::WA_WState_Polished))
            continue;
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    // Schedules a repaint, so that a new colour shows even where polishing changed no size.
    widget->update();
}

} // namespace

// Gives the widget a class for the sheet's kvClass selectors. A null or empty class skips the
// check and stores an empty string, which matches no named class. An unknown name is logged but
// still stored. The widget holds one class at a time, since each call overwrites the last.
void setStyleClass(QWidget *widget, const char *styleClass)
{
    if (styleClass && *styleClass)
        checkKnown("kvClass", styleClass);
    // The property has to be in place before repolish, which matches the rules against the value
    // it finds then.
    widget->setProperty("kvClass", QString::fromLatin1(styleClass));
    repolish(widget);
}

// Sets the tone beside the class. The two are separate properties, so a symbol box can keep its
// shape while its tone changes, and rules can ask for both at once.
void setStyleTone(QWidget *widget, const char *tone)
{
    if (tone)
        checkKnown("kvTone", tone);
    // An invalid QVariant removes a dynamic property, so a null tone leaves the widget as if none
    // had been set, and the class's own colours apply again.
    widget->setProperty("kvTone", tone ? QVariant(QString::fromLatin1(tone)) : QVariant());
    repolish(widget);
}

// Paints a button's fill, or a label's text, in a colour outside the palette. A widget's own sheet
// takes precedence over the application's, so these colours win while the class still supplies
// radius and padding. The hover shade comes from hovered, and the disabled one multiplies the HSV
// value by 1.6, for example 100 to 160. Colours pass through hex, so opacity is ignored. Each call
// replaces the widget's previous sheet.
void setCustomColor(QWidget *widget, const QColor &color)
{
    // The one place that writes a widget's own style sheet: the class gives the shape, this
    // only the colours.
    if (qobject_cast<QAbstractButton *>(widget))
        widget->setStyleSheet(QStringLiteral("QPushButton { background: %1; }"
                                             "QPushButton:hover { background: %2; }"
                                             "QPushButton:disabled { background: %3; }")
                                  .arg(hex(color), hex(hovered(color)), hex(color.lighter(160))));
    else
        widget->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(hex(color)));
}

} // namespace kavoru::ui
