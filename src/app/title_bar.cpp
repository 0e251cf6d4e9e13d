/*
 * Draws a title strip with the window's buttons and turns a press on its free area into a move of
 * the window. All actions go to window(), the top-level widget that holds the bar. The maximize
 * button mirrors that window's state and is refreshed after a toggle, a language change and a
 * state change seen through the event filter. A drag is offered to the platform first; the move
 * and release handlers matter only when it declines.
 */
#include "app/title_bar.h"

#include "core/translations.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace kavoru::ui {
namespace {

QToolButton *makeButton(QWidget *parent, const char *objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(46, TitleBar::kHeight);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    // A click on a window button leaves the keyboard focus where it was, for example in a
    // half-filled field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

TitleBar::TitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleBarTitle"));
    setStyleClass(m_title, "hint");
    // Presses on the title pass through to the bar; otherwise the label would be a spot where
    // dragging and double-clicking reach the wrong widget first.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_minimize = makeButton(this, "titleBarMinimize");
    m_maximize = makeButton(this, "titleBarMaximize");
    m_close = makeButton(this, "titleBarClose");
    setStyleClass(m_minimize, "windowButton");
    setStyleClass(m_maximize, "windowButton");
    setStyleClass(m_close, "windowClose");
    m_minimize->setIcon(icon(QStringLiteral("remove"), colors::navy));
    m_close->setIcon(icon(QStringLiteral("close"), colors::navy));
    // The symbol's colour is fixed in the icon, so hovering has to swap the icon, which
    // eventFilter does.
    m_close->installEventFilter(this);

    connect(m_minimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_maximize, &QToolButton::clicked, this, &TitleBar::toggleMaximized);
    connect(m_close, &QToolButton::clicked, this, [this] { window()->close(); });

    auto *layout = new QHBoxLayout(this);
    // The gap before the title is a spacing item, so it stays at the start edge in a
    // right-to-left window too (contents margins are not mirrored).
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(12);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addWidget(m_minimize);
    layout->addWidget(m_maximize);
    layout->addWidget(m_close);

    // Qt sends WindowStateChange to the window itself, so this notices changes made outside the
    // bar, such as a system shortcut, provided that the parent is that window.
    if (parent)
        parent->installEventFilter(this);
    i18n::bind(this, [this] { retranslate(); });
    updateMaximizeButton();
}

void TitleBar::retranslate()
{
    m_title->setText(i18n::tr("app_title"));
    m_minimize->setToolTip(i18n::tr("minimize_tooltip"));
    m_minimize->setAccessibleName(m_minimize->toolTip());
    m_close->setToolTip(i18n::tr("close_tooltip"));
    m_close->setAccessibleName(m_close->toolTip());
    // The tooltip of this button depends on the window's state as well as the language, so both
    // are handled in one place.
    updateMaximizeButton();
}

void TitleBar::updateMaximizeButton()
{
    const bool maximized = window()->isMaximized();
    m_maximize->setIcon(icon(maximized ? QStringLiteral("filter_none") : QStringLiteral("crop_square"), colors::navy));
    m_maximize->setToolTip(i18n::tr(maximized ? "restore_tooltip" : "maximize_tooltip"));
    m_maximize->setAccessibleName(m_maximize->toolTip());
}

void TitleBar::toggleMaximized()
{
    QWidget *w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
    updateMaximizeButton();
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_close) {
        // Under the pointer the close button turns red with a white symbol.
        if (event->type() == QEvent::Enter)
            m_close->setIcon(icon(QStringLiteral("close"), colors::white));
        else if (event->type() == QEvent::Leave)
            m_close->setIcon(icon(QStringLiteral("close"), colors::navy));
    } else if (event->type() == QEvent::WindowStateChange) {
        // Only the close button and the parent carry this filter, so here the event is the
        // parent's.
        updateMaximizeButton();
    }
    // The base class returns false, so the watched widget still handles the event itself; the
    // filter only looks on.
    return QWidget::eventFilter(watched, event);
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The handle is null until the window has a native counterpart; the drag then falls back to
    // the manual way too.
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        m_manualDrag = false;
    } else {
        // Platforms without system moves: follow the pointer ourselves.
        m_manualDrag = true;
        // Keeps the distance from the frame's corner to the pointer. With the frame at (100, 50)
        // and a press at (400, 60) it is (300, 10); when the pointer reaches (420, 90),
        // mouseMoveEvent puts the window at (120, 80). The frame's corner is used because move()
        // places a window by its frame.
        m_dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    }
    event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // A maximized window is left in place, since moving it would part its position from its state.
    if (m_manualDrag && (event->buttons() & Qt::LeftButton) && !window()->isMaximized())
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleMaximized();
    // The base class would treat a double click as another press and so could start a move; it is
    // not called here.
    event->accept();
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colors::white);
    painter.setPen(colors::cardBorder);
    // Rows count from 0, so height() - 1 is the last one inside the bar; a line at height() would
    // be clipped away.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace kavoru::ui
