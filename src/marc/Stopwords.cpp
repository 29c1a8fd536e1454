#include "marc/Stopwords.h"

#include "core/TextHelpers.h"
#include "marc/IndexParams.h"

#include <QStringList>

namespace {

QString withoutCharacters(const QString& text, const QString& set)
{
    if (set.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!set.contains(c))
            out += c;
    }
    return out;
}

// Words split at runs of blanks; a word is dropped when its upper-case form is an entry of the list.
QString withoutListedWords(const QString& text, const QString& wordList)
{
    const QString list = u',' + wordList + u',';
    QStringList kept;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!list.contains(u',' + word.toUpper() + u','))
            kept << word;
    }
    return TrimBlanks(kept.join(u' '));
}

// Each entry in turn, every occurrence from left to right; the search goes on where the removal was.
QString withoutListedStrings(QString text, const QString& stringList)
{
    for (const QString& raw : stringList.split(u',')) {
        const QString entry = TrimBlanks(raw);
        if (entry.isEmpty())
            continue;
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
    t = withoutCharacters(t, gStopwords[2]);
    t = withoutCharacters(t, gStopwords[3]);
    t = withoutListedWords(TrimBlanks(t), gStopwords[0]);
    return withoutListedStrings(t, gStopwords[1]);
}
