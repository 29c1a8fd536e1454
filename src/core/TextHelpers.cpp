/*
 * Trims and splits text, replaces parts of it, reads numbers out of it and rewrites dates. The
 * routines that consume text piece by piece hand the rest back through their reference parameter,
 * so a caller can loop until it is empty. BlankTrimmedRange sets the limits for both TrimBlanks
 * and NormalizeSpaces, and ExtractNumber relies on IsNumericKey and LeadingNumber.
 */
#include "core/TextHelpers.h"

#include "platform/text/Gbk.h"

#include <QDate>

#include <cmath>

std::pair<qsizetype, qsizetype> BlankTrimmedRange(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    // The test against b makes a text of blanks alone end as an empty range, with b equal to e.
    while (e > b && text[e - 1] == u' ')
        --e;
    return { b, e };
}

QString TrimBlanks(const QString& text)
{
    const auto [b, e] = BlankTrimmedRange(text);
    return text.mid(b, e - b);
}

QString NormalizeSpaces(const QString& text)
{
    const auto [b, e] = BlankTrimmedRange(text);
    if (b == e)
        return QStringLiteral("");
    // A run of blanks inside the text, [i, j), has a character on either side; it becomes one blank
    // unless either of them is double-byte. Index terms pass through here twice each, and most are
    // already in this form: they come back as they are, without a copy.
    const auto keptRun = [&text](qsizetype i, qsizetype j) {
        return gbk::charByteLength(text[i - 1].unicode()) != 2 && gbk::charByteLength(text[j].unicode()) != 2;
    };
    // Needs no bounds check: the character before e is not a blank, so a run that starts before e
    // ends before e.
    const auto runEnd = [&text](qsizetype i) {
        while (text[i] == u' ')
            ++i;
        return i;
    };
    // Looks for the first run that has to change. On a break i stands on that run's first blank,
    // so all before it can be copied as it is.
    qsizetype i = b;
    for (; i < e; ++i) {
        if (text[i] != u' ')
            continue;
        const qsizetype j = runEnd(i);
        if (j - i > 1 || !keptRun(i, j))
            break;
        i = j - 1;
    }
    if (i == e)
        return b == 0 && e == text.size() ? text : text.mid(b, e - b);
    QString out;
    out.reserve(e - b);
    out.append(QStringView(text).mid(b, i - b));
    for (; i < e; ++i) {
        if (text[i] != u' ') {
            out += text[i];
            continue;
        }
        // "a  b 中 c" becomes "a b中c": the double blank shrinks to one, and both blanks beside 中
        // go.
        const qsizetype j = runEnd(i);
        if (keptRun(i, j))
            out += u' ';
        i = j - 1;
    }
    return out;
}

QString ReplaceText(const QString& text, const QString& find, const QString& replacement, int& start)
{
    if (text.isEmpty() || find.isEmpty())
        return text;
    if (start == 0)
        start = 1;
    QString out = text;
    qsizetype from = start - 1;
    while (true) {
        // The guard ends the search once from has reached the end of the text, as after a
        // replacement of the last characters.
        const qsizetype at = from < out.size() ? out.indexOf(find, from) : -1;
        if (at < 0) {
            start = 0;
            return out;
        }
        out.replace(at, find.size(), replacement);
        // Going on behind the inserted text keeps a replacement that contains find, such as "a" by
        // "aa", from running for ever.
        from = at + replacement.size();
        start = int(from + 1);
    }
}

QString PopToken(QString& text, const QString& separator)
{
    // An empty separator would match at 0 and never shorten the text, so it takes the whole text
    // instead.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(at);
    text = text.mid(at + separator.size());
    return head;
}

QString PopWord(QString& text)
{
    // Trimming first keeps a leading blank from giving an empty word. The rest may begin with
    // blanks again; the next call removes them.
    text = TrimBlanks(text);
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(blank);
    text = text.mid(blank + 1);
    return head;
}

bool IsNumericKey(int keyCode)
{
    return keyCode == 8 || keyCode == 13 || keyCode == 46 || (keyCode >= 48 && keyCode <= 57);
}

bool IsDoubleByteChar(const QString& ch)
{
    if (ch.isEmpty())
        return false;
    return gbk::byteLength(ch) == 2;
}

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool dot = false;
    bool digits = false;
    while (i < text.size()) {
        // isDigit() accepts the digits of other scripts too; the limit keeps the run to ASCII.
        if (text[i].isDigit() && text[i].unicode() < 128) {
            digits = true;
        } else if (text[i] == u'.' && !dot) {
            dot = true;
        } else {
            break;
        }
        ++i;
    }
    // A sign or a dot without a digit, such as "-" or ".", is no number.
    if (!digits)
        return 0;
    return text.mid(start, i - start).toDouble();
}

double ExtractNumber(const QString& text)
{
    QString run;
    for (QChar c : text) {
        // No sign passes IsNumericKey, so "-5" gives 5.
        const bool accepted = c.unicode() < 128 && IsNumericKey(c.unicode());
        if (accepted)
            run += c;
        else if (!run.isEmpty())
            break;
    }
    // Both pass IsNumericKey and can stand inside the run: "1\r2" reads as 12.
    run.remove(u'\b');
    run.remove(u'\r');
    if (run.isEmpty())
        return 0;
    bool whole = false;
    const double value = run.toDouble(&whole);
    if (!whole)
        return LeadingNumber(run);
    // "0.00": two decimals, halves away from zero.
    return std::round(value * 100.0 + (value >= 0 ? 1e-9 : -1e-9)) / 100.0;
}

QString NormalizeDateText(const QString& dateText, const QString& format)
{
    QString t = dateText;
    // Must be tested before the text ahead of the first digit is cut away.
    const bool era = t.startsWith(QStringLiteral("民国")) || t.startsWith(QStringLiteral("民國"));

    qsizetype firstDigit = 0;
    while (firstDigit < t.size() && !(t[firstDigit] >= u'0' && t[firstDigit] <= u'9'))
        ++firstDigit;
    if (firstDigit < t.size())
        t = t.mid(firstDigit);
    qsizetype end = 0;
    while (end < t.size()
           && ((t[end] >= u'0' && t[end] <= u'9') || t[end] == u'.' || t[end] == u'-' || t[end] == u'/'))
        ++end;
    t.truncate(end);
    if (t.isEmpty())
        return QStringLiteral("");

    // Two digits are a year: 51 to 99 become 1951 to 1999, 00 to 50 become 2000 to 2050, and an
    // era year counts from 1911, so 98 gives 98 + 1911 = 2009.
    if (t.size() == 2) {
        const int v = t.toInt();
        if (era)
            t = QString::number(v + 1911);
        else
            t = (v > 50 ? QStringLiteral("19") : QStringLiteral("20")) + t;
    }
    // A bare year gets its month here and its day, 1, below: "2009" ends as 2009-01-01.
    if (t.size() == 4)
        t += QStringLiteral("-01");
    for (QChar& c : t) {
        if (!(c >= u'0' && c <= u'9'))
            c = u'-';
    }

    const QStringList parts = t.split(u'-', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return dateText;
    const int year = parts[0].toInt();
    const int month = parts[1].toInt();
    const int day = parts.size() > 2 ? parts[2].toInt() : 1;
    const QDate date(year, month, day);
    // A day the form "yyyy" cannot hold (year 10000 on) stays as it came, as one that is no day does:
    // never cut to the format's length.
    if (!date.isValid() || year > 9999)
        return dateText;

    // Each placeholder gives way to as many characters as it has, since the year has at most four
    // digits here.
    QString out = format;
    out.replace(QLatin1String("yyyy"), QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
    out.replace(QLatin1String("mm"), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
    out.replace(QLatin1String("dd"), QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')));
    return out.left(format.size());
}
