/*
 * Builds the pieces of a letterhead and lays out the page around them. The makers return plain
 * structs of pointers to labels that start empty; show() writes the header's values into them and
 * can be called again when the header changes. doctorNames() adds ready columns to the labels of
 * doctorNameLabels(), for a design that does not place the four labels itself. letterheadPage()
 * stacks finished parts on a sheet and does not touch their content.
 */
#include "prescription/kit/letterhead.h"

#include "prescription/kit/sheet_parts.h"
#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include "widgets/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kavoru::ui {
namespace sheet {

// --- doctor's names ------------------------------------------------------------------------

DoctorNames doctorNames(const DoctorNamesStyle &style, QWidget *parent)
{
    DoctorNames names = doctorNameLabels(style, parent);
    auto column = [](QLabel *top, QLabel *bottom, int spacing) {
        auto *c = new QVBoxLayout;
        c->setSpacing(spacing);
        // Equal stretches above and below keep the two labels together at mid-height. The column
        // has no parent yet, so the caller must add it to a layout.
        c->addStretch();
        c->addWidget(top);
        c->addWidget(bottom);
        c->addStretch();
        return c;
    };
    names.english = column(names.nameEn, names.specialtyEn, style.englishSpacing);
    names.local = column(names.nameLocal, names.specialtyLocal, style.localSpacing);
    return names;
}

DoctorNames doctorNameLabels(const DoctorNamesStyle &style, QWidget *parent)
{
    auto make = [&](const QFont &f, const QColor &color, bool isName, const char *name) {
        // Names follow elideNames alone. Specialties are elided when asked for, or along with the
        // names unless they wrap: with elideNames and wrapSpecialties set and elideSpecialties
        // not, the names are elided and the specialties run over several lines.
        const bool elided =
            isName ? style.elideNames : style.elideSpecialties || (style.elideNames && !style.wrapSpecialties);
        QLabel *l = elided ? caption(QString(), f, color, parent) : label(QString(), f, color, parent);
        l->setObjectName(QString::fromLatin1(name));
        // The text's own width is ignored, so a long name cannot widen the letterhead; the label
        // takes the width its layout gives it.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (!isName && style.wrapSpecialties)
            l->setWordWrap(true);
        return l;
    };
    DoctorNames names;
    names.nameEn = make(style.nameEn, style.nameColor, true, "nameEn");
    names.specialtyEn = make(style.specialtyEn, style.specialtyColor, false, "specialtyEn");
    names.nameLocal = make(style.nameLocal, style.nameColor, true, "nameLocal");
    names.specialtyLocal = make(style.specialtyLocal, style.specialtyColor, false, "specialtyLocal");
    // AlignAbsolute keeps English on the left and the local text on the right even in a
    // right-to-left layout, where Qt would otherwise swap the two sides.
    for (QLabel *l : {names.nameEn, names.specialtyEn})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel *l : {names.nameLocal, names.specialtyLocal})
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    return names;
}

void DoctorNames::show(const HeaderValues &header) const
{
    nameEn->setText(header.nameEn);
    specialtyEn->setText(header.specialtyEn);
    nameLocal->setText(header.nameLocal);
    specialtyLocal->setText(header.specialtyLocal);
}

// --- contact footer --------------------------------------------------------------------------

ContactFooter contactFooter(const QFont &phoneFont, const QFont &addressFont, const QColor &color, QWidget *parent)
{
    ContactFooter footer;
    footer.widget = new QWidget(parent);
    footer.widget->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    footer.phone = caption(QString(), phoneFont, color, footer.widget);
    footer.phone->setObjectName(QStringLiteral("phone"));
    footer.phone->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    footer.address = caption(QString(), addressFont, color, footer.widget);
    footer.address->setObjectName(QStringLiteral("addressLocal"));
    footer.address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    // With their own widths ignored and equal stretch, both labels get the same share however long
    // the texts are: a footer 420 wide gives each 200 beside the gap of 20.
    for (QLabel *l : {footer.phone, footer.address}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(l, 1);
    }
    return footer;
}

void ContactFooter::show(const HeaderValues &header) const
{
    // The prefixes are part of the label text, so they stand even when the header's value is
    // empty.
    phone->setText(QStringLiteral("Phone: ") + header.phone);
    address->setText(QStringLiteral("Address: ") + i18n::isolateRightToLeft(header.addressLocal));
}

void letterheadPage(QWidget *sheet, const LetterheadPageParts &parts, const LetterheadPageStyle &style)
{
    // The sheet must not have a layout yet, since a widget takes only one; call this once for a
    // sheet. Adding the parts makes them children of the sheet.
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(style.margin, style.margin, style.margin, style.margin);
    // No spacing of its own, so the gaps between the parts are just those the style names.
    layout->setSpacing(0);
    layout->addWidget(parts.letterhead);
    layout->addSpacing(style.belowLetterhead);
    layout->addWidget(new FineRule(style.ruleColor, sheet));
    layout->addSpacing(style.abovePatientLine);
    layout->addWidget(parts.patientLine);
    layout->addSpacing(style.belowPatientLine);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(parts.leftColumn);
    body->addSpacing(style.columnGap);
    body->addWidget(rule(Qt::Vertical, 1, style.columnRuleColor, sheet));
    body->addSpacing(style.columnGap);
    body->addWidget(parts.rxArea, 1);
    // The body is the one stretching item, so it takes the height left over and holds the footer
    // at the bottom margin. Inside it the rxArea likewise takes the width the left column leaves.
    layout->addLayout(body, 1);

    layout->addSpacing(style.aboveFooterRule);
    layout->addWidget(new FineRule(style.ruleColor, sheet));
    layout->addSpacing(style.aboveFooter);
    layout->addWidget(parts.footer);
}

} // namespace sheet
} // namespace kavoru::ui
