/*
 * Builds the pieces the settings pages are put together from: small functions that return styled
 * labels, lines, cards and page columns, and three widgets that keep their own state. A preview
 * hands its file to a background read and paints whatever came back, dropping results that a later
 * path has overtaken. The text box recomputes its height whenever its text or width changes. A
 * design card only reports that it was picked; its tint changes when its owner answers with
 * setChosen.
 */
#include "settings/settings_widgets.h"

#include "core/async.h"
#include "core/picture.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace kavoru::ui {
namespace settingswidgets {

QLabel *heading(const char *key, QWidget *parent, const char *styleClass)
{
    QLabel *label = translatedLabel(key, styleClass, parent);
    label->setWordWrap(true);
    return label;
}

QLabel *description(const char *key, QWidget *parent)
{
    QLabel *label = translatedLabel(key, "detail", parent);
    label->setWordWrap(true);
    return label;
}

// The spacing after the description sets the page's content apart from its opening. The caller
// adds that content to the returned column, which belongs to `page`.
QVBoxLayout *pageLayout(QWidget *page, const char *headingKey, const char *descriptionKey)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(heading(headingKey, page));
    column->addWidget(description(descriptionKey, page));
    column->addSpacing(18);
    return column;
}

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(line, "divider");
    return line;
}

QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    setStyleClass(frame, "card");
    return frame;
}

} // namespace settingswidgets

// ---------------------------------------------------------------------------------------

namespace {
constexpr qreal kPreviewRadius = 10;

// The picture of `path` scaled to cover `size` device pixels and cut to it, centred. It is
// read reduced (never at full size when the format allows): a huge photograph stays small.
QImage coverImage(const QString &path, const QSize &size)
{
    // An empty target size would leave nothing to cover, so the result is a null image, which the
    // preview paints as a bare frame.
    if (size.isEmpty())
        return {};
    const picture::Read read = picture::readScaled(seams::toLocalPath(path), size, Qt::KeepAspectRatioByExpanding);
    if (read.image.isNull())
        return {};
    // The reduced read need not have exactly the wanted size, so it is scaled once more until the
    // shorter side fits, and the overhang is cut evenly. For a 200x200 target, an 800x400 picture
    // becomes 400x200 and the copy starts at x = (400 - 200) / 2 = 100.
    const QImage scaled = read.image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}
} // namespace

ImagePreview::ImagePreview(const QSize &size, const QString &placeholderIcon, QWidget *parent)
    : QFrame(parent)
    , m_placeholderIcon(placeholderIcon)
{
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Every call takes a new generation number, and a finished read is used only while its number is
// still the current one, so quick changes of path end with the last one shown. The old picture is
// dropped at once. For an empty path imageLoaded is emitted before this returns; otherwise it
// comes when the read ends, and an overtaken read emits nothing.
void ImagePreview::setPath(const QString &path)
{
    const quint64 generation = ++m_generation;
    m_path = path;
    m_image = QImage();
    update();
    if (path.isEmpty()) {
        m_loading = false;
        emit imageLoaded();
        return;
    }
    m_loading = true;
    // The picture is read in device pixels to stay sharp on scaled screens: a 160x120 preview at
    // ratio 1.5 asks for 240x180. The result is tagged with this same ratio, even if the widget
    // has since moved to another screen.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The background function captures copies of the path and size and not the widget, so no
    // widget state is touched off the UI thread.
    runInBackground(
        this, [path, pixels] { return coverImage(path, pixels); },
        [this, generation, ratio](QImage image) {
            // A later choice replaced this one while it was read.
            if (generation != m_generation)
                return;
            // A null image also arrives here when the file gave no picture. With m_path set and
            // m_image null, paintEvent then draws neither picture nor symbol.
            image.setDevicePixelRatio(ratio);
            m_image = image;
            m_loading = false;
            update();
            emit imageLoaded();
        },
        [this, generation](const Failure &failure) {
            // Shown as a picture that cannot be read: an empty frame.
            logFailure(QStringLiteral("Error reading a picture: "), failure);
            // The failure is logged even for an overtaken read, but m_loading belongs to the newer
            // read and must not be cleared here.
            if (generation != m_generation)
                return;
            m_loading = false;
            update();
            emit imageLoaded();
        });
}

void ImagePreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one pixel border falls on whole pixels instead of being
    // smeared over two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, kPreviewRadius, kPreviewRadius);
    p.fillPath(outline, Qt::white);
    if (!m_image.isNull()) {
        p.save();
        // The clip gives the picture its rounded corners. The surrounding save and restore keep it
        // from cutting the border drawn afterwards.
        p.setClipPath(outline);
        p.drawImage(rect(), m_image);
        p.restore();
    } else if (m_path.isEmpty()) {
        // The symbol stands for "no file", so it depends on the path and not on the image. Its
        // size is divided by its pixel ratio for centring: 88 pixels at ratio 2 take up 44 units.
        const QPixmap symbol = iconPixmap(m_placeholderIcon, colors::fieldBorder, 44, devicePixelRatioF());
        const QSizeF shown = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        p.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), symbol);
    }
    p.setPen(QPen(colors::fieldBorder, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

// ---------------------------------------------------------------------------------------

GrowingTextBox::GrowingTextBox(int maxLines, QWidget *parent)
    : TextBox(parent)
    , m_maxLines(maxLines)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The vertical policy is fixed because fitHeight alone decides the height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextBox::fitHeight);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextBox::fitHeight);
    fitHeight();
}

// A new width changes how paragraphs wrap. The height set by fitHeight comes back through here as
// well, and the round ends once the wanted height equals the present one.
void GrowingTextBox::resizeEvent(QResizeEvent *event)
{
    TextBox::resizeEvent(event);
    fitHeight();
}

void GrowingTextBox::fitHeight()
{
    // Wrapped lines count as lines: estimate each paragraph's lines from its width.
    const qreal room = qMax(1.0, viewport()->width() - 2 * document()->documentMargin());
    const QFontMetricsF metrics(font());
    int lines = 0;
    // An empty paragraph still takes one line, hence the minimum of 1. With 200 units of room, a
    // paragraph 450 units long counts as ceil(2.25) = 3 lines.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, int(std::ceil(metrics.horizontalAdvance(block.text()) / room)));
    lines = qBound(1, lines, m_maxLines);
    // What lies between the widget's outer height and its viewport, such as the frame, is added
    // back so that the text lines get their full height.
    const int chrome = height() - viewport()->height();
    const int wanted = int(std::ceil(lines * metrics.lineSpacing() + 2 * document()->documentMargin())) + chrome;
    if (wanted != height())
        setFixedHeight(qMax(38, wanted));
}

// ---------------------------------------------------------------------------------------

DesignCard::DesignCard(int design, const char *labelKey, const QString &icon, QWidget *parent)
    : QFrame(parent)
    , m_design(design)
    , m_icon(icon)
    , m_symbol(new QLabel(this))
    , m_name(new ElidedLabel(this))
    , m_radio(new QRadioButton(this))
{
    setObjectName(QStringLiteral("designCard%1").arg(design));
    setFixedWidth(kWidth);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_symbol->setObjectName(QStringLiteral("designPicture"));
    m_symbol->setFixedHeight(kPictureHeight);
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 10, 10, 12);
    row->setSpacing(8);
    m_name->setObjectName(QStringLiteral("designName"));
    m_radio->setObjectName(QStringLiteral("designRadio%1").arg(design));
    row->addWidget(m_name, 1);
    row->addWidget(m_radio);
    column->addLayout(row);
    // Catches a choice made on the radio button itself. While setChosen checks the button,
    // m_chosen is already true, so a choice made by code is not reported back as a new one.
    connect(m_radio, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_chosen)
            emit chosen(m_design);
    });
    i18n::bind(this, [this, labelKey] {
        // The number follows the text directly: the text carries its own spacing.
        const QString name = i18n::tr(labelKey) + QString::number(m_design);
        m_name->setText(name);
        m_radio->setAccessibleName(name);
    });
    setChosen(false);
}

// m_chosen has to be set before the radio button is checked, since the toggled handler reads it.
// The "chosen" properties are likewise set before the style classes, so they hold the new value
// when the style is applied.
void DesignCard::setChosen(bool chosen)
{
    m_chosen = chosen;
    const QColor ink = chosen ? colors::accent : colors::grey;
    setProperty("chosen", chosen);
    setStyleClass(this, "designCard");
    m_symbol->setPixmap(iconPixmap(m_icon, ink, 56, devicePixelRatioF()));
    m_name->setProperty("chosen", chosen);
    setStyleClass(m_name, "designName");
    // The screen's button group unchecks the others.
    if (chosen)
        m_radio->setChecked(true);
}

// A left release inside the card counts as a choice, so dragging off the card before letting go
// cancels it. The signal is also sent for a card that is already chosen.
void DesignCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen(m_design);
    QFrame::mouseReleaseEvent(event);
}

} // namespace kavoru::ui
