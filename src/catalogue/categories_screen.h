#pragma once

#include "data/catalogue_rows.h"
#include "widgets/card_list_page.h"

#include <QVector>

#include <optional>

class QLineEdit;
class QPushButton;

namespace kavoru::ui {

class CardEditDialog;

// The medicine categories of the clinic: search, select, delete, add and rename.
class CategoriesScreen : public CardListPage
{
    Q_OBJECT
public:
    explicit CategoriesScreen(const QString &dbPath, QWidget *parent = nullptr);

    using Category = kavoru::Category;

private:
    int cardCount() const override { return int(m_rows.size()); }
    qint64 cardId(int row) const override { return m_rows.at(row).id; }
    QString cardTitle(int row) const override { return m_rows.at(row).name; }

    std::function<bool(int)> makeFilter() const override;
    void reload() override { loadCategories(); }
    void deleteRows(const QList<qint64> &ids) override { deleteCategories(ids); }
    void editRow(int row) override { showCategoryDialog(m_rows.at(row)); }

    void loadCategories();
    void deleteCategories(const QList<qint64> &ids);
    void showCategoryDialog(const std::optional<Category> &existingCat);
    // The save of the dialog's name over `loaded`; a change made meanwhile on another
    // computer is shown with the choices.
    void saveCategoryEdit(CardEditDialog *dialog, QLineEdit *box, const Category &loaded);

    QVector<Category> m_rows;
    QVector<QString> m_lowerNames; // lower-cased once per load, for the search
    QPushButton *m_add;
};

} // namespace kavoru::ui
