/*
 * Builds the column definitions of code-table tabs and derives from them the columns that must be
 * filled and the wording for messages.
 */
#include "basecodes/CodeTableDef.h"

QList<int> CodeTableDef::requiredColumns() const
{
    QList<int> required;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].required)
            required.append(i + 1);
    return required;
}

CodeColumnDef CodeTextColumn(const char* column, const QString& caption, int maxLength, bool required)
{
    return { QString::fromLatin1(column), caption, CodeCellKind::Text, maxLength, required };
}

CodeColumnDef CodeNameColumn(const char* column, const QString& caption)
{
    return CodeTextColumn(column, caption, 60, true);
}

CodeColumnDef CodeCheckColumn(const char* column, const QString& caption)
{
    return { QString::fromLatin1(column), caption, CodeCellKind::CheckBox, 0, false };
}

QString CodeTableDef::codeKind() const
{
    // Without columns the tab's caption is used; "流通类型代码" becomes "流通类型".
    QString kind = columns.isEmpty() ? caption : columns.first().caption;
    return kind.remove(QStringLiteral("代码"));
}
