#include "marc/Stopwords.h"

#include "core/TextHelpers.h"
#include "marc/IndexParams.h"

#include <QSet>
#include <QStringList>

namespace {

// The word and string lists as the filter uses them, split once instead of for every term. The lists
// they came from are kept beside them: shared copies, so the same data means the same lists (a change
// to a list makes new data), and equal text is checked when the data differ.
struct SplitLists
{
    QString wordSource;
    QString stringSource;
    QSet<QString> words; // the entries of the word list
    QString wordList; // the word list between commas, for a word that holds a comma itself
    QStringList strings; // the entries of the string list, trimmed, empty ones left out
    bool made = false;
};

bool sameText(QString& kept, const QString& now)
{
    if (kept.constData() == now.constData() && kept.size() == now.size())
        return true;
    if (kept != now)
        return false;
    kept = now; // the same text in other data: the next check is the quick one
    return true;
}

const SplitLists& splitLists()
{
    thread_local SplitLists lists;
    if (lists.made && sameText(lists.wordSource, gStopwords[0]) && sameText(lists.stringSource, gStopwords[1]))
        return lists;
    lists.wordSource = gStopwords[0];
    lists.stringSource = gStopwords[1];
    const QStringList entries = lists.wordSource.split(u',');
    lists.words = QSet<QString>(entries.cbegin(), entries.cend());
    lists.wordList = u',' + lists.wordSource + u',';
    lists.strings.clear();
    for (const QString& raw : lists.stringSource.split(u',')) {
        const QString entry = TrimBlanks(raw);
        if (!entry.isEmpty())
            lists.strings << entry;
    }
    lists.made = true;
    return lists;
}

// The text less every character of either set; the text itself when it holds none of them.
QString withoutCharacters(const QString& text, const QString& first, const QString& second)
{
    const auto listed = [&](QChar c) { return first.contains(c) || second.contains(c); };
    qsizetype i = 0;
    while (i < text.size() && !listed(text[i]))
        ++i;
    if (i == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(i));
    for (++i; i < text.size(); ++i) {
        if (!listed(text[i]))
            out += text[i];
    }
    return out;
}

// Whether the upper-case form of a word is an entry of the list. A word holding a comma would span
// several entries, as a search of the list between commas finds it.
bool listedWord(const SplitLists& lists, QStringView word)
{
    const QString upper = word.toString().toUpper();
    if (upper.contains(u','))
        return lists.wordList.contains(u',' + upper + u',');
    return lists.words.contains(upper);
}

// Words split at runs of blanks; a word is dropped when its upper-case form is an entry of the list.
// The kept words joined by single blanks (none kept: a null text).
QString withoutListedWords(const QString& text, const SplitLists& lists)
{
    QString kept;
    ForEachWord(text, [&](QStringView word) {
        if (listedWord(lists, word))
            return;
        if (!kept.isEmpty())
            kept += u' ';
        kept += word;
    });
    return kept;
}

// Each entry in turn, every occurrence from left to right; the search goes on where the removal was.
QString withoutListedStrings(QString text, const QStringList& strings)
{
    for (const QString& entry : strings) {
        qsizetype at = 0;
        while ((at = text.indexOf(entry, at)) >= 0)
            text.remove(at, entry.size());
    }
    return text;
}

} // namespace

QString ApplyStopwords(const QString& text)
{
    QString t = TrimBlanks(text);
    if (t.isEmpty())
        return QString();
    const SplitLists& lists = splitLists();
    t = withoutCharacters(t, gStopwords[2], gStopwords[3]);
    t = withoutListedWords(TrimBlanks(t), lists);
    return withoutListedStrings(t, lists.strings);
}
