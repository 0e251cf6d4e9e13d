#include "widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace kavoru::ui {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Drawn as written: its text is often a name or a title the clinic typed.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int ElidedLabel::lineHeight() const
{
    // The font's own line, not the text's: letters taken from a fallback font (Pashto ones
    // among Latin text) would otherwise make the label taller.
    const QMargins frame = contentsMargins();
    return fontMetrics().height() + 2 * margin() + frame.top() + frame.bottom();
}

QSize ElidedLabel::sizeHint() const
{
    return {QLabel::sizeHint().width(), lineHeight()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, lineHeight()};
}

QString ElidedLabel::shownText() const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    return fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A painter starts with the application's direction; a label on a left-to-right sheet
    // inside a right-to-left screen must put "Name:"'s colon after the word.
    painter.setLayoutDirection(layoutDirection());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, area, static_cast<int>(align | Qt::TextSingleLine), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace kavoru::ui
