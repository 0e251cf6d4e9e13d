#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace kavoru::ui {

// The one palette of the program.
namespace colors {
inline const QColor accent{0x1F, 0xA4, 0x84};       // #1FA484 filled buttons, selection, focus
inline const QColor navy{0x11, 0x22, 0x40};         // #112240 headings, main text
inline const QColor grey{0x64, 0x74, 0x8B};         // #64748B secondary text
inline const QColor fieldBorder{0xCB, 0xD5, 0xE1};  // #CBD5E1
inline const QColor cardBorder{0xE2, 0xE8, 0xF0};   // #E2E8F0
inline const QColor page{0xF8, 0xFA, 0xFC};         // #F8FAFC
inline const QColor red{0xE1, 0x1D, 0x48};          // #E11D48 destructive, error titles
inline const QColor green{0x10, 0xB9, 0x81};        // #10B981
inline const QColor orange{0xF9, 0x73, 0x16};       // #F97316
inline const QColor hover{0xF3, 0xF4, 0xF6};        // #F3F4F6
inline const QColor white{0xFF, 0xFF, 0xFF};
} // namespace colors

// Font families. "Bahij" is the local-script family of the sheets and the sidebar; where it
// is not installed, the bundled Vazirmatn stands in for it.
inline constexpr const char *kLocalFontFamily = "Bahij";
inline constexpr const char *kClockFontFamily = "Segoe UI";

// Registers the bundled fonts and the substitutes of "Bahij" and "Segoe UI".
void registerFonts();

// The global style sheet: buttons, fields (1 px border, 2 px accent on focus), cards.
QString styleSheet();

// Applies palette, fonts and style sheet to the application.
void applyTheme(QApplication &app);

// Style classes understood by the style sheet, set as the dynamic property "kvClass":
//   "primary"  filled accent button, white bold text
//   "danger"   filled red button
//   "dark"     filled navy button
//   "plain"    white button with a border
//   "flat"     text-only button
//   "icon"     borderless icon button
//   "card"     white frame with a card border and rounded corners
//   "heading"  large bold navy text; "muted" small grey text
void setStyleClass(QWidget *widget, const char *styleClass);

// "#RRGGBB" of a colour, for style sheets.
QString hex(const QColor &color);

} // namespace kavoru::ui
