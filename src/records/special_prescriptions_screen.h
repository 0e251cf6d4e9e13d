#pragma once

#include "data/prescriptions_store.h"
#include "widgets/card_list_page.h"
#include "widgets/row_window.h"

class QLabel;
class QLineEdit;

namespace kavoru::ui {

class CardEditDialog;

// The doctor's bookmarks on saved prescriptions, each under a title of their choosing: newest
// first, searched by title and patient, renamed, removed, opened in the chosen design, renewed
// or printed again, and the patient's history opened from the patient's name. A
// bookmark whose prescription was deleted stays listed and is shown as lost.
class SpecialPrescriptionsScreen : public CardListPage
{
    Q_OBJECT
public:
    explicit SpecialPrescriptionsScreen(const QString &dbPath, QWidget *parent = nullptr);

    static constexpr QLatin1StringView kOpenAction{"open"};
    static constexpr QLatin1StringView kRemoveAction{"remove"};
    static constexpr QLatin1StringView kRenewAction{"renew"};
    static constexpr QLatin1StringView kReprintAction{"reprint"};
    static constexpr QLatin1StringView kHistoryAction{"history"};

    // The text of the error bar (empty while it is hidden).
    QString errorText() const;

signals:
    // A page to be shown over everything else: the entry's prescription opened in its design,
    // its renewal, or its patient's history (pressing the patient's name). The list loads
    // again when that page emits closed().
    void pageOpened(QWidget *page);

private:
    int cardCount() const override { return m_window.rowCount(); }
    qint64 cardId(int row) const override;
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;
    bool cardLoaded(int row) const override { return m_window.rowAt(row) != nullptr; }
    void cardWanted(int row) const override { m_window.want(row); }
    int cardRowOf(qint64 id) const override { return m_window.rowOfKey(id); }

    std::function<bool(int)> makeFilter() const override { return {}; }
    void startResult(bool load) override;
    bool resultPending() const override { return m_window.isPending(); }
    bool countKnown() const override { return m_window.isCountKnown(); }
    void reload() override { loadSpecialPrescriptions(); }
    void deleteRows(const QList<qint64> &) override { }
    void editRow(int row) override;
    void cardAction(const QString &action, int row) override;
    void clearFilters() override;

    void loadSpecialPrescriptions();
    // Renames the entry as it was loaded; `currentTitle` is the title the dialog starts with.
    void renameSpecial(const SpecialEntry &loaded, const QString &currentTitle);
    // The save of a new title over `loaded`; a change made meanwhile on another computer is
    // shown with the choices.
    void saveRename(CardEditDialog *dialog, const SpecialEntry &loaded, const QString &title);
    void confirmDelete(qint64 id);
    void removeFromSpecial(qint64 id);
    void openEntry(qint64 prescriptionId);
    void showError(const QString &text);

    RowWindow<SpecialEntry> m_window;
    QLineEdit *m_patientSearch;
    QLabel *m_errorBar;
    bool m_isOpeningPage = false; // a page is being opened (its design read)
};

} // namespace kavoru::ui
