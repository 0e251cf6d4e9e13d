/*
 * Gives the designs' sheets their common base: a fixed page size, a white background and an object
 * name made from the page number.
 */
#include "prescription/kit/prescription_sheet.h"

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

// --- sheet -----------------------------------------------------------------------------------

PrescriptionSheet::PrescriptionSheet(PrescriptionDraft *draft, int page, QWidget *parent)
    : QWidget(parent)
    , m_draft(draft)
    , m_page(page)
{
    // Page 0 is named "sheet" and page 1 "sheet2", so the number in the name is the page counted
    // from one.
    setObjectName(page == 0 ? QStringLiteral("sheet") : QStringLiteral("sheet%1").arg(page + 1));
    setFixedSize(kWidth, kHeight);
    // Set explicitly so a right-to-left application does not mirror the page; child widgets
    // inherit it unless they set their own.
    setLayoutDirection(Qt::LeftToRight);
}

void PrescriptionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

} // namespace kavoru::ui
