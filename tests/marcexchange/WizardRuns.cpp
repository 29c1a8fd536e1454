#include "WizardRuns.h"

#include "marcexchange/MarcExchangeParam.h"
#include "marctools/MarcJobRun.h"

void ChooseTestWizardStamps()
{
    ExchangeParams& p = MarcExchangeParam;
    p = ExchangeParams();
    p.MarcType = QStringLiteral("C");
    p.DocTypeCode = QStringLiteral("06");
    p.LangCode = QStringLiteral("chi");
    p.CountryCode = QStringLiteral("CN");
    p.UseFlag = QStringLiteral("3");
}

ImportProgress RunWizardImport(const QString& file, const QString& folder)
{
    MarcExchangeParam.ImportFile = file;
    MarcExchangeParam.ImportDir = folder;
    MarcJobRun run(nullptr, {}, nullptr);
    return ImportMarcFiles(run);
}
