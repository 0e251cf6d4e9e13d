#pragma once

#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace kavoru::ui {

class HoverCard;
class LiveClockWidget;
class PageHeader;

// What the overview shows once the dashboard data are read.
struct OverviewData {
    QString doctorName;
    QString doctorSpecialty;
    qint64 prescriptionsCount = 0;
    qint64 medicinesCount = 0;
    qint64 categoriesCount = 0;
    qint64 instructionsCount = 0;
};

// The dashboard's overview page: a header with a refresh button; while the data load, a
// shimmering placeholder; then the live clock, the quick actions, the four counters and the
// card of the open database. Cards stand side by side from 700 pixels of width on and are
// stacked below that.
class DashboardOverview : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardOverview(QWidget *parent = nullptr);

    // Placeholder while loading; a freshly built overview of `data` otherwise.
    void showLoading();
    void showData(const OverviewData &data);
    bool isShowingPlaceholder() const;

    // For tests: the shown counter numbers, the database card's doctor line and the clock.
    QString counterText(int which) const;
    QString doctorLine() const;
    LiveClockWidget *clock() const;
    bool cardsInOneRow() const;

    static constexpr int kRowWidth = 700;

signals:
    void refreshRequested();
    void newPrescriptionRequested();
    void settingsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPlaceholder();
    QWidget *buildBody(const OverviewData &data);
    QWidget *buildClockCard();
    // `tone` names the card's palette colour ("accent", "green", ...).
    HoverCard *buildActionCard(const char *titleKey, const char *subtitleKey, const QString &fixedSubtitle,
                               const QString &iconName, const char *tone);
    HoverCard *buildCounterCard(const char *labelKey, qint64 value, const QString &iconName, const char *tone,
                                const QString &objectName);
    QWidget *buildDatabaseCard(const OverviewData &data);
    QLabel *buildHeading(const char *key, QWidget *parent);
    void applyRowRule();

    PageHeader *m_header;
    QToolButton *m_refresh;
    QStackedLayout *m_stack;
    QWidget *m_placeholder;
    QWidget *m_body = nullptr;
    QList<QBoxLayout *> m_rows;
    QBoxLayout *m_clockRow = nullptr;
};

} // namespace kavoru::ui
