/*
 * Searches, reads, saves and deletes the phrases of word_lst, each addressed by its serial number.
 * A change or a delete carries the row as it was read and goes on only while the stored row still
 * matches it; a new phrase needs its serial to be free. That serial can prove taken at two points,
 * in the check or at the insert itself, and SavePhrase brings both to one result.
 */
#include "catalogaids/WordRecord.h"

#include "catalogaids/CatalogAidRules.h"
#include "core/ErrorRecord.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"

namespace {

const QString kWordTable = QStringLiteral("word_lst");
// The order is relied on by position: LoadPhrase takes value 0 as the serial, 1 as the phrase and
// 2 as the pinyin. The search behind PhraseRowOf must give its columns in this order too.
const QString kWordColumns = QStringLiteral("id,zw,py");

// A refused insert whose reason is the serial number another workstation has just taken.
bool phraseSerialTaken(const ErrorRecord& error)
{
    // Oracle gives error 1 for a breach of any unique key, so the name of the key is looked for as
    // well. The text is upper-cased first, so the case of the name does not matter.
    return error.oraCode == 1 && error.description.toUpper().contains(QLatin1String("PK_WORD_LST"));
}

QString phraseInsertStatement(const PhraseEntry& entry)
{
    // One call of arg with all three values replaces the markers in a single pass. With chained
    // calls, a phrase containing "%3" would have the pinyin put inside it.
    return QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES(%1,%2,%3)")
        .arg(QuoteSqlText(entry.serial), QuoteSqlText(entry.phrase), QuoteSqlText(entry.pinyin));
}

// A change: what the operator changed, and only that, into the row as the dialog read it.
short writePhraseChange(const PhraseEntry& entry)
{
    QStringList columns;
    QVariantList values;
    if (entry.phraseChanged) {
        columns << QStringLiteral("zw");
        values << entry.phrase;
    }
    if (entry.pinyinChanged) {
        columns << QStringLiteral("py");
        values << entry.pinyin;
    }
    return WriteChangedColumns(entry.loaded, columns, values);
}

} // namespace

QString WordRowCondition(const QString& serial)
{
    return QStringLiteral("id=") + QuoteSqlText(serial);
}

QString WordDescription(const QString& serial)
{
    return QStringLiteral("序号为%1的词组").arg(serial);
}

short FindPhrases(const QString& text, ResultShape& phrases)
{
    return LIB_DB_SelectAsStored(WordSearchSql(text), phrases);
}

LoadedRow PhraseRowOf(const ResultShape& phrases, int i)
{
    return LoadedRowOf(kWordTable, kWordColumns, WordRowCondition(phrases.text(0, i)), phrases, i);
}

short LoadPhrase(const QString& serial, StoredPhrase& phrase)
{
    // Cleared first, so that nothing of an earlier phrase is left in the fields when the read
    // fails.
    phrase = StoredPhrase {};
    if (LoadRowAsStored(kWordTable, kWordColumns, WordRowCondition(serial), phrase.row) < 0)
        return -1;
    // A serial that no phrase has is not an error: the result is still 0, and the caller must look
    // at found.
    phrase.found = phrase.row.found;
    phrase.serial = phrase.row.value(0).toString();
    phrase.phrase = phrase.row.value(1).toString();
    phrase.pinyin = phrase.row.value(2).toString();
    return 0;
}

short LoadLargestPhraseSerial(QString& digits)
{
    ResultShape largest;
    const short status = LIB_DB_Select(LargestWordSerialSql(), largest);
    // After a failed read digits keeps what it held before, so the status must be tested first.
    if (status == 0)
        digits = largest.text(0, 0);
    return status;
}

PhraseSaveResult SavePhrase(const PhraseEntry& entry)
{
    bool taken = false;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (!entry.isNew)
            return RequireRowAsLoaded(entry.loaded, WordDescription(entry.serial), refusal);
        const short status = RequireNoRow(kWordTable, WordRowCondition(entry.serial),
            RefuseWith(StoredElsewhereMessage(QStringLiteral("序号“%1”").arg(entry.serial))), refusal);
        taken = bool(refusal);
        return status;
    };
    const auto writes = [&]() -> short {
        const short status = entry.isNew ? LIB_DB_Execute(phraseInsertStatement(entry), 0) : writePhraseChange(entry);
        // The error record is read right after the insert, while it still describes it. A change
        // does not write the serial, so it is left out.
        if (status < 0 && entry.isNew)
            taken = phraseSerialTaken(CurrentErrorRecord());
        return status;
    };
    const GuardedWrite written = WriteChecked(check, writes);
    if (written == GuardedWrite::Written)
        return PhraseSaveResult::Saved;
    // This comes before the outcome is looked at, because a taken serial may arrive as a refusal
    // from the check or as a failure from the insert. Once it is ruled out, a refusal can only
    // come from the compare of a change, hence Vanished.
    if (taken)
        return PhraseSaveResult::SerialTaken;
    return written == GuardedWrite::Refused ? PhraseSaveResult::Vanished : PhraseSaveResult::Failed;
}

GuardedWrite DeletePhrase(const ResultShape& phrases, int i)
{
    // The serial and the row come from the same index, so the compare and the delete address one
    // phrase.
    const QString serial = phrases.text(0, i);
    const LoadedRow loaded = PhraseRowOf(phrases, i);
    return WriteChecked(
        [&](WriteRefusal& refusal) { return RequireRowAsLoaded(loaded, WordDescription(serial), refusal); },
        [&] {
            const QString sql = QStringLiteral(" DELETE FROM word_lst WHERE id= ") + QuoteSqlText(serial);
            return LIB_DB_Execute(sql, 0);
        });
}
