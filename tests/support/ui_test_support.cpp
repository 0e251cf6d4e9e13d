/*
 * Gives the widget tests their common ground: it sets up the application's theme and language
 * under a message handler that aborts on style faults, and offers queries over a widget tree. Two
 * of the queries return lists of offending widgets, so a test can compare the list with an empty
 * one and a failure names the culprits. Whether markup is lost from a text is judged by one
 * conversion, which the label helpers share.
 */
#include "support/ui_test_support.h"

#include "app/my_app.h"
#include "core/paper_recording.h"
#include "core/translations.h"
#include "prescription/paper/sheet_host.h"
#include "widgets/theme.h"

#include <cstdlib>

namespace kavoru::test {
namespace {

QtMessageHandler previousHandler = nullptr;

// A style class, tone or colour the style sheet does not know leaves a widget with the
// default look: a fault of the screen (or the sheet), so the test stops there.
void stopOnUnknownStyle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Forwarded first, so that the message is reported before a possible abort.
    if (previousHandler)
        previousHandler(type, context, message);
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("Unknown style "))
            || message.startsWith(QLatin1String("The style sheet names a colour"))))
        std::abort();
}

} // namespace

void initUiTests(const QString &language)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    Q_ASSERT(app);
    // Qt hands back the handler that was active before. Without the guard a second call would
    // store stopOnUnknownStyle as its own predecessor, and the next message would recurse without
    // end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(stopOnUnknownStyle);
    ui::MyApp::initialise(*app);
    ui::MyApp::setLanguage(language);
}

bool saveScreenshot(QWidget *widget, const QString &path)
{
    return widget->grab().save(path);
}

} // namespace kavoru::test

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QLabel>
#include <QTextDocument>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kavoru::test {

QStringList controlsWithoutAccessibleName(QWidget *root)
{
    QStringList missing;
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                             || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
        // isVisibleTo asks whether the control would show once root does, so a root that is not
        // yet shown can be checked; controls hidden inside it are left out.
        if (!control || !w->isVisibleTo(root))
            continue;
        // A line edit inside an editable combo box or spin box is named through its owner.
        if (qobject_cast<QLineEdit *>(w)
            && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        const QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            missing << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return missing;
}

QString shownText(const QString &text, Qt::TextFormat format)
{
    // Rich text always goes through the document, automatic text only if Qt takes it for markup: a
    // name in bold tags then comes back without the tags, but unchanged when the format is plain.
    const bool rich =
        format == Qt::RichText || ((format == Qt::AutoText || format == Qt::MarkdownText) && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString shownText(const QLabel *label)
{
    return shownText(label->text(), label->textFormat());
}

QStringList labelsNotShowing(QWidget *root, const QString &written)
{
    QStringList drawn;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Containment, not equality, so a label may add words around the text.
        if (label->text().contains(written) && !shownText(label).contains(written))
            drawn << label->objectName() + QStringLiteral(": ") + label->text();
    }
    return drawn;
}

QList<QImage> pagePictures(const ui::SheetHost &host, qreal devicePixelRatio, const QColor &background)
{
    const paper::Recording pages = host.record(devicePixelRatio, background);
    QList<QImage> pictures;
    // The host is recorded once, and each picture is drawn from that one recording.
    for (int page = 0; page < pages.pageCount(); ++page)
        pictures << pages.picture(page, devicePixelRatio);
    return pictures;
}

} // namespace kavoru::test
