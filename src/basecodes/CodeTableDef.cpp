#include "basecodes/CodeTableDef.h"

QList<int> CodeTableDef::requiredColumns() const
{
    QList<int> required;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].required)
            required.append(i + 1);
    return required;
}
