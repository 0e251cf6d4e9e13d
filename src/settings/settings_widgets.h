#pragma once

#include "widgets/form_fields.h"
#include "widgets/text_box.h"

#include <QFrame>
#include <QImage>
#include <QPlainTextEdit>
#include <QString>

#include <functional>

class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace kavoru::ui {

class ElidedLabel;

// Pieces the settings pages are built from. Texts given as keys follow the active language.
namespace settingswidgets {

// A page or section heading: bold navy.
QLabel *heading(const char *key, QWidget *parent, const char *styleClass = "pageTitle");
// A grey description under a heading, wrapped.
QLabel *description(const char *key, QWidget *parent);
// The column of a page that opens with a heading and its description.
QVBoxLayout *pageLayout(QWidget *page, const char *headingKey, const char *descriptionKey);
// A thin horizontal line in the card border colour.
QWidget *separator(QWidget *parent);
// A white card with the card border and rounded corners.
QFrame *card(QWidget *parent, const QString &objectName);

} // namespace settingswidgets

// A framed white preview of an image file: the picture scaled to cover the frame and clipped
// to it, or a placeholder symbol when no file is set. The picture is read and scaled on a
// background thread; a file that cannot be read leaves the frame empty.
class ImagePreview : public QFrame
{
    Q_OBJECT
public:
    ImagePreview(const QSize &size, const QString &placeholderIcon, QWidget *parent = nullptr);

    // Shows the file at `path`, or the placeholder for an empty path.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The picture as drawn (null while loading, for no file, or for a file that cannot be read).
    QImage image() const { return m_image; }
    bool isLoading() const { return m_loading; }

signals:
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_placeholderIcon;
    QString m_path;
    QImage m_image;
    bool m_loading = false;
    quint64 m_generation = 0;
};

// A text box that grows with its text from one line up to `maxLines`, then scrolls.
class GrowingTextBox : public TextBox
{
    Q_OBJECT
public:
    explicit GrowingTextBox(int maxLines, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    int m_maxLines;
};

// One card of the design choice: a picture (`icon`) above the text of `labelKey` and the
// design's number, and a radio button. The chosen card is tinted with the accent colour.
class DesignCard : public QFrame
{
    Q_OBJECT
public:
    DesignCard(int design, const char *labelKey, const QString &icon, QWidget *parent = nullptr);

    static constexpr int kWidth = 200;
    static constexpr int kPictureHeight = 120;

    int design() const { return m_design; }
    QRadioButton *radio() const { return m_radio; }
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }

signals:
    void chosen(int design);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_design;
    QString m_icon;
    bool m_chosen = false;
    QLabel *m_symbol;
    ElidedLabel *m_name;
    QRadioButton *m_radio;
};

} // namespace kavoru::ui
