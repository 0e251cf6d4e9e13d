#pragma once

#include <QString>
#include <QTypeInfo>

#include <optional>

namespace kavoru {

// Rows of the master-data tables. A NULL text is read as an empty text. `changedAt` is the
// row's change stamp as loaded (null when it has none): an edit hands the row back as it
// loaded it, so its save can tell whether another computer changed it meanwhile.
struct Category {
    qint64 id = 0;
    QString name;
    QString changedAt = {};
};

struct Medicine {
    qint64 id = 0;
    QString name1;
    std::optional<QString> name2;
    std::optional<qint64> categoryId;
    QString changedAt = {};
};

struct UsageInstruction {
    qint64 id = 0;
    QString text;
    QString changedAt = {};
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::Category, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kavoru::UsageInstruction, Q_RELOCATABLE_TYPE);
