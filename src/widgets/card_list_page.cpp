#include "widgets/card_list_page.h"

#include "core/async.h"
#include "core/failure.h"
#include "core/translations.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavoru::ui {

QList<CardButton> CardListPage::editAndDeleteButtons()
{
    return {
        {QString(kEditAction),
         QStringLiteral("edit"),
         colors::accent,
         KV_TR_KEY("edit_tooltip"),
         nullptr,
         {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}},
        {QString(kDeleteAction),
         QStringLiteral("delete"),
         colors::red,
         KV_TR_KEY("delete_tooltip"),
         nullptr,
         {Qt::Key_Delete}},
    };
}

CardListPage::CardListPage(const QString &dbPath, const Texts &texts, const CardStyle &style, QList<CardButton> buttons,
                           QWidget *parent)
    : QWidget(parent)
    , m_dbPath(dbPath)
    , m_texts(texts)
{
    setAutoFillBackground(true);

    m_header = new PageHeader(this);
    m_deleteSelected = new QPushButton(this);
    m_deleteSelected->setObjectName(QStringLiteral("deleteSelectedButton"));
    m_deleteSelected->setIcon(icon(QStringLiteral("delete"), colors::white, 18));
    setStyleClass(m_deleteSelected, "danger");
    m_deleteSelected->hide();
    m_header->addAction(m_deleteSelected);
    m_lastHeaderWidget = m_deleteSelected;
    connect(m_deleteSelected, &QPushButton::clicked, this, &CardListPage::confirmBulkDelete);

    // The search bar.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    setStyleClass(bar, "card");
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("searchBox"));
    // The search symbol is drawn by a small tool button that screen readers see too.
    QAction *searchSymbol =
        m_search->addAction(icon(QStringLiteral("search"), colors::grey, 20), QLineEdit::LeadingPosition);
    m_clear = new QPushButton(bar);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_searchLayout = new QHBoxLayout(bar);
    m_searchLayout->setContentsMargins(12, 10, 12, 10);
    m_searchLayout->setSpacing(10);
    m_searchLayout->addWidget(m_search, 1);
    m_searchLayout->addWidget(m_clear, 0);
    m_lastSearchWidget = m_search;
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFilters(); });

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_selectAll->hide();
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool ticked) { toggleSelectAll(ticked); });

    // The list area.
    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("listArea"));
    auto *ringPage = new QWidget(m_area);
    m_ring = new ProgressRing(ringPage, 40);
    auto *ringLayout = new QVBoxLayout(ringPage);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_emptyLabel = new QLabel(m_area);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    setStyleClass(m_emptyLabel, "emptyText");
    m_model = new CardListModel(this, this);
    m_view = new CardListView(m_area);
    m_view->setCardStyle(style);
    m_view->setButtons(std::move(buttons));
    m_view->setCardModel(m_model);
    m_area->addWidget(ringPage);
    m_area->addWidget(m_emptyLabel);
    m_area->addWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(14);
    layout->addWidget(m_header);
    layout->addWidget(bar);
    layout->addWidget(m_selectAll);
    layout->addWidget(m_area, 1);

    connect(m_model, &CardListModel::selectionChanged, this, &CardListPage::updateSelectionControls);
    connect(m_model, &CardListModel::toggleRequested, this, &CardListPage::toggleSelection);
    connect(m_view, &CardListView::toggleRequested, this, &CardListPage::toggleSelection);
    connect(m_view, &CardListView::actionTriggered, this, &CardListPage::onAction);

    i18n::bind(this, [this, searchSymbol] {
        m_header->setTitle(i18n::tr(m_texts.title));
        m_view->setAccessibleName(i18n::tr(m_texts.title));
        m_search->setPlaceholderText(i18n::tr(m_texts.searchPlaceholder));
        m_search->setAccessibleName(i18n::tr(m_texts.searchPlaceholder));
        searchSymbol->setText(i18n::tr(m_texts.searchPlaceholder));
        m_clear->setText(i18n::tr("clear_btn"));
        if (m_texts.selectAll)
            m_selectAll->setText(i18n::tr(m_texts.selectAll));
        m_emptyLabel->setText(i18n::tr(m_texts.empty));
        updateSelectionControls();
    });
    updateListArea();
}

QPushButton *CardListPage::addHeaderButton(const char *textKey, const QString &iconName, const QColor &iconColor,
                                           const char *styleClass, const QString &objectName)
{
    auto *button = new QPushButton(this);
    button->setObjectName(objectName);
    button->setIcon(icon(iconName, iconColor, 18));
    if (styleClass)
        setStyleClass(button, styleClass);
    m_header->addAction(button);
    // Tab goes through the header in reading order, before the search bar.
    setTabOrder(m_lastHeaderWidget, button);
    m_lastHeaderWidget = button;
    i18n::bind(button, [button, textKey] { button->setText(i18n::tr(textKey)); });
    return button;
}

void CardListPage::addSearchWidget(QWidget *widget, int stretch)
{
    m_searchLayout->insertWidget(m_searchLayout->indexOf(m_clear), widget, stretch);
    setTabOrder(m_lastSearchWidget, widget);
    m_lastSearchWidget = widget;
}

void CardListPage::setSearchBoxStretch(int stretch)
{
    m_searchLayout->setStretchFactor(m_search, stretch);
}

QList<qint64> CardListPage::selectedIds() const
{
    return m_model->selection();
}

QList<qint64> CardListPage::shownIds() const
{
    QList<qint64> ids;
    ids.reserve(m_model->rowCount());
    for (int row : m_model->shownRows())
        ids << cardId(row);
    return ids;
}

int CardListPage::rowOfId(qint64 id) const
{
    const int count = cardCount();
    for (int row = 0; row < count; ++row)
        if (cardId(row) == id)
            return row;
    return -1;
}

int CardListPage::startLoading()
{
    m_loading = true;
    updateListArea();
    return ++m_loadTicket;
}

void CardListPage::rowsReplaced()
{
    // The rows changed under the model: drop what it shows before anything repaints.
    m_model->setShownRows({});
    m_model->clearSelection();
    m_loading = false;
    applyFilters();
    emit loadFinished();
}

void CardListPage::loadFailed(int ticket, const QString &failurePrefix, const Failure &failure)
{
    if (!isLatestLoad(ticket))
        return; // a newer load is on its way
    logFailure(failurePrefix, failure);
    m_loading = false;
    updateListArea();
    emit loadFinished();
}

void CardListPage::applyFilters()
{
    const std::function<bool(int)> passes = makeFilter();
    const int count = cardCount();
    QVector<int> shown;
    shown.reserve(count);
    for (int row = 0; row < count; ++row)
        if (!passes || passes(row))
            shown.append(row);
    m_model->setShownRows(std::move(shown));
    updateSelectionControls();
    updateListArea();
}

void CardListPage::clearFilters()
{
    m_search->clear();
    applyFilters();
}

void CardListPage::toggleSelection(qint64 id, bool ticked)
{
    m_model->setSelected(id, ticked);
}

void CardListPage::toggleSelectAll(bool ticked)
{
    if (ticked)
        m_model->selectShown();
    else
        m_model->clearSelection();
    updateSelectionControls();
}

void CardListPage::setBulkActionLook(const QString &iconName, const char *styleClass)
{
    m_deleteSelected->setIcon(icon(iconName, colors::white, 18));
    setStyleClass(m_deleteSelected, styleClass);
}

void CardListPage::confirmBulkDelete()
{
    const int count = m_model->selectionCount();
    if (count == 0 || !m_texts.confirmTitle)
        return;
    ConfirmDialog *dialog = ConfirmDialog::ask(
        this, i18n::tr(m_texts.confirmTitle), i18n::tr(m_texts.confirmMessage) + QStringLiteral(" (%1)").arg(count),
        i18n::tr("cancel"), i18n::tr("delete_btn"), [this] { deleteRows(m_model->selection()); });
    if (m_confirmTitleColor.isValid())
        dialog->setTitleColor(m_confirmTitleColor);
}

void CardListPage::cardAction(const QString &, int)
{ }

void CardListPage::showFailure(QWidget *parent, const Failure &failure)
{
    MessageDialog::show(parent, MessageDialog::Kind::Error, i18n::tr("error_title"),
                        i18n::tr("error_prefix") + QStringLiteral(": ") + failure.messageWithDetails());
}

void CardListPage::saveFromDialog(CardEditDialog *dialog, StoreWork save, const QString &failurePrefix,
                                  std::function<void()> afterSaved)
{
    dialog->setSaving(true);
    runInBackground(
        dialog, std::move(save),
        [this, dialog, afterSaved = std::move(afterSaved)] {
            dialog->accept();
            reload();
            if (afterSaved)
                afterSaved();
        },
        [dialog, failurePrefix](const Failure &failure) {
            logFailure(failurePrefix, failure);
            dialog->setSaving(false);
            showFailure(dialog, failure);
        });
}

void CardListPage::saveCheckedFromDialog(CardEditDialog *dialog, CheckedStoreWork save, const QString &failurePrefix,
                                         std::function<void()> onRefused, std::function<void()> afterSaved)
{
    dialog->setSaving(true);
    runInBackground(
        dialog, std::move(save),
        [this, dialog, onRefused = std::move(onRefused), afterSaved = std::move(afterSaved)](bool stored) {
            if (!stored) {
                dialog->setSaving(false);
                // The list shows the entry as it is now.
                reload();
                onRefused();
                return;
            }
            dialog->accept();
            reload();
            if (afterSaved)
                afterSaved();
        },
        [dialog, failurePrefix](const Failure &failure) {
            logFailure(failurePrefix, failure);
            dialog->setSaving(false);
            showFailure(dialog, failure);
        });
}

void CardListPage::deleteAndReload(StoreWork remove, const QString &failurePrefix, std::function<void()> afterDeleted)
{
    runInBackground(
        this, std::move(remove),
        [this, afterDeleted = std::move(afterDeleted)] {
            reload();
            if (afterDeleted)
                afterDeleted();
        },
        [this, failurePrefix](const Failure &failure) {
            // The list shows the file as it is now, whatever was deleted before the failure.
            reload();
            logFailure(failurePrefix, failure);
            showFailure(this, failure);
        });
}

void CardListPage::onAction(const QString &action, qint64 id)
{
    const int row = rowOfId(id);
    if (row < 0)
        return;
    if (action == kEditAction) {
        editRow(row);
    } else if (action == kDeleteAction) {
        m_model->clearSelection();
        m_model->setSelected(id, true);
        confirmBulkDelete();
    } else {
        cardAction(action, row);
    }
}

void CardListPage::updateSelectionControls()
{
    const int selected = m_model->selectionCount();
    const int shown = m_model->rowCount();
    // Lists without checkboxes have no selection controls at all.
    const bool selectable = m_view->cardStyle().checkable;
    m_deleteSelected->setVisible(selectable && selected > 0);
    if (m_texts.deleteSelected)
        m_deleteSelected->setText(i18n::tr(m_texts.deleteSelected) + QStringLiteral(" (%1)").arg(selected));
    m_selectAll->setVisible(selectable && shown > 0);
    // Ticked exactly when the counts are equal; the ids are not compared.
    m_selectAll->setChecked(shown > 0 && selected == shown);
}

void CardListPage::updateListArea()
{
    if (m_loading)
        m_area->setCurrentIndex(0);
    else if (m_model->rowCount() == 0)
        m_area->setCurrentIndex(1);
    else
        m_area->setCurrentIndex(2);
}

} // namespace kavoru::ui
