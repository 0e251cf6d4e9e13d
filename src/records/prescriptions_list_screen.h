#pragma once

#include "data/prescriptions_store.h"
#include "widgets/card_list_page.h"

class QLineEdit;
class QPushButton;

namespace kavoru::ui {

// Every saved prescription, newest first: search by patient and diagnosis, select and delete,
// bookmark as a special prescription, open in the chosen design, and exchange the table with
// CSV files.
class PrescriptionsListScreen : public CardListPage
{
    Q_OBJECT
public:
    explicit PrescriptionsListScreen(const QString &dbPath, QWidget *parent = nullptr);

    static constexpr QLatin1StringView kSpecialAction{"special"};

signals:
    // A prescription was opened in its design page, to be shown over everything else. The
    // list loads again when that page emits closed().
    void pageOpened(QWidget *page);

private:
    int cardCount() const override { return int(m_rows.size()); }
    qint64 cardId(int row) const override { return m_rows.at(row).id; }
    QString cardTitle(int row) const override;
    QString cardSubtitle(int row) const override;

    std::function<bool(int)> makeFilter() const override;
    void reload() override { loadPrescriptions(); }
    void deleteRows(const QList<qint64> &ids) override { deletePrescriptions(ids); }
    void editRow(int row) override { openPrescription(m_rows.at(row).id); }
    void cardAction(const QString &action, int row) override;
    void clearFilters() override;

    void loadPrescriptions();
    void deletePrescriptions(const QList<qint64> &ids);
    void openPrescription(qint64 id);
    void addToSpecial(qint64 id, const QString &proposedTitle);
    void showAddToSpecialDialog(qint64 id, const QString &proposedTitle);
    void showMessage(const QString &title, const QString &message, bool isError = false);
    void exportToExcel();
    void importFromExcel();

    QList<PrescriptionListRow> m_rows;
    QLineEdit *m_diagnosisSearch;
    QPushButton *m_import;
    QPushButton *m_export;
};

} // namespace kavoru::ui
