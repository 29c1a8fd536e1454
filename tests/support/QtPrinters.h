#pragma once

#include <QString>
#include <QVariant>

#include <ostream>

// Failure messages show Qt texts as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << ' ' << '"' << value.toString().toStdString() << '"';
}
