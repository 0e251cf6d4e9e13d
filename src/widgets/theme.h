#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace kavoru::ui {

// The one palette of the program. Screens take their colours from here and never write a
// colour of their own.
namespace colors {
inline const QColor accent{0x1F, 0xA4, 0x84};          // #1FA484 filled buttons, selection, focus
inline const QColor accentHover{0x1A, 0x8F, 0x73};     // #1A8F73 a filled accent button under the pointer
inline const QColor accentPale{0x8F, 0xD1, 0xC1};      // #8FD1C1 a disabled accent button
inline const QColor accentTint{0x1F, 0xA4, 0x84, 26};  // the accent at 10 %: tinted boxes, chosen rows
inline const QColor accentEdge{0x1F, 0xA4, 0x84, 60};  // the edge of a tinted box
inline const QColor navy{0x11, 0x22, 0x40};            // #112240 headings, main text
inline const QColor grey{0x64, 0x74, 0x8B};            // #64748B secondary text
inline const QColor slate{0x47, 0x55, 0x69};           // #475569 the doctor's name in the sidebar
inline const QColor faint{0x94, 0xA3, 0xB8};           // #94A3B8 placeholders, disabled text, empty boxes
inline const QColor fieldBorder{0xCB, 0xD5, 0xE1};     // #CBD5E1
inline const QColor cardBorder{0xE2, 0xE8, 0xF0};      // #E2E8F0
inline const QColor subtle{0xF1, 0xF5, 0xF9};          // #F1F5F9 hovered icons, switches, disabled fields
inline const QColor page{0xF8, 0xFA, 0xFC};            // #F8FAFC
inline const QColor red{0xE1, 0x1D, 0x48};             // #E11D48 destructive, error titles
inline const QColor redHover{0xBE, 0x12, 0x3C};        // #BE123C a filled red button under the pointer
inline const QColor dangerBack{0xFE, 0xE2, 0xE2};      // #FEE2E2 error banners, destructive menu rows
inline const QColor dangerEdge{0xEF, 0x44, 0x44};      // #EF4444 the edge of an error banner
inline const QColor dangerText{0xDC, 0x26, 0x26};      // #DC2626 the message in an error banner
inline const QColor green{0x10, 0xB9, 0x81};           // #10B981
inline const QColor orange{0xF9, 0x73, 0x16};          // #F97316
inline const QColor amber{0xD9, 0x77, 0x06};           // #D97706 special prescriptions
inline const QColor removeGreen{0x10, 0x7C, 0x10};     // #107C10 titles of removal confirmations
inline const QColor exportBlue{0x02, 0x84, 0xC7};      // #0284C7 CSV export buttons
inline const QColor hover{0xF3, 0xF4, 0xF6};           // #F3F4F6 a hovered sidebar entry, the canvas toolbox
inline const QColor shimmerBase{0xE5, 0xE7, 0xEB};     // #E5E7EB a loading placeholder
inline const QColor shimmerGlow{0xF9, 0xFA, 0xFB};     // #F9FAFB the light passing over it
inline const QColor disabledCaption{0x9E, 0x9E, 0x9E}; // #9E9E9E a toolbox field already on the sheet
inline const QColor darkRed{0xB7, 0x1C, 0x1C};         // #B71C1C removing the sheet's background picture
inline const QColor roseHover{0xFD, 0xE2, 0xE4};       // #FDE2E4 a dark-red text button under the pointer
inline const QColor teal{0x00, 0x83, 0x9C};            // #00839C the notice of a medicine not in the catalogue
inline const QColor skyTint{0xF0, 0xF9, 0xFF};         // #F0F9FF the panel of that notice
inline const QColor disabledInk{0xA0, 0xAE, 0xC0};     // #A0AEC0 the unavailable "new medicine" check box
inline const QColor black{0x00, 0x00, 0x00};           // a design's name while it is not the chosen one
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor shadow{0x0F, 0x17, 0x2A, 28}; // soft shadows of cards, the sidebar, switches
inline const QColor dim{0x00, 0x00, 0x00, 77};    // the veil over a screen behind a dialog
} // namespace colors

// Font families. "Bahij" is the local-script family of the sheets and the sidebar; where it
// is not installed, the bundled Vazirmatn stands in for it.
inline constexpr const char *kLocalFontFamily = "Bahij";
// The Latin face of screens and sheets, bundled (DejaVu Sans), the same on every system.
inline constexpr const char *kLatinFontFamily = "DejaVu Sans";
inline constexpr const char *kClockFontFamily = "Segoe UI";

// Registers the bundled fonts, makes the bundled DejaVu Sans the application's default face
// (the Latin text of screens and sheets) and sets the substitutes of "Bahij" (Vazirmatn) and
// "Segoe UI" (DejaVu Sans) where those are not installed.
void registerFonts();

// The global style sheet: buttons, fields (1 px border, 2 px accent on focus), cards, and the
// style classes below. Colours are written by their palette names.
QString styleSheet();

// The palette colour of that name as the style sheet writes it ("accent", "green", ...); an
// invalid colour for an unknown name.
QColor namedColor(const char *name);

// Applies palette, fonts and style sheet to the application.
void applyTheme(QApplication &app);

// Style classes understood by the style sheet, set as the dynamic property "kvClass":
//   buttons:  "primary" filled accent, "danger" filled red, "dark" filled navy, "plain" white
//             with a border, "plainAccent" the same with its text in bold accent,
//             "dangerPlain" the same with its text (also an icon-and-text button's) in bold
//             red, "filled" a filled button whose colour comes from setCustomColor or a
//             tone, "flat" text only, "small" and "tiny" framed buttons in smaller type,
//             "cardButton" a white card that is a button (a recent clinic), "icon" borderless
//             symbol, "windowButton" / "windowClose" the title bar's, "menuDanger" a red row
//             in a menu, "segment" one part of a two-part switch (checkable),
//             "toolboxButton" a field of the canvas toolbox, "dangerLink" dark-red bold text
//   frames:   "card" white with a card border and rounded corners, "modal" a white card over
//             a veil, "popup" a small white card without a border, "banner" a white strip
//             with a bottom border (screen headers, the settings' tab strip), "tint" a rounded
//             box tinted with the accent, "logoBox" the same edged with the accent,
//             "tintEdged" a rounded box tinted and edged with the accent, "tile" a rounded
//             row that is tinted and edged while its property "current" is true, "danger" an
//             error banner, "segments" the grey track of a two-part switch, "inset" and
//             "insetCompact" a pale box inside a card, "designCard" a design to choose
//             (property "chosen"), "newPanel" the extra fields of a new medicine,
//             "newNotice" the same as a notice, "toolbox" the canvas toolbox panel
//   labels:   by size: "screenTitle" 20 pt, "heading" 18 pt, "pageTitle" 15 pt, "title" 14 pt
//             (a dialog's title), "sectionTitle" 13 pt, "cardTitle" 12 pt, "itemTitle" 11 pt,
//             all bold navy; "fieldLabel" 10 pt, "compactLabel" 9 pt bold navy and
//             "dialogLabel" semi-bold navy over a field; "message" 11 pt and "body" 10 pt
//             navy; "note" 11 pt, "detail" 10 pt, "hint" 9 pt, "fine" 8 pt and "muted" grey;
//             "emptyText" an empty list's text; "subtitle" 10 pt accent; "accentValue" a large
//             bold accent value; "counterValue" a large bold count; "panelTitle" bold navy;
//             "noticeTitle" teal; "buttonText" the bold text of a large icon-and-text
//             button; "sidebarTitle"; "designName" (property "chosen"); "symbolBox" a symbol
//             in a box tinted with its tone; "badge" / "roundBadge" a symbol on the accent
//             tint; "stepBadge" a step's round badge (grey, filled with its tone);
//             "dangerText" bold dark red (in an error banner); "errorBar" a red message bar
//   other:    "page" the page background, "panel" a white background, "cardBody" the same
//             with rounded corners, "divider" a card-coloured line, "panelDivider" a
//             field-coloured line, "dialog" a white dialog, "underlineTabs" a tab bar whose
//             current tab is underlined, "scrollingList" a drop-down whose list scrolls
//             under it, "newCheck" the "new medicine" check box
// Every push button, framed or filled, has the same height for the same text.
void setStyleClass(QWidget *widget, const char *styleClass);

// A palette colour for a widget of any class, set as the dynamic property "kvTone" (nullptr
// for none): a label's text ("accent", "green", "orange", "navy", "red", "amber"), the tint
// of a "symbolBox" and the fill of a "stepBadge" in that colour, a text box's focus border
// ("amber") and a push button's fill ("amber", "exportBlue").
void setStyleTone(QWidget *widget, const char *tone);

// A colour the palette does not hold, for a widget of a style class: a push button's fill
// (darker under the pointer, lighter while disabled) or a label's text. For colours that
// come with a prescription design or a caller's choice; everything else uses a tone.
void setCustomColor(QWidget *widget, const QColor &color);

// "#RRGGBB" of a colour, for style sheets.
QString hex(const QColor &color);
// "rgba(r, g, b, a)" of a colour, keeping its transparency, for style sheets.
QString rgba(const QColor &color);

// Puts a label's text at the start edge of the reading direction, whatever script the text
// begins with (a label would otherwise follow its text's own direction).
void alignToStartEdge(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

// A tool tip that shows `text` as written. Qt draws a tool tip that looks like markup as rich
// text, and a tool tip cannot be told otherwise: such a text is escaped into a paragraph that
// keeps its spaces and line breaks. Other texts come back as they are.
QString plainToolTip(const QString &text);

} // namespace kavoru::ui
