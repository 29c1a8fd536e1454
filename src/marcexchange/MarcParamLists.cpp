/*
 * Builds the five choice lists and reads them back. Each list is filled from a code cache or from
 * name and code pairs, then closed by one shared step that adds the any entry and picks the
 * default. The name is what shows, the code travels as item data, and ChosenCode returns that
 * code.
 */
#include "marcexchange/MarcParamLists.h"

#include "core/CodeTables.h"
#include "core/ResultShape.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

// Runs after the entries are in: rows counts them without the any entry, so the default never
// lands on that one. With defaultRow 3 and 2 rows, row 1 is selected. With no rows the index is
// set to -1 explicitly, since Qt selects the first item added to an empty list, here the any
// entry.
void finish(QComboBox* list, const QString& anyText, int defaultRow, int rows)
{
    if (!anyText.isEmpty())
        list->addItem(anyText, QString());
    list->setCurrentIndex(rows == 0 ? -1 : qMin(defaultRow, rows - 1));
}

void fillFromCache(QComboBox* list, const ResultShape& cache, int defaultRow, const QString& anyText)
{
    // The cache is read column first: column 1 is the name, column 0 the code.
    for (int i = 0; i < cache.recordCount(); ++i)
        list->addItem(cache.text(1, i), cache.text(0, i));
    finish(list, anyText, defaultRow, cache.recordCount());
}

void fillFromPairs(
    QComboBox* list, const QList<std::pair<QString, QString>>& entries, int defaultRow, const QString& anyText)
{
    for (const auto& [name, code] : entries)
        list->addItem(name, code);
    finish(list, anyText, defaultRow, int(entries.size()));
}

QComboBox* makeList(const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

} // namespace

QStringList MarcParamLists::texts() const
{
    return { cboMarcType->currentText(), cboDocType->currentText(), cboCountryCode->currentText(),
        cboLangCode->currentText(), cboUseFlag->currentText() };
}

MarcParamLists MakeMarcParamLists(
    QWidget* parent, const QList<std::pair<QString, QString>>& useFlags, const QString& anyText)
{
    MarcParamLists l;
    l.cboMarcType = makeList("cboMarcType", parent);
    l.cboDocType = makeList("cboDocType", parent);
    l.cboCountryCode = makeList("cboCountryCode", parent);
    l.cboLangCode = makeList("cboLangCode", parent);
    l.cboUseFlag = makeList("cboUseFlag", parent);
    // Made without a parent: the caller has to install the form in a widget or another layout.
    l.form = new QFormLayout;
    l.form->addRow(QStringLiteral("MARC类型："), l.cboMarcType);
    l.form->addRow(QStringLiteral("文献类型："), l.cboDocType);
    l.form->addRow(QStringLiteral("国家代码："), l.cboCountryCode);
    l.form->addRow(QStringLiteral("语言代码："), l.cboLangCode);
    l.form->addRow(QStringLiteral("MARC状态："), l.cboUseFlag);

    // These codes differ only in case ("C" and "c"), so they must be compared case-sensitively.
    fillFromPairs(l.cboMarcType,
        { { QStringLiteral("CN"), QStringLiteral("C") }, { QStringLiteral("US"), QStringLiteral("U") },
            { QStringLiteral("CN规范"), QStringLiteral("c") }, { QStringLiteral("US规范"), QStringLiteral("u") } },
        0, anyText);
    fillFromCache(l.cboDocType, gDocTypes, 1, anyText);
    fillFromCache(l.cboCountryCode, gCountries, 2, anyText);
    fillFromCache(l.cboLangCode, gLanguages, 0, anyText);
    fillFromPairs(l.cboUseFlag, useFlags, 3, anyText);
    return l;
}

QString ChosenCode(const QComboBox* list)
{
    // The any entry also yields an empty string, so a caller cannot tell it from no selection.
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}
