#pragma once

#include "data/prescriptions_store.h"
#include "widgets/windowed_list_page.h"

class QLabel;
class QLineEdit;

namespace kavoru::ui {

class CardEditDialog;

// The doctor's bookmarks on saved prescriptions, each under a title of their choosing: newest
// first, searched by title and patient, renamed, removed, opened in the chosen design, renewed
// or printed again, and the patient's history opened from the patient's name. A
// bookmark whose prescription was deleted stays listed and is shown as lost.
using SpecialsPage = WindowedListPage<SpecialEntry, SpecialQuery, SelectedResult<SpecialQuery>>;

class SpecialPrescriptionsScreen : public SpecialsPage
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
    // What the search boxes ask for.
    SpecialQuery query() const override;

signals:
    // A page to be shown over everything else: the entry's prescription opened in its design,
    // its renewal, or its patient's history (pressing the patient's name). The list loads
    // again when that page emits closed().
    void pageOpened(QWidget *page);

private:
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;

    RowWindow<SpecialEntry>::Reader reader(const SpecialQuery &query,
                                           const std::optional<Selected> &marked) const override;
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

    QLineEdit *m_patientSearch;
    QLabel *m_errorBar;
    bool m_isOpeningPage = false; // a page is being opened (its design read)
};

} // namespace kavoru::ui
