/*
 * Keeps the text, and the hint shown while the box is empty, on the side its direction asks for.
 * The constructor and later change events run the same two setup steps: followDirection stores the
 * text's side in the document's default option, and hideOwnPlaceholder makes Qt's hint
 * transparent. paintEvent then draws the hint itself, over the normal painting.
 */
#include "widgets/text_box.h"

#include "widgets/theme.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace kavoru::ui {

TextBox::TextBox(QWidget *parent, Paragraphs paragraphs)
    : QPlainTextEdit(parent)
    , m_paragraphs(paragraphs)
{
    setTabChangesFocus(true);
    hideOwnPlaceholder();
    followDirection();
    if (m_paragraphs == Paragraphs::FollowScript)
        connect(document(), &QTextDocument::contentsChanged, this, &TextBox::followDirection);
}

void TextBox::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        followDirection();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        hideOwnPlaceholder();
}

void TextBox::hideOwnPlaceholder()
{
    // Qt draws its placeholder by the application's direction; paintEvent draws it instead.
    // A style sheet hands the box a fresh palette, so this runs again after each one.
    if (palette().color(QPalette::PlaceholderText).alpha() == 0)
        return;
    QPalette clear = palette();
    clear.setColor(QPalette::PlaceholderText, Qt::transparent);
    // Setting the palette raises another PaletteChange, which comes back here through changeEvent;
    // the alpha test above ends that loop on the second pass.
    setPalette(clear);
}

void TextBox::followDirection()
{
    // For a box of any script the text's first strong letter decides, else the box.
    bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // An emptied box falls back to its own direction, so the cursor and the hint share an edge
    // again.
    if (m_paragraphs == Paragraphs::FollowScript && !document()->isEmpty())
        rightToLeft = document()->toPlainText().isRightToLeft();
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment edge = Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // contentsChanged fires on each edit, so an unchanged side returns here before the document is
    // laid out again.
    if (option.textDirection() == direction && option.alignment() == edge)
        return;
    option.setTextDirection(direction);
    option.setAlignment(edge);
    document()->setDefaultTextOption(option);
    viewport()->update();
}

void TextBox::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (placeholderText().isEmpty() || !document()->isEmpty())
        return;
    QPainter painter(viewport());
    painter.setLayoutDirection(layoutDirection());
    painter.setPen(colors::faint);
    const int margin = int(document()->documentMargin());
    const QRect room = viewport()->rect().adjusted(margin, margin, -margin, 0);
    // AlignAbsolute below keeps a right-to-left painter from swapping the edge chosen here.
    const Qt::Alignment edge = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(room, int(Qt::AlignAbsolute | edge | Qt::AlignTop | Qt::TextWordWrap), placeholderText());
}

} // namespace kavoru::ui
