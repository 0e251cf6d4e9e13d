#pragma once

#include <QString>
#include <QTypeInfo>

#include <optional>

namespace kavoru {

// Rows of the master-data tables. A NULL text is read as an empty text.
struct Category {
    qint64 id = 0;
    QString name;
};

struct Medicine {
    qint64 id = 0;
    QString name1;
    std::optional<QString> name2;
    std::optional<qint64> categoryId;
};

struct UsageInstruction {
    qint64 id = 0;
    QString text;
};

} // namespace kavoru

Q_DECLARE_TYPEINFO(kavoru::Category, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kavoru::UsageInstruction, Q_RELOCATABLE_TYPE);
