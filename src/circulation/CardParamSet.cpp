/*
 * Translates the card parameters between stored strings and plain control values: ShowCardParams
 * on the way in, StoredCardParams on the way out. Both need the same readerTypeCodes in the same
 * order, since the reader type travels as a position, and the save needs the stored values again
 * for what the controls could not show.
 */
#include "circulation/CardParamSet.h"

#include <optional>

namespace {

// A stored value as a number: the whole value, blanks around it allowed.
std::optional<double> numberOf(const QString& value)
{
    // The flag keeps a stored 0 apart from text that is no number: " 1 " gives 1, while "1a" and
    // an empty value give nothing.
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

} // namespace

const QStringList& CardParamCodes()
{
    static const QStringList codes { "25", "26", "27", "28", "29" };
    return codes;
}

QString CardParamDescription(const QString& code)
{
    static const QMap<QString, QString> descriptions {
        { QStringLiteral("25"), QStringLiteral("数据中心地址：") },
        { QStringLiteral("26"), QStringLiteral("通用借书证标识：") },
        { QStringLiteral("27"), QStringLiteral("本馆标识：") },
        { QStringLiteral("28"), QStringLiteral("通用借书证读者类型：") },
        { QStringLiteral("29"), QStringLiteral("网络不通是否外借") },
    };
    return descriptions.value(code);
}

QString CardParamCondition()
{
    return SysParamCondition(CardParamCodes());
}

CardParamFields ShowCardParams(const QMap<QString, QString>& stored, const QStringList& readerTypeCodes)
{
    CardParamFields fields;
    fields.address = stored.value(QStringLiteral("25"));
    fields.cardId = stored.value(QStringLiteral("26"));
    fields.libraryId = stored.value(QStringLiteral("27"));
    // A stored code that is not in the list gives -1, the same as no choice, and StoredCardParams
    // then writes the stored code back.
    const QString readerType = stored.value(QStringLiteral("28"));
    if (!readerType.isEmpty())
        fields.readerType = int(readerTypeCodes.indexOf(readerType));
    const QString offline = stored.value(QStringLiteral("29"));
    if (!offline.isEmpty()) {
        // Any number but 0 counts as yes, so a stored "2" is saved as "1"; an empty value shows as
        // no and is saved as "0".
        if (const std::optional<double> number = numberOf(offline))
            fields.lendOffline = *number != 0;
        else
            fields.keptAsStored.insert(QStringLiteral("29"));
    }
    return fields;
}

QList<BaseParamRow> StoredCardParams(
    const CardParamFields& fields, const QStringList& readerTypeCodes, const QMap<QString, QString>& stored)
{
    QString readerType = stored.value(QStringLiteral("28"));
    if (fields.readerType >= 0 && fields.readerType < readerTypeCodes.size())
        readerType = readerTypeCodes[fields.readerType];
    QString offline = fields.lendOffline ? QStringLiteral("1") : QStringLiteral("0");
    if (fields.keptAsStored.contains(QStringLiteral("29")))
        offline = stored.value(QStringLiteral("29"));
    // Paired with CardParamCodes by position, so the order here must follow the codes and a
    // further code needs its value at the same place.
    const QStringList values { fields.address, fields.cardId, fields.libraryId, readerType, offline };
    QList<BaseParamRow> rows;
    for (int i = 0; i < CardParamCodes().size(); ++i) {
        const QString& code = CardParamCodes()[i];
        rows.append({ code, CardParamDescription(code), values[i] });
    }
    return rows;
}
