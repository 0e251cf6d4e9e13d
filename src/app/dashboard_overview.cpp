/*
 * Shows either a permanent shimmering placeholder or a body built from one set of data, as two
 * pages of a stacked layout. showData first goes through showLoading, which drops the old body and
 * the row pointers into it, then builds a new body and arranges its rows for the current width.
 * The build functions record the rows in m_rows and m_clockRow, and applyRowRule turns them on
 * each resize. Texts are set inside i18n::bind functions, so labels and accessible names are
 * composed together, while the data values stay fixed for the life of a body. Clicks leave the
 * page as signals; nothing is loaded here.
 */
#include "app/dashboard_overview.h"

#include "app/live_clock_widget.h"
#include "core/translations.h"
#include "widgets/elided_label.h"
#include "widgets/hover_card.h"
#include "widgets/icons.h"
#include "widgets/page_header.h"
#include "widgets/shimmer.h"
#include "widgets/theme.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

namespace kavoru::ui {
namespace {

// The page layout leaves its bottom margin at 0, and the placeholder and the scrolled content add
// this margin inside themselves, so scrolled cards run to the lower edge of the page.
constexpr int kPageMargin = 24;
constexpr int kSpacing = 16;

// A symbol in a rounded box tinted with its colour.
QLabel *symbolBox(const QString &iconName, const char *tone, int box, int symbol, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbolBox"));
    label->setFixedSize(box, box);
    label->setAlignment(Qt::AlignCenter);
    // The pixmap is drawn once, for the pixel ratio the label has at this moment.
    label->setPixmap(iconPixmap(iconName, namedColor(tone), symbol, label->devicePixelRatioF()));
    setStyleClass(label, "symbolBox");
    setStyleTone(label, tone);
    return label;
}

} // namespace

DashboardOverview::DashboardOverview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardOverview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleClass(this, "page");

    m_header = new PageHeader(this);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    setStyleClass(m_refresh, "icon");
    m_refresh->setIcon(icon(QStringLiteral("refresh"), colors::navy, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, &DashboardOverview::refreshRequested);
    m_header->addAction(m_refresh);
    // The title and the tooltip are set nowhere else. The refresh button shows only an icon, so
    // its accessible name has to come from here too.
    i18n::bind(this, [this] {
        m_header->setTitle(i18n::tr("dashboard_title"));
        m_refresh->setToolTip(i18n::tr("refresh_tooltip"));
        m_refresh->setAccessibleName(i18n::tr("refresh_tooltip"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(m_header);
    m_stack = new QStackedLayout;
    layout->addLayout(m_stack, 1);
    // Built once and kept for the life of the page, unlike the body, so there is a page to switch
    // to whenever the body is taken away.
    m_placeholder = buildPlaceholder();
    m_stack->addWidget(m_placeholder);
}

QWidget *DashboardOverview::buildPlaceholder()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("overviewPlaceholder"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, kPageMargin);
    column->setSpacing(kSpacing);
    column->addWidget(new ShimmerBox(70, 14, page));
    column->addWidget(new ShimmerBox(80, 14, page));
    auto *row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    for (int i = 0; i < 3; ++i)
        row->addWidget(new ShimmerBox(70, 14, page), 1);
    column->addLayout(row);
    // The stretch takes the spare height, so the shimmering boxes stay at the top.
    column->addStretch(1);
    return page;
}

// Can be called repeatedly: without a body it only selects the placeholder again.
void DashboardOverview::showLoading()
{
    // The placeholder becomes the current page before the body is removed, so the stack does not
    // have to choose a new current page itself.
    m_stack->setCurrentWidget(m_placeholder);
    if (m_body) {
        // The clock and the cards go with the old body; a new one is built with the new data.
        m_stack->removeWidget(m_body);
        // Taken out of the stack, the body is still a child of this page until the event loop
        // deletes it, so it is hidden at once. The deletion is deferred because the call may come
        // from a click on the body's own refresh button, which must outlive its signal.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
        // These pointers belong to layouts inside the old body. They are cleared now because a
        // resize may call applyRowRule before the next body exists.
        m_rows.clear();
        m_clockRow = nullptr;
    }
}

// The body is always built anew, never updated in place. Going through showLoading empties m_rows
// first; otherwise a second call would append to rows of the body before it.
void DashboardOverview::showData(const OverviewData &data)
{
    showLoading();
    m_body = buildBody(data);
    m_stack->addWidget(m_body);
    m_stack->setCurrentWidget(m_body);
    // New rows start side by side and the page itself need not be resized after this, so the rule
    // for narrow widths has to be applied by hand.
    applyRowRule();
}

bool DashboardOverview::isShowingPlaceholder() const
{
    return m_stack->currentWidget() == m_placeholder;
}

QLabel *DashboardOverview::buildHeading(const char *key, QWidget *parent)
{
    auto *heading = new QLabel(parent);
    setStyleClass(heading, "title");
    // The key is copied because the bound function outlives this call and should not depend on the
    // caller's pointer.
    const QString k = QString::fromLatin1(key);
    i18n::bind(heading, [heading, k] { heading->setText(i18n::tr(k)); });
    return heading;
}

// Expects m_rows to be empty and m_clockRow to be free: it appends the action row and then the
// counter row, and buildClockCard sets the clock's row.
QWidget *DashboardOverview::buildBody(const OverviewData &data)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("overviewBody"));
    // The content follows the width of the viewport. With the horizontal scroll bar off, anything
    // wider would be out of reach, which is why the cards ignore their own width hints and the
    // rows can be stacked.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("overviewContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    setStyleClass(content, "page");
    auto *column = new QVBoxLayout(content);
    // Room for the cards' shadows at the sides.
    column->setContentsMargins(4, 4, 4, kPageMargin);
    column->setSpacing(kSpacing);

    // The build functions create cards as children of this page; adding them to the content's
    // layout moves them under the content. They are therefore deleted with the body, and findChild
    // on the body reaches them.
    column->addWidget(buildClockCard());

    column->addSpacing(4);
    column->addWidget(buildHeading("quick_actions", content));
    auto *actions = new QBoxLayout(QBoxLayout::LeftToRight);
    actions->setSpacing(kSpacing);
    HoverCard *newPrescription =
        buildActionCard("qa_new_prescription", "qa_new_prescription_sub", {}, QStringLiteral("note_add"), "accent");
    newPrescription->setObjectName(QStringLiteral("quickNewPrescription"));
    connect(newPrescription, &HoverCard::clicked, this, &DashboardOverview::newPrescriptionRequested);
    HoverCard *settings = buildActionCard("qa_settings", "qa_settings_sub", {}, QStringLiteral("settings"), "navy");
    settings->setObjectName(QStringLiteral("quickSettings"));
    connect(settings, &HoverCard::clicked, this, &DashboardOverview::settingsRequested);
    actions->addWidget(newPrescription);
    actions->addWidget(settings);
    // The row had no parent widget until now; joining the column is what hands its two cards over
    // to the content.
    column->addLayout(actions);
    // Appended before the counters, so this is the row that cardsInOneRow looks at.
    m_rows.append(actions);

    column->addSpacing(4);
    column->addWidget(buildHeading("general_report", content));
    auto *counters = new QBoxLayout(QBoxLayout::LeftToRight);
    counters->setSpacing(kSpacing);
    // The last argument of each counter is the object name by which counterText finds the card
    // again, so the names in both places must stay the same.
    counters->addWidget(buildCounterCard("stat_prescriptions", data.prescriptionsCount, QStringLiteral("receipt_long"),
                                         "accent", QStringLiteral("counterPrescriptions")));
    counters->addWidget(buildCounterCard("stat_medicines", data.medicinesCount, QStringLiteral("medication"), "green",
                                         QStringLiteral("counterMedicines")));
    counters->addWidget(buildCounterCard("stat_categories", data.categoriesCount, QStringLiteral("category"), "orange",
                                         QStringLiteral("counterCategories")));
    counters->addWidget(buildCounterCard("stat_instructions", data.instructionsCount,
                                         QStringLiteral("integration_instructions"), "navy",
                                         QStringLiteral("counterInstructions")));
    column->addLayout(counters);
    m_rows.append(counters);

    column->addSpacing(4);
    column->addWidget(buildDatabaseCard(data));
    column->addStretch(1);

    scroll->setWidget(content);
    return scroll;
}

QWidget *DashboardOverview::buildClockCard()
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("clockCard"));
    setStyleClass(card, "card");
    // Side by side in a wide overview; in a narrow one the clock goes under its label.
    auto *outer = new QBoxLayout(QBoxLayout::LeftToRight, card);
    outer->setContentsMargins(20, 14, 20, 14);
    outer->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *symbol = new QLabel(card);
    symbol->setPixmap(iconPixmap(QStringLiteral("access_time"), colors::orange, 26, symbol->devicePixelRatioF()));
    auto *label = new QLabel(card);
    label->setObjectName(QStringLiteral("liveTimeLabel"));
    setStyleClass(label, "cardTitle");
    i18n::bind(label, [label] { label->setText(i18n::tr("live_time_label")); });
    auto *clock = new LiveClockWidget(card);
    // The clock fills its whole rectangle with this colour, so it has to match the card's
    // background or a box would show around the texts.
    clock->setBackgroundColor(colors::white);
    row->addWidget(symbol);
    row->addWidget(label);
    row->addStretch(1);
    outer->addLayout(row, 1);
    // AlignTrailing keeps the clock at the end edge in both reading directions, and also when it
    // stands under its label.
    outer->addWidget(clock, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    // Kept apart from m_rows because applyRowRule changes only its direction: the stretch of 1 for
    // the label and 0 for the clock must remain.
    m_clockRow = outer;
    return card;
}

HoverCard *DashboardOverview::buildActionCard(const char *titleKey, const char *subtitleKey,
                                              const QString &fixedSubtitle, const QString &iconName, const char *tone)
{
    auto *card = new HoverCard(namedColor(tone), this);
    card->setClickable(true);
    // Ignored makes the layout disregard the width of the texts, so a long translation cannot
    // widen the card and the stretch factors alone share out the row.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(symbolBox(iconName, tone, 48, 26, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(card);
    title->setObjectName(QStringLiteral("cardTitle"));
    setStyleClass(title, "sectionTitle");
    auto *subtitle = new ElidedLabel(card);
    subtitle->setObjectName(QStringLiteral("cardSubtitle"));
    setStyleClass(subtitle, "subtitle");
    setStyleTone(subtitle, tone);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(card);
    row->addWidget(arrow);
    const QString titleK = QString::fromLatin1(titleKey);
    // A null subtitleKey becomes an empty string, and the bound function then shows fixedSubtitle,
    // untranslated, instead of looking up a key.
    const QString subtitleK = subtitleKey ? QString::fromLatin1(subtitleKey) : QString();
    // The labels are children of the card the binding is tied to. The accessible texts are read
    // back from the labels, so they must come after the two setText calls.
    i18n::bind(card, [=] {
        title->setText(i18n::tr(titleK));
        subtitle->setText(subtitleK.isEmpty() ? fixedSubtitle : i18n::tr(subtitleK));
        card->setAccessibleName(title->text());
        card->setAccessibleDescription(subtitle->text());
        // The arrow points on, towards the end of the reading direction.
        arrow->setPixmap(iconPixmap(QGuiApplication::isRightToLeft() ? QStringLiteral("chevron_left")
                                                                     : QStringLiteral("chevron_right"),
                                    colors::grey, 22, arrow->devicePixelRatioF()));
    });
    return card;
}

// The value is written once and never changes; a new number needs a new body. Unlike an action
// card, this one is not made clickable.
HoverCard *DashboardOverview::buildCounterCard(const char *labelKey, qint64 value, const QString &iconName,
                                               const char *tone, const QString &objectName)
{
    auto *card = new HoverCard(namedColor(tone), this);
    card->setObjectName(objectName);
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(symbolBox(iconName, tone, 46, 24, card), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *label = new ElidedLabel(card);
    label->setObjectName(QStringLiteral("counterLabel"));
    setStyleClass(label, "detail");
    // QString::number writes plain digits without grouping, so 1234 appears as "1234" in every
    // language, and counterText returns the same string.
    auto *number = new QLabel(QString::number(value), card);
    number->setObjectName(QStringLiteral("counterValue"));
    setStyleClass(number, "counterValue");
    setStyleTone(number, tone);
    texts->addWidget(label);
    texts->addWidget(number);
    row->addLayout(texts, 1);
    const QString key = QString::fromLatin1(labelKey);
    // The alignment is renewed together with the label because the start edge changes sides with
    // the reading direction. The accessible name joins both texts, for example the label followed
    // by ": 42".
    i18n::bind(card, [=] {
        label->setText(i18n::tr(key));
        // Digits would align by their own direction; the number keeps to the start edge.
        alignToStartEdge(number);
        card->setAccessibleName(label->text() + QStringLiteral(": ") + number->text());
    });
    return card;
}

QWidget *DashboardOverview::buildDatabaseCard(const OverviewData &data)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("databaseCard"));
    setStyleClass(card, "card");
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(symbolBox(QStringLiteral("storage"), "accent", 46, 24, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(card);
    title->setObjectName(QStringLiteral("databaseTitle"));
    setStyleClass(title, "cardTitle");
    auto *doctor = new QLabel(card);
    doctor->setTextFormat(Qt::PlainText); // the profile's name and specialty, as typed
    doctor->setObjectName(QStringLiteral("databaseDoctor"));
    doctor->setWordWrap(true);
    setStyleClass(doctor, "detail");
    texts->addWidget(title);
    texts->addWidget(doctor);
    row->addLayout(texts, 1);
    auto *refresh = new QPushButton(card);
    refresh->setObjectName(QStringLiteral("databaseRefreshButton"));
    refresh->setIcon(icon(QStringLiteral("refresh"), colors::accent, 18));
    refresh->setCursor(Qt::PointingHandCursor);
    // Emits the same signal as the header's button, so a listener need not tell them apart.
    connect(refresh, &QPushButton::clicked, this, &DashboardOverview::refreshRequested);
    row->addWidget(refresh, 0, Qt::AlignVCenter);
    // Copied into locals so that the bound function holds just these two strings and can compose
    // the line again after the caller's data are gone.
    const QString name = data.doctorName;
    const QString specialty = data.doctorSpecialty;
    i18n::bind(card, [=] {
        title->setText(i18n::tr("active_db_doctor"));
        // The name and the specialty are isolated so that text of the other direction cannot
        // reorder the colon and the brackets. An empty specialty is replaced by the translated
        // general one, chosen again each time the texts are set.
        doctor->setText(
            i18n::tr("responsible_doctor") + QStringLiteral(": ") + i18n::isolate(name) + QStringLiteral(" (")
            + i18n::isolate(specialty.isEmpty() ? i18n::tr("general_doctor") : specialty) + QStringLiteral(")"));
        refresh->setText(i18n::tr("refresh_btn"));
    });
    return card;
}

// Takes 0 to 3 in the order of the names below; another index, or no body, gives an empty string.
QString DashboardOverview::counterText(int which) const
{
    static const char *names[] = {"counterPrescriptions", "counterMedicines", "counterCategories",
                                  "counterInstructions"};
    if (!m_body || which < 0 || which > 3)
        return {};
    // Found in two steps because every counter card names its number label "counterValue"; the
    // card has to be picked first.
    auto *card = m_body->findChild<HoverCard *>(QString::fromLatin1(names[which]));
    auto *value = card ? card->findChild<QLabel *>(QStringLiteral("counterValue")) : nullptr;
    return value ? value->text() : QString();
}

QString DashboardOverview::doctorLine() const
{
    auto *label = m_body ? m_body->findChild<QLabel *>(QStringLiteral("databaseDoctor")) : nullptr;
    return label ? label->text() : QString();
}

LiveClockWidget *DashboardOverview::clock() const
{
    // Searching by type is enough because a body holds a single clock. Null while the placeholder
    // has replaced the body.
    return m_body ? m_body->findChild<LiveClockWidget *>() : nullptr;
}

// Reads the first row only, since applyRowRule gives all rows the same direction. False when there
// is no body.
bool DashboardOverview::cardsInOneRow() const
{
    return !m_rows.isEmpty() && m_rows.first()->direction() == QBoxLayout::LeftToRight;
}

void DashboardOverview::applyRowRule()
{
    // Measures the whole page, not the narrower content: at 700 pixels the cards stand side by
    // side, at 699 they are stacked.
    const bool oneRow = width() >= kRowWidth;
    if (m_clockRow)
        m_clockRow->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (QBoxLayout *row : std::as_const(m_rows)) {
        row->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Equal widths side by side; stacked, each card keeps its own height.
        for (int i = 0; i < row->count(); ++i)
            row->setStretch(i, oneRow ? 1 : 0);
    }
}

void DashboardOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a body there are no rows and no clock row, so this does nothing; showData makes up
    // for it later.
    applyRowRule();
}

} // namespace kavoru::ui
