// The field help of the loan-rule editor (CFG/sys/ruleedit.txt): the file read as the editor reads
// it, each entry split into the title and the text of the help panel. What it gives is held to a
// reading of the format made here: GBK lines broken at CR LF, CR or LF; a line's index is the number
// its first two characters begin with, blanks around them aside; the first line without one, or with
// one past the last field, ends the reading; the entry is what follows the line's first "：", or the
// whole line without one, a later line of the same index taking its place.
#include "FuzzSupport.h"

#include "loanrules/LoanRuleRecord.h"
#include "platform/text/Gbk.h"

namespace {

QStringList entriesOf(QByteArrayView bytes)
{
    QStringList entries(loanrules::kRuleHelpEntries);
    const QString text = gbk::decode(bytes);
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.sliced(start, end - start);
        start = end + (text.mid(end, 2) == QLatin1String("\r\n") ? 2 : 1);
        QStringView head = QStringView(line).first(qMin<qsizetype>(2, line.size()));
        while (!head.isEmpty() && head.front().isSpace())
            head = head.sliced(1);
        int index = -1;
        for (qsizetype i = 0; i < head.size() && head[i] >= u'0' && head[i] <= u'9'; ++i)
            index = (index < 0 ? 0 : index * 10) + (head[i].unicode() - u'0');
        if (index < 0 || index >= loanrules::kRuleHelpEntries)
            break;
        const qsizetype colon = line.indexOf(u'：');
        entries[index] = colon < 0 ? line : line.mid(colon + 1);
    }
    return entries;
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::WriteFile(QStringLiteral("CFG/sys/ruleedit.txt"), QByteArrayView());
    FUZZ_CHECK(path == loanrules::RuleHelpFilePath(), loanrules::RuleHelpFilePath());
    fuzz::RewriteFile(path, bytes);
    const QStringList entries = loanrules::ReadRuleHelp(path);
    const QStringList expected = entriesOf(bytes);
    for (qsizetype i = 0; i < qMax(entries.size(), expected.size()); ++i)
        FUZZ_CHECK(entries.value(i) == expected.value(i) && entries.size() == expected.size(),
            QStringLiteral("entry %1 reads \"%2\", the file says \"%3\"")
                .arg(i)
                .arg(entries.value(i), expected.value(i)));
    for (const QString& entry : entries) {
        const loanrules::HelpTexts texts = loanrules::SplitHelpEntry(entry);
        const qsizetype colon = entry.indexOf(u'：');
        FUZZ_CHECK(
            texts.title == (colon < 0 ? QString() : entry.left(colon + 1)) && texts.title + texts.text == entry, entry);
    }
    return 0;
}
