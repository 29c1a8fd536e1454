/*
 * Holds the wizards' one shared set of choices and the fixed list of export kinds.
 */
#include "marcexchange/MarcExchangeParam.h"

ExchangeParams MarcExchangeParam;

const QList<ExportKind>& ExportKinds()
{
    static const QList<ExportKind> kinds { ExportKind::InternalMarc, ExportKind::StandardMarc };
    return kinds;
}
