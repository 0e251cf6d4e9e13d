/*
 * Builds the side panel that offers fields and shapes to add and the settings of the background
 * picture. The panel changes no layout itself: clicks and changed settings go out as signals.
 * State comes back through setOnSheet, which disables the buttons of fields already placed, and
 * showBackgroundSettings, which shows or hides the picture's controls. m_fields links the two
 * directions: buildToolboxButton fills it by field id and setOnSheet walks through it.
 */
#include "prescription/designs/one/canvas_toolbox.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

const QColor kCheckGreen(0x10, 0x89, 0x3E);

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("toolboxHeading"));
    label->setWordWrap(true);
    setStyleClass(label, "itemTitle");
    return label;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setStyleClass(label, "muted");
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    setStyleClass(line, "panelDivider");
    return line;
}

} // namespace

CanvasToolbox::CanvasToolbox(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("canvasToolbox"));
    setFixedWidth(kWidth);
    setStyleClass(this, "toolbox");

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("toolboxScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent until setWidget hands it to the scroll area, which then owns it. That call
    // comes after the layout is filled, because QScrollArea expects the widget's layout to be in
    // place by then.
    auto *inside = new QWidget;
    inside->setObjectName(QStringLiteral("toolboxContent"));
    setStyleClass(inside, "toolboxContent");
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(14, 16, 14, 16);
    column->setSpacing(8);

    // 1. Background settings.
    m_background = new QWidget(inside);
    m_background->setObjectName(QStringLiteral("backgroundSettings"));
    auto *background = new QVBoxLayout(m_background);
    background->setContentsMargins(0, 0, 0, 0);
    background->setSpacing(8);
    background->addWidget(heading(QStringLiteral("د بګرونډ تنظیمات"), m_background));
    background->addWidget(caption(QStringLiteral("شفافیت (Opacity)"), m_background));
    m_opacity = new QSlider(Qt::Horizontal, m_background);
    m_opacity->setObjectName(QStringLiteral("opacitySlider"));
    m_opacity->setAccessibleName(QStringLiteral("شفافیت (Opacity)"));
    // The lower end of 10 means the slider cannot ask for an opacity under 0.1.
    m_opacity->setRange(10, 100);
    m_opacity->setValue(100);
    background->addWidget(m_opacity);
    background->addWidget(caption(QStringLiteral("فټ کول (Fit)"), m_background));
    m_fit = new QComboBox(m_background);
    m_fit->setObjectName(QStringLiteral("fitBox"));
    m_fit->setAccessibleName(QStringLiteral("فټ کول (Fit)"));
    // The enum value travels as item data, so the order and the texts of the entries can change
    // without affecting fitChanged or showBackgroundSettings.
    m_fit->addItem(QStringLiteral("Cover (ډک)"), int(BackgroundFit::Cover));
    m_fit->addItem(QStringLiteral("Contain (پوره)"), int(BackgroundFit::Contain));
    m_fit->addItem(QStringLiteral("Fill (کش)"), int(BackgroundFit::Fill));
    background->addWidget(m_fit);
    m_removeBackground = new QPushButton(icon(QStringLiteral("hide_image"), colors::darkRed, 18),
                                         QStringLiteral("عکس لیرې کړئ"), m_background);
    m_removeBackground->setObjectName(QStringLiteral("removeBackgroundButton"));
    m_removeBackground->setAccessibleName(m_removeBackground->text());
    setStyleClass(m_removeBackground, "dangerLink");
    background->addWidget(m_removeBackground);
    background->addSpacing(4);
    background->addWidget(divider(m_background));
    background->addSpacing(4);
    m_background->setVisible(false);
    column->addWidget(m_background);

    // 2. The fields.
    column->addWidget(heading(QStringLiteral("طبي فیلډونه (کلیک وکړئ)"), inside));
    for (const ToolboxField &field : canvas::toolboxFields())
        column->addWidget(buildToolboxButton(field, inside));

    // 3. The shapes.
    column->addSpacing(8);
    column->addWidget(heading(QStringLiteral("شکلونه (Shapes)"), inside));
    m_line = new QPushButton(icon(QStringLiteral("remove"), colors::navy, 18), QStringLiteral("کرښه (Line)"), inside);
    m_line->setObjectName(QStringLiteral("addLineButton"));
    m_rect = new QPushButton(icon(QStringLiteral("crop_square"), colors::navy, 18), QStringLiteral("چوکاټ (Rectangle)"),
                             inside);
    m_rect->setObjectName(QStringLiteral("addRectButton"));
    for (QPushButton *button : {m_line, m_rect}) {
        button->setAccessibleName(button->text());
        setStyleClass(button, "toolboxButton");
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(button);
    }
    column->addStretch(1);
    // The signals are connected after the controls have their first values, so building the panel
    // emits neither opacityChanged nor fitChanged. "line" and "rect" are the type names CanvasItem
    // uses.
    connect(m_line, &QPushButton::clicked, this, [this] { emit shapeClicked(QStringLiteral("line")); });
    connect(m_rect, &QPushButton::clicked, this, [this] { emit shapeClicked(QStringLiteral("rect")); });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int value) { emit opacityChanged(value / 100.0); });
    connect(m_fit, &QComboBox::currentIndexChanged, this,
            [this] { emit fitChanged(BackgroundFit(m_fit->currentData().toInt())); });
    connect(m_removeBackground, &QPushButton::clicked, this, &CanvasToolbox::removeBackgroundClicked);

    scroll->setWidget(inside);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 0, 0);
    layout->addWidget(scroll);
}

// The lambda keeps its own copy of the field, so the signal does not depend on the lifetime of the
// argument. The icon's pixmaps are drawn once, for the pixel ratio in force at this call.
QPushButton *CanvasToolbox::buildToolboxButton(const ToolboxField &field, QWidget *parent)
{
    auto *button = new QPushButton(field.caption, parent);
    button->setObjectName(QStringLiteral("toolbox_") + field.id);
    button->setAccessibleName(field.caption);
    setStyleClass(button, "toolboxButton");
    button->setCursor(Qt::PointingHandCursor);
    // The green tick of a field on the sheet shows in the disabled state only.
    QIcon mark;
    mark.addPixmap(iconPixmap(QStringLiteral("check_circle"), kCheckGreen, 18, devicePixelRatioF()), QIcon::Disabled);
    mark.addPixmap(iconPixmap(QStringLiteral("add"), colors::accent, 18, devicePixelRatioF()), QIcon::Normal);
    button->setIcon(mark);
    button->setIconSize(QSize(18, 18));
    connect(button, &QPushButton::clicked, this, [this, field] { emit fieldClicked(field); });
    m_fields.insert(field.id, button);
    return button;
}

void CanvasToolbox::showBackgroundSettings(bool shown, qreal opacity, BackgroundFit fit)
{
    // The controls take the given values only when the section goes from hidden to shown; repeated
    // calls while it is shown leave the user's settings alone. isVisibleTo(this) ignores whether
    // the panel itself is on screen, which isVisible() would not.
    if (shown && !m_background->isVisibleTo(this)) {
        // Rounded because 0.29 * 100 comes out just under 29 and would be cut to 28. Setting a
        // value that differs from the current one emits opacityChanged, and a value such as 0.05
        // is raised to the slider's least, 10.
        m_opacity->setValue(qRound(opacity * 100));
        m_fit->setCurrentIndex(m_fit->findData(int(fit)));
    }
    m_background->setVisible(shown);
}

// Expects the complete set each time: a field missing from it is enabled again and loses its
// tooltip. Ids without a button, such as those of shapes, have no effect. A disabled button sends
// no click, so a field on the sheet cannot be added from here a second time.
void CanvasToolbox::setOnSheet(const QSet<QString> &ids)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const bool onSheet = ids.contains(it.key());
        it.value()->setEnabled(!onSheet);
        it.value()->setToolTip(onSheet ? QStringLiteral("په پاڼه کې شته (On the sheet)") : QString());
    }
}

} // namespace kavoru::ui
