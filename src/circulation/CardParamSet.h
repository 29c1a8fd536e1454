#pragma once

#include "basecodes/BaseParamSet.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The union library card's parameters: rows 25 to 29 of sys_comm_para (the data centre's address,
// the card's identifier, this library's identifier, the reader type of union-card holders, and
// whether loans go ahead while the network is down). The window holds them in controls; these rules
// see them as plain values, so they can be tested without a window.
struct CardParamFields
{
    QString address; // 25
    QString cardId; // 26
    QString libraryId; // 27
    int readerType = -1; // 28: the position of the chosen reader type in the list read, -1 none
    bool lendOffline = false; // 29
    // Codes whose stored value the controls cannot show ("29" holding no number): written back as
    // loaded until the operator changes their control.
    QSet<QString> keptAsStored;
};

// "25" ... "29".
const QStringList& CardParamCodes();
// The description stored with a code: its control's caption.
QString CardParamDescription(const QString& code);
// " WHERE sys_para_code IN ('25',...)": exactly the codes of the set.
QString CardParamCondition();

// What the controls show for the stored values (code -> value, right-trimmed as read; a code
// without a row, or with an empty value, leaves its control empty). readerTypeCodes are the
// redr_type_code of the list's entries in order.
CardParamFields ShowCardParams(const QMap<QString, QString>& stored, const QStringList& readerTypeCodes);

// The five rows a save writes, "25" first. Values go as they stand, untrimmed. Without a chosen
// reader type, code 28 keeps its stored value; the chosen entry gives its code by its position,
// so two reader types of one name stay apart.
QList<BaseParamRow> StoredCardParams(
    const CardParamFields& fields, const QStringList& readerTypeCodes, const QMap<QString, QString>& stored);
