#include "server/ServerFunctions.h"

#include "platform/db/Procedures.h"
#include "platform/db/SqliteConnection.h"

namespace server {

QString DumpValue(const QVariant& value, int format)
{
    if (value.isNull() || value.toString().isEmpty())
        return QStringLiteral("NULL");
    const QString text = value.toString();
    QStringList bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        const ushort u = c.unicode();
        for (const int b : {u >> 8, u & 0xff})
            bytes << (format == 16 ? QString::number(b, 16) : QString::number(b));
    }
    return QStringLiteral("Typ=1 Len=%1: %2").arg(bytes.size()).arg(bytes.join(u','));
}

void InstallSqliteFunctions()
{
    db::Connection::addOpenHook([](db::Connection& c) {
        auto* lite = dynamic_cast<db::SqliteConnection*>(&c);
        if (!lite)
            return;
        lite->createFunction(QStringLiteral("nvl"), 2, [](const QVariantList& a, QString*) {
            return a[0].isNull() ? a[1] : a[0];
        });
        lite->createFunction(QStringLiteral("to_number"), 1, [](const QVariantList& a, QString* error) -> QVariant {
            const QString t = a[0].toString().trimmed();
            if (a[0].isNull() || t.isEmpty())
                return QVariant();
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("ORA-01722: invalid number");
                return QVariant();
            }
            return d;
        });
        lite->createFunction(QStringLiteral("chr"), 1, [](const QVariantList& a, QString*) -> QVariant {
            if (a[0].isNull())
                return QVariant();
            return QString(QChar(char16_t(a[0].toInt())));
        });
        lite->createFunction(QStringLiteral("unistr"), 1, [](const QVariantList& a, QString* error) -> QVariant {
            if (a[0].isNull())
                return QVariant();
            const auto text = db::decodeUnistr(a[0].toString());
            if (!text) {
                *error = QStringLiteral("ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'");
                return QVariant();
            }
            return text->isEmpty() ? QVariant() : QVariant(*text);
        });
        lite->createFunction(QStringLiteral("dump"), 1, [](const QVariantList& a, QString*) -> QVariant {
            return DumpValue(a[0], 10);
        });
        lite->createFunction(QStringLiteral("dump"), 2, [](const QVariantList& a, QString*) -> QVariant {
            return DumpValue(a[0], a[1].toInt());
        });
    });
}

} // namespace server
