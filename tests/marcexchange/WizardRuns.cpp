/*
 * Sets the wizard's shared choices, runs the import on them and builds records for it to read. The
 * run replaces just the two paths in the global MarcExchangeParam, so the stamps must be chosen
 * before it. The builders keep no state between calls.
 */
#include "WizardRuns.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcJobRun.h"
#include "platform/text/Gbk.h"

void ChooseTestWizardStamps()
{
    ExchangeParams& p = MarcExchangeParam;
    // Clears what an earlier run left, its paths included.
    p = ExchangeParams();
    p.MarcType = QStringLiteral("C");
    p.DocTypeCode = QStringLiteral("06");
    p.LangCode = QStringLiteral("chi");
    p.CountryCode = QStringLiteral("CN");
    p.UseFlag = QStringLiteral("3");
}

ImportProgress RunWizardImport(const QString& file, const QString& folder)
{
    // Both paths are set on each run, so an earlier folder can't linger beside a new file.
    MarcExchangeParam.ImportFile = file;
    MarcExchangeParam.ImportDir = folder;
    MarcJobRun run(nullptr, {}, nullptr);
    return ImportMarcFiles(run);
}

QList<TestField> WizardHoldingsFields(const QString& token)
{
    QString copy = QStringLiteral("  ");
    const QStringList values { QStringLiteral("P") + token, QStringLiteral("A"), QStringLiteral("K") + token,
        QStringLiteral("B") + token, QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("25.00"),
        QStringLiteral("2024"), QStringLiteral("v.1"), QStringLiteral("2024-03-01"), QStringLiteral("02"),
        QStringLiteral("CD"), QString() };
    // Position picks the subfield: 13 values fill a to m, so inserting one shifts those after it.
    for (int i = 0; i < values.size(); ++i)
        copy += Sub(QChar(u'a' + i), values[i]);
    return { { QStringLiteral("905"),
                 QStringLiteral("  ") + Sub(u'a', QStringLiteral("K") + token) + Sub(u'b', QStringLiteral("01"))
                     + Sub(u'c', QStringLiteral("01")) + Sub(u'd', QStringLiteral("02"))
                     + Sub(u'f', QStringLiteral("1")) },
        { QStringLiteral("906"), copy } };
}

QByteArray NumberedWizardRecord(int n, bool refused)
{
    QList<TestField> fields { { QStringLiteral("001"), RecNo(n) },
        { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("题名%1").arg(n)) } };
    // For n = 4102 this adds K4102/1 with an empty class, then K4102/2 with class 01.
    if (refused)
        for (const QString& cls : { QString(), QStringLiteral("01") })
            fields << TestField { QStringLiteral("905"),
                QStringLiteral("  ") + Sub(u'a', QStringLiteral("K%1/%2").arg(n).arg(cls.isEmpty() ? 1 : 2))
                    + Sub(u'b', cls) + Sub(u'c', QStringLiteral("01")) + Sub(u'd', QStringLiteral("02"))
                    + Sub(u'f', QStringLiteral("1")) };
    // The line break keeps one record a line, which tests counting lines rely on.
    return gbk::encode(BuildIso(fields, QStringLiteral("00000nam0 2200000   450 "))) + "\r\n";
}
