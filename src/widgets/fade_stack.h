#pragma once

#include <QPixmap>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

namespace kavoru::ui {

// A stack of pages that shows one at a time and cross-fades from one to the next: the page
// that goes fades out while the new one fades in.
class FadeStack : public QWidget
{
    Q_OBJECT
public:
    explicit FadeStack(QWidget *parent = nullptr, int duration = 300);

    int addPage(QWidget *page);
    int count() const;
    QWidget *page(int index) const;
    int currentIndex() const;
    QWidget *currentPage() const;

    // Shows `index`; with a visible stack the change cross-fades over the duration.
    void setCurrentIndex(int index);
    bool isFading() const;

private:
    class Cover;
    QStackedLayout *m_layout;
    Cover *m_cover;
    QVariantAnimation *m_animation;
};

} // namespace kavoru::ui
