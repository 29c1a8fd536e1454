#pragma once

#include "core/StoredNumbers.h"

#include <QList>
#include <QString>
#include <QStringList>

// The widths of the columns an import writes holdings into, as the database declares them, so that a
// call number or a copy with a value too long for its column is refused on its own, alike on every
// backend: one backend would refuse the whole record over it, another would store the value whole.

struct HoldingWidths
{
    QList<int> callNumber; // the call_no_lst columns of 905 $a to $d (HoldingsFields::kCallNumberColumns)
    QList<int> copy; // the columns of 906 positions 1 to 13 (HoldingsFields::kCopyColumns): the narrower of
                     // indi_acct and item where both hold the value; 0 for a column without a width
    NumberColumn price; // the price's number column (indi_acct's and item's alike); no limits when unread
};

// Reads the widths. False when a read failed (the error record says why).
bool ReadHoldingWidths(HoldingWidths* widths);

// Why a 905's four values (kCallNumberColumns order) or a 906's thirteen (kCopyColumns order) cannot be
// stored as a call number or a copy, each checked in GBK bytes against its column; empty when they can.
QString UnstorableCallNumber(const QStringList& values, const HoldingWidths& widths);
QString UnstorableCopy(const QStringList& values, const HoldingWidths& widths);
// Why a copy's price cannot be stored: the price as the import writes it (argument, plain digits) past
// the limits of its column, one backend refusing it and the other storing it. price is the text the
// file gave; empty when the price fits (or there is none).
QString UnstorablePrice(const QString& propNo, const QString& price, const QString& argument, const HoldingWidths& widths);
