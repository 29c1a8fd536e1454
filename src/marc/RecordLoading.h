#pragma once

#include "core/ResultShape.h"
#include "marc/MarcRecord.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Loading one stored record by its number: the header row gives the attributes, the data rows (by
// data_serial, three chunk columns each, NULL chunks skipped) joined give its ISO 2709 text, read as
// stored in both storage modes. gResult is overwritten.
//
// None fails to its caller: a record that cannot be loaded comes back empty (count 0). LoadMarc
// reports nothing; LoadAuMarc reports every failure, LoadAsordMarc all but a failed header select.
// A stored text that cannot be parsed also sets gResult to -1; LoadMarc then keeps the number.
MarcRecord LoadMarc(const QString& recno);
MarcRecord LoadAsordMarc(const QString& recno);
MarcRecord LoadAuMarc(const QString& recno);

// The loaders' select of a record of the family (kind 0, 1, 2), its number bound twice, for a caller that
// sends it with other statements of the record (LIB_DB_QueryAll): a StoredRecordSink takes its answer.
const QString& StoredRecordSelect(short kind);

// Gathers each answer of StoredRecordSelect as it is read: the header's cells as the select of the header
// gives them (NULL as "", trailing blanks cut) and the chunks joined exactly as stored.
class StoredRecordSink : public db::RowSink
{
public:
    struct Answer
    {
        ResultShape header;
        QString text;
    };

    void columns(const QVector<db::Column>& columns, qsizetype rows) override;
    void row(const db::CellRef* cells) override;
    // The record of the one answer read, as the loader of kind makes it (a text that does not parse
    // raised and reported as it reports it); the empty record when there was no answer.
    MarcRecord take(short kind, const QString& recno);

    std::vector<Answer> answers;

private:
    qsizetype m_columns = 0;
    qsizetype m_rows = 0;
};

// The stored text of a record of the family (kind 0, 1, 2) as the loaders join it, without the parse:
// the chunks exactly as stored, nothing when there are none. Nothing at all when the select failed
// (gResult -1, the error record filled).
std::optional<QString> ReadStoredMarcText(short kind, const QString& recno);

// Catalogue records (LoadMarc's family) read ahead for a run that loads them one after the other: on
// SQLite two selects for them all (their header rows, then their data rows in the order of the data
// table's key), on the shared server LoadMarc's statement run for each number and answered together in
// one round trip. A record read ahead is parsed only when it is taken, so its failures are raised where
// LoadMarc would raise them.
class StoredMarcBatch
{
public:
    // Reads the stored rows of the numbers now, in place of those held. False when the read failed:
    // nothing is held, and each record is then loaded on its own.
    bool readAhead(const QStringList& recnos);
    bool holds(const QString& recno) const { return m_rows.contains(recno); }
    // The record as LoadMarc(recno) gives it, from the rows read ahead (which it takes) when they hold
    // it, else loaded now.
    MarcRecord take(const QString& recno);

private:
    struct StoredRows
    {
        ResultShape header;
        QString text;
    };
    QHash<QString, StoredRows> m_rows;
};
