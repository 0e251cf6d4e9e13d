/*
 * Makes a push button out of two child labels in a centred row, one for the symbol and one for the
 * text. The button's own text is never set here, so the caption must be changed through setLabel,
 * which also keeps the accessible name in step.
 */
#include "widgets/icon_text_button.h"

#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kavoru::ui {

IconTextButton::IconTextButton(const QString &iconName, const QColor &iconColor, QWidget *parent)
    : QPushButton(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    m_icon->setPixmap(iconPixmap(iconName, iconColor, 20, devicePixelRatioF()));
    m_text->setTextFormat(Qt::PlainText);
    for (QLabel *part : {m_icon, m_text}) {
        // Without this the labels would take the mouse events meant for the button.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(m_icon);
    row->addWidget(m_text);
    row->addStretch();
}

void IconTextButton::setLabel(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString IconTextButton::label() const
{
    return m_text->text();
}

} // namespace kavoru::ui
