#include "marc/IndexTerms.h"

#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "marc/ByteCuts.h"
#include "marc/FieldCursor.h"
#include "marc/IndexParams.h"
#include "marc/Stopwords.h"

#include <QStringList>

std::vector<std::pair<QString, QString>> gCharVariants;

namespace {

// The USMARC references whose terms also get a short key.
const QString kTitleKeyRefs[] = { QStringLiteral("245a"), QStringLiteral("111a") };

bool scopeCovers(StopwordScope scope, int typeIndex)
{
    return scope == StopwordScope::EveryType || typeIndex == 0 || typeIndex == 1;
}

// Whether a CNMARC group gets a short key: listed among the short-index groups (codes held as two
// characters, as the groups are), and not "02".
bool hasShortKey(const QString& grp)
{
    if (grp == QLatin1String("02"))
        return false;
    for (const QString& code : gShortIdxGroups.split(u',', Qt::SkipEmptyParts)) {
        if (code.leftJustified(2, u' ', true) == grp)
            return true;
    }
    return false;
}

// The number a year value holds (c1998. gives 1998), without trailing zeros; 0 when it holds none.
QString yearNumber(const QString& term)
{
    QString n = QString::number(ExtractNumber(term), 'f', 2);
    while (n.endsWith(u'0'))
        n.chop(1);
    if (n.endsWith(u'.'))
        n.chop(1);
    return n;
}

QString finished(const QString& text)
{
    return text.left(FitCharsToBytes(text, gIdxContLen)).toUpper();
}

// The values of one reference: pair, linking or plain; it ends at the first empty value.
class ValueReader
{
public:
    ValueReader(const MarcRecord& record, const QString& ref, int typeIndex)
        : m_record(record)
        , m_ref(ref)
        , m_linking(typeIndex == 0 && IsLinkingReference(ref))
        , m_pair(!m_linking && ref.contains(u'+'))
    {
        if (m_pair) {
            ResetMarcCursor();
            const QString first = TrimBlanks(NextSubfieldValue(record, ref.left(4)));
            ResetMarcCursor();
            const QString second = TrimBlanks(NextSubfieldValue(record, ref.right(4)));
            m_pairValue = first + u' ' + second;
        }
        ResetMarcCursor();
    }

    QString next()
    {
        if (m_linking)
            return GetEmbeddedSubfield(m_record, m_ref);
        if (m_pair)
            return std::exchange(m_pairValue, QString());
        return NextSubfieldValue(m_record, m_ref);
    }

private:
    const MarcRecord& m_record;
    QString m_ref;
    bool m_linking;
    bool m_pair;
    QString m_pairValue;
};

// The entries of one reference of group grp; appends them to out.
void deriveReference(const MarcRecord& record, const QString& grp, const QString& ref, int typeIndex,
    StopwordScope scope, std::vector<MarcIndexEntry>& out)
{
    const QString field = ref.left(4);
    const bool shortKey = typeIndex == 0 && hasShortKey(grp);
    const bool titleKey = typeIndex == 1 && (ref == kTitleKeyRefs[0] || ref == kTitleKeyRefs[1]);
    const bool filtered = scopeCovers(scope, typeIndex) && IsStopwordGroup(grp);
    const bool year = typeIndex == 1 && ref == QLatin1String("260c");
    ValueReader reader(record, ref, typeIndex);
    while (true) {
        const QString value = reader.next();
        if (TrimBlanks(value).isEmpty())
            return;
        QString term = NormalizeSpaces(value);
        QString key;
        if (shortKey) {
            key = BuildWordKey(term, 0);
            term.remove(u' ');
        } else if (titleKey) {
            key = BuildWordKey(term, 1);
        }
        if (filtered) {
            term = ApplyStopwords(term);
            if (TrimBlanks(term).isEmpty())
                return;
        }
        term = NormalizeSpaces(term);
        if (year)
            term = yearNumber(term);
        out.push_back({ grp, field, finished(term) });
        key = finished(key);
        if (!key.isEmpty())
            out.push_back({ grp, field, key });
    }
}

} // namespace

QString BuildWordKey(const QString& text, int typeIndex)
{
    const QString& mode = gShortIdxModes[typeIndex == 1 ? 1 : 0];
    if (text.isEmpty() || mode.isEmpty())
        return QString();
    QString rest = text;
    QString key;
    for (int i = 1;; ++i) {
        const QString word = PopWord(rest);
        if (word.isEmpty())
            return key;
        const QChar c = i <= 4 && i <= mode.size() ? mode[i - 1] : QChar();
        if (c == u'A')
            key += word;
        else if (c.isDigit() && c.unicode() < 128)
            key += word.left(c.unicode() - u'0');
        else
            key += word.left(1);
    }
}

std::vector<MarcIndexEntry> DeriveIndexTerms(const MarcRecord& record, StopwordScope scope)
{
    std::vector<MarcIndexEntry> out;
    const int t = GetMarcTypeIndex(record);
    for (int row = 0; row < gIdxParamRows && row < gIdxParams.size(); ++row) {
        const MarcIndexGroup& group = gIdxParams[row][t];
        for (const QString& ref : group.fields.split(u',')) {
            if (!ref.isEmpty())
                deriveReference(record, group.grp, ref, t, scope, out);
        }
    }
    return out;
}

namespace {

// The replacement of one character by the variant pairs; the character itself when no pair lists it.
QString foldedChar(QChar c)
{
    for (const auto& [replacement, set] : gCharVariants) {
        for (QChar listed : set) {
            if (c == listed)
                return replacement;
            if (c == listed.toLower())
                return replacement.toLower();
        }
    }
    return QString(c);
}

} // namespace

QString FoldCharVariants(const QString& term, bool* changed)
{
    *changed = false;
    if (!gUnicodeMarc || gCharVariants.empty())
        return term;
    QString out;
    out.reserve(term.size());
    for (QChar c : term)
        out += foldedChar(c);
    *changed = out != term;
    return out;
}
