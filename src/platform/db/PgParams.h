#pragma once

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>

namespace db {

// The QString a value holds, when it holds one.
inline const QString* heldText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString*>(v.constData()) : nullptr;
}

// Parameter values as libpq takes them: text, or a null pointer for NULL. The values' texts lie one
// after the other in one buffer, each ended by a NUL: the rows of a record have many values, and a
// buffer for each cost more than the writing.
class PgParamValues
{
public:
    explicit PgParamValues(const QVariantList& params);
    int count() const { return int(m_values.size()); }
    const char* const* data() const { return m_values.data(); }

private:
    // The text in UTF-8. A text with surrogates goes through Qt's encoder, which decides what a lone
    // one becomes; every other character is written here as that encoder writes it.
    void appendUtf8(const QString& text);

    QByteArray m_text;
    QVarLengthArray<const char*, 16> m_values;
};

// The texts of a column's values as the elements of an array's text form, "{a,b}": NULL bare, anything
// else quoted, its backslashes and quotes escaped. Written straight into one buffer: a save writes
// tens of index rows, each a handful of short texts.
QString columnAsTextArray(const QVector<QVariantList>& rows, qsizetype column);

// "?" placeholders outside literals become "$1", "$2" ...
QString numberPlaceholders(const QString& sql);

} // namespace db
