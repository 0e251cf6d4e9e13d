#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QWidget>

class QTimer;

namespace kavoru::ui {

// The live clock of the dashboard: the local time ("01:07:09 PM") and, in a column after
// it, today in the Solar Hijri calendar with Pashto month names and today's Gregorian date.
// It computes its texts when created and then every second while it is shown, and repaints
// only itself; its timer goes with it.
class LiveClockWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LiveClockWidget(QWidget *parent = nullptr);

    QString timeText() const { return m_timeText; }
    QString shamsiText() const { return m_shamsiText; }
    QString gregorianText() const { return m_gregorianText; }
    bool isTicking() const;

    // The background the clock paints under its texts (the card it sits on).
    void setBackgroundColor(const QColor &color);

    // One line when there is room for it; in a narrower place the date column goes under
    // the time.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    bool isOnOneLine() const { return width() >= sizeHint().width(); }

    static constexpr int kInterval = 1000;
    static constexpr int kGap = 20;

    // The Solar Hijri text of a date ("1403 وري 1").
    static QString convertToShamsi(const QDateTime &dateTime);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Recomputes the three texts from the current time and repaints the clock.
    void updateClock();
    void setupFonts();
    int timeWidth() const;
    int columnWidth() const;
    int columnHeight() const;
    int timeHeight() const;

    QString m_timeText;
    QString m_shamsiText;
    QString m_gregorianText;
    QFont m_timeFont;
    QFont m_shamsiFont;
    QFont m_gregorianFont;
    QColor m_background{Qt::white};
    QTimer *m_timer;
};

} // namespace kavoru::ui
