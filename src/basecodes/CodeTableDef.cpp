#include "basecodes/CodeTableDef.h"

QList<int> CodeTableDef::requiredColumns() const
{
    QList<int> required;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].required)
            required.append(i + 1);
    return required;
}

QList<int> CodeTableDef::checkBoxColumns() const
{
    QList<int> boxes;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].kind == CodeCellKind::CheckBox)
            boxes.append(i + 1);
    return boxes;
}
