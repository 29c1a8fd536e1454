#include "marc/IndexTerms.h"

#include "core/LibDb.h"
#include "core/TextHelpers.h"
#include "marc/ByteCuts.h"
#include "marc/FieldCursor.h"
#include "marc/IndexParams.h"
#include "marc/Stopwords.h"

#include <QStringList>

#include <array>
#include <utility>
#include <vector>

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

// One field reference of an index group and what its terms take, as the parameters say.
struct ReferencePlan
{
    QString grp;
    QString ref;
    QString field; // the first four characters of the reference, which the rows store
    bool stopwordGroup = false;
    bool shortKey = false; // CNMARC: a short key beside the term, whose blanks go
    bool titleKey = false; // USMARC: a short key beside the term
    bool year = false; // USMARC 260c: the year's number
    bool linking = false; // CNMARC: a subfield embedded in a linking field
    bool pair = false; // two subfields read as one value
};

// The references of every MARC type in the order of their groups, worked out once for the parameters
// in force instead of splitting their lists again for every record. The parameters it was made from
// are kept with it as shared copies: while they share their data with those in force nothing can have
// changed; otherwise what derivation reads of them is compared, and the plan made again when it differs.
class DerivationPlan
{
public:
    const std::vector<ReferencePlan>& references(int typeIndex)
    {
        if (!current())
            make();
        return m_types[typeIndex];
    }

private:
    bool current()
    {
        if (!m_made || m_rows != gIdxParamRows || m_params.size() != gIdxParams.size()
            || m_shortGroups != gShortIdxGroups)
            return false;
        if (m_params.constData() == gIdxParams.constData())
            return true;
        for (int row = 0; row < m_rows && row < m_params.size(); ++row) {
            for (int t = 0; t < kMarcTypeCount; ++t) {
                const MarcIndexGroup& kept = std::as_const(m_params)[row][t];
                const MarcIndexGroup& now = std::as_const(gIdxParams)[row][t];
                if (kept.grp != now.grp || kept.fields != now.fields || kept.stopword_flag != now.stopword_flag)
                    return false;
            }
        }
        m_params = gIdxParams; // the same parameters in other data: the next check is the quick one
        return true;
    }

    void make()
    {
        m_params = gIdxParams;
        m_rows = gIdxParamRows;
        m_shortGroups = gShortIdxGroups;
        for (int t = 0; t < kMarcTypeCount; ++t) {
            std::vector<ReferencePlan>& plan = m_types[t];
            plan.clear();
            for (int row = 0; row < m_rows && row < m_params.size(); ++row) {
                const MarcIndexGroup& group = std::as_const(m_params)[row][t]; // read, never detached
                const bool stopwordGroup = IsStopwordGroup(group.grp);
                const bool shortKey = t == 0 && hasShortKey(group.grp);
                for (const QString& ref : group.fields.split(u',')) {
                    if (ref.isEmpty())
                        continue;
                    ReferencePlan p;
                    p.grp = group.grp;
                    p.ref = ref;
                    p.field = ref.left(4);
                    p.stopwordGroup = stopwordGroup;
                    p.shortKey = shortKey;
                    p.titleKey = t == 1 && (ref == kTitleKeyRefs[0] || ref == kTitleKeyRefs[1]);
                    p.year = t == 1 && ref == QLatin1String("260c");
                    p.linking = t == 0 && IsLinkingReference(ref);
                    p.pair = !p.linking && ref.contains(u'+');
                    plan.push_back(std::move(p));
                }
            }
        }
        m_made = true;
    }

    bool m_made = false;
    MarcGroupTable m_params;
    short m_rows = 0;
    QString m_shortGroups;
    std::array<std::vector<ReferencePlan>, kMarcTypeCount> m_types;
};

// The plan in force for this thread's derivations.
DerivationPlan& derivationPlan()
{
    thread_local DerivationPlan plan;
    return plan;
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

// Whether a text is empty or blanks alone.
bool isBlank(QStringView text)
{
    const auto [first, last] = BlankTrimmedRange(text);
    return first == last;
}

// The values of one reference: pair, linking or plain; it ends at the first empty value.
class ValueReader
{
public:
    ValueReader(const MarcRecord& record, const ReferencePlan& plan)
        : m_record(record)
        , m_plan(plan)
    {
        if (plan.pair) {
            ResetMarcCursor();
            const QString first = TrimBlanks(NextSubfieldValue(record, QStringView(plan.ref).left(4)));
            ResetMarcCursor();
            const QString second = TrimBlanks(NextSubfieldValue(record, QStringView(plan.ref).right(4)));
            m_pairValue = first + u' ' + second;
        }
        ResetMarcCursor();
    }

    QString next()
    {
        if (m_plan.linking)
            return GetEmbeddedSubfield(m_record, m_plan.ref);
        if (m_plan.pair)
            return std::exchange(m_pairValue, QString());
        return NextSubfieldValue(m_record, m_plan.ref);
    }

private:
    const MarcRecord& m_record;
    const ReferencePlan& m_plan;
    QString m_pairValue;
};

// The entries of one reference; appends them to out.
void deriveReference(
    const MarcRecord& record, const ReferencePlan& plan, bool filtered, std::vector<MarcIndexEntry>& out)
{
    ValueReader reader(record, plan);
    while (true) {
        const QString value = reader.next();
        if (isBlank(value))
            return;
        QString term = NormalizeSpaces(value);
        QString key;
        if (plan.shortKey) {
            key = BuildWordKey(term, 0);
            term.remove(u' ');
        } else if (plan.titleKey) {
            key = BuildWordKey(term, 1);
        }
        if (filtered) {
            term = ApplyStopwords(term);
            if (isBlank(term))
                return;
        }
        term = NormalizeSpaces(term);
        if (plan.year)
            term = yearNumber(term);
        out.push_back({ plan.grp, plan.field, finished(term) });
        key = finished(key);
        if (!key.isEmpty())
            out.push_back({ plan.grp, plan.field, key });
    }
}

} // namespace

QString BuildWordKey(const QString& text, int typeIndex)
{
    const QString& mode = gShortIdxModes[typeIndex == 1 ? 1 : 0];
    if (text.isEmpty() || mode.isEmpty())
        return QString();
    QString key;
    int n = 0; // words so far
    ForEachWord(text, [&](QStringView word) {
        if (++n == 1)
            key = QStringLiteral(""); // a key that takes nothing of its words is empty, not null
        const QChar c = n <= 4 && n <= mode.size() ? mode[n - 1] : QChar();
        if (c == u'A')
            key += word;
        else if (c.isDigit() && c.unicode() < 128)
            key += word.left(c.unicode() - u'0');
        else
            key += word.left(1);
    });
    return key;
}

std::vector<MarcIndexEntry> DeriveIndexTerms(const MarcRecord& record, StopwordScope scope)
{
    DerivationPlan& plan = derivationPlan();
    std::vector<MarcIndexEntry> out;
    const int t = GetMarcTypeIndex(record);
    const bool covered = scopeCovers(scope, t);
    for (const ReferencePlan& ref : plan.references(t))
        deriveReference(record, ref, covered && ref.stopwordGroup, out);
    return out;
}

bool IndexTermsMayRead(const MarcRecord& record, QStringView tag)
{
    for (const ReferencePlan& ref : derivationPlan().references(GetMarcTypeIndex(record))) {
        if (ref.ref.contains(tag))
            return true;
    }
    return false;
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
