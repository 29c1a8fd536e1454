// The field help of the loan-rule editor (CFG/sys/ruleedit.txt): the file read as the editor reads
// it, each entry split into the title and the text of the help panel.
#include "FuzzSupport.h"

#include "loanrules/LoanRuleRecord.h"

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteFile(QStringLiteral("CFG/sys/ruleedit.txt"), QByteArrayView(data, qsizetype(size)));
    FUZZ_CHECK(path == loanrules::RuleHelpFilePath(), loanrules::RuleHelpFilePath());
    const QStringList entries = loanrules::ReadRuleHelp(path);
    FUZZ_CHECK(entries.size() == loanrules::kRuleHelpEntries, QString::number(entries.size()));
    for (const QString& entry : entries) {
        FUZZ_CHECK(!entry.contains(u'\n') && !entry.contains(u'\r'), QStringLiteral("an entry holds a line break"));
        const loanrules::HelpTexts texts = loanrules::SplitHelpEntry(entry);
        FUZZ_CHECK(texts.title + texts.text == entry, entry);
    }
    return 0;
}
