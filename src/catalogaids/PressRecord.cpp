/*
 * Lists, adds, changes and deletes the publishers of press, where code and name together make the
 * key. PressColumns sets the one order behind the list query, the values of an entry and the
 * indices in changed, so these must stay in step. Changes and deletes address a row by the key it
 * was read with and first compare it with that reading. SavePublisher turns the outcome of
 * WriteChecked into its own result, with the reason for a refusal noted by the check.
 */
#include "catalogaids/PressRecord.h"

#include "catalogaids/CatalogAidRules.h"
#include "core/LibDb.h"
#include "core/LoadedRows.h"
#include "core/Messages.h"

namespace {

// Counted from 0, so the twelfth name in PressColumns. It serves both to read entry.values and to
// search entry.changed; a column put in before country_code would shift it.
constexpr int kPressCountryValue = 11; // the country's place among the fourteen values

QString pressColumnList()
{
    return PressColumns().join(QLatin1Char(','));
}

// A change: the values the operator changed into the row as the register read it; an emptied value is
// one blank, as the register stores every empty value.
short writePublisherChange(const PublisherEntry& entry)
{
    QStringList columns;
    QVariantList values;
    // Both lists grow together, so each value stands at the place of its column: changed holding 1
    // and 11 writes press_name and country_code.
    for (const int i : entry.changed) {
        const QString& value = entry.values[i];
        columns << PressColumns()[i];
        values << (value.isEmpty() ? QStringLiteral(" ") : value);
    }
    return WriteChangedColumns(entry.loaded, columns, values);
}

} // namespace

const QStringList& PressColumns()
{
    static const QStringList columns { "press_code", "press_name", "press_address", "press_postcode", "press_tele",
        "press_fax", "press_ftp", "url", "press_email", "cont_address", "reg_date", "country_code", "area_code",
        "remark" };
    return columns;
}

QString PressKeyCondition(const QString& code, const QString& name)
{
    return QStringLiteral("press_code=") + QuoteSqlText(code) + QStringLiteral(" AND press_name=") + QuoteSqlText(name);
}

QString PressDescription(const QString& code, const QString& name)
{
    return QStringLiteral("出版社“%1 %2”").arg(code, name);
}

short LoadPublishers(ResultShape& publishers)
{
    return LIB_DB_SelectAsStored(
        QStringLiteral("SELECT ") + pressColumnList() + QStringLiteral(" FROM press ORDER BY press.press_code"),
        publishers);
}

PressKey PublisherKeyOf(const ResultShape& publishers, int i)
{
    // Positions 0 and 1 are press_code and press_name in PressColumns; SavePublisher reads the new
    // key from the same two places.
    return { publishers.text(0, i), publishers.text(1, i) };
}

LoadedRow PublisherRowOf(const ResultShape& publishers, int i)
{
    const PressKey key = PublisherKeyOf(publishers, i);
    return LoadedRowOf(
        QStringLiteral("press"), pressColumnList(), PressKeyCondition(key.code, key.name), publishers, i);
}

PublisherSaveResult SavePublisher(const PublisherEntry& entry)
{
    const bool change = !entry.isNew;
    const QString code = entry.values.value(0);
    const QString name = entry.values.value(1);
    const QString country = entry.values.value(kPressCountryValue);
    // WriteChecked tells only that a save was refused, so the check notes the reason here.
    // Registered is the starting value because the last test, the search for a taken key, sets
    // nothing itself.
    PublisherSaveResult refused = PublisherSaveResult::Registered;
    const auto check = [&](WriteRefusal& refusal) -> short {
        if (change) {
            const PressKey& key = entry.storedKey;
            if (RequireRowAsLoaded(entry.loaded, PressDescription(key.code, key.name), refusal) < 0)
                return -1;
            if (refusal) {
                refused = PublisherSaveResult::Vanished;
                return 0;
            }
        }
        // A change that leaves the country alone is not held up by it: a publisher whose country
        // has gone out of use can still get a new telephone number.
        if (entry.changed.contains(kPressCountryValue)
            && RequireRowStored(QStringLiteral("country_code"),
                   QStringLiteral("country_code=") + QuoteSqlText(country) + QStringLiteral(" AND code_use_flag='1'"),
                   QStringLiteral("国别“%1”").arg(entry.countryName), refusal)
                < 0)
            return -1;
        if (refusal) {
            refused = PublisherSaveResult::CountryGone;
            return 0;
        }
        // With its key unchanged, the publisher would find its own row below and be refused as
        // already registered. A change of the code or the name, even of one alone, does go on to
        // the search.
        if (change && code == entry.storedKey.code && name == entry.storedKey.name)
            return 0;
        return RequireNoRow(
            QStringLiteral("press"), PressKeyCondition(code, name), RefuseWith(QStringLiteral("ESC110")), refusal);
    };
    const auto writes = [&]() -> short {
        return change ? writePublisherChange(entry) : LIB_DB_CallProc(InsertPressCall(entry.values), 1);
    };
    switch (WriteChecked(check, writes)) {
    case GuardedWrite::Written:
        return PublisherSaveResult::Saved;
    case GuardedWrite::Refused:
        // The noted reason counts only for this outcome. After a failure it may still be the
        // starting value, so it is not used there.
        return refused;
    case GuardedWrite::Failed:
    case GuardedWrite::FailedClose:
        break;
    }
    return PublisherSaveResult::Failed;
}

GuardedWrite DeletePublisher(const ResultShape& publishers, int i)
{
    // The key and the row come from the same index of one reading, so the row deleted is the row
    // that was compared.
    const PressKey key = PublisherKeyOf(publishers, i);
    const LoadedRow loaded = PublisherRowOf(publishers, i);
    return WriteChecked(
        [&](WriteRefusal& refusal) {
            return RequireRowAsLoaded(loaded, PressDescription(key.code, key.name), refusal);
        },
        [&] {
            const QString sql = QStringLiteral(" DELETE FROM press WHERE press_code= ") + QuoteSqlText(key.code)
                + QStringLiteral(" AND press_name=") + QuoteSqlText(key.name);
            return LIB_DB_Execute(sql, 0);
        });
}
