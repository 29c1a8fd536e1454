/*
 * Keeps an INI file in memory as its decoded lines and answers each lookup by scanning them, so
 * comments, blank lines and text it does not understand survive an edit. A lookup finds the
 * section's header line first and then the key below it, while edits replace, insert or remove
 * lines. Nothing reaches the disk until save joins the lines, encodes them as GBK and writes the
 * whole file. The free functions at the end serve one-off use, and the changing ones hold the
 * file's lock from the read to the write.
 */
#include "platform/profile/PrivateProfile.h"

#include "platform/files/SharedFileLock.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>

namespace {

// The name is what lies between the leading "[" and the first "]", so " [ Main ] ; note" gives
// "Main". "[]" is a header too, with an empty name.
bool isHeader(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.contains(u']'))
        return false;
    if (name)
        *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(u';');
}

// The first "=" splits the line: "a=b=c" gives the key "a" and the value "b=c". The outputs are
// written only when the line holds a key.
bool splitKey(const QString& line, QString* key, QString* value)
{
    if (isComment(line) || isHeader(line))
        return false;
    const int eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QString unquote(const QString& v)
{
    // The size check keeps a lone quote, which is its own first and last character, from passing
    // as a pair.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

PrivateProfile::PrivateProfile(QString fileName)
    : m_fileName(std::move(fileName))
{
    reload();
}

// A missing file counts as success and leaves no lines, so a save can create it. On false the
// lines are already cleared, so the caller must not save afterwards.
bool PrivateProfile::reload()
{
    m_lines.clear();
    QFile f(m_fileName);
    m_exists = f.exists();
    if (!m_exists)
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.contains("\r\n"))
        m_eol = QStringLiteral("\r\n");
    QString text = gbk::decode(bytes);
    // CRLF has to go first: replacing single CRs before it would make two line breaks of each
    // CRLF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    m_lines = text.split(u'\n');
    // Text ending in a line break splits into one empty string too many ("a\n" gives "a" and "").
    // Kept, it would add a blank line on every load and save.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
    return true;
}

bool PrivateProfile::save(QString* error, bool ownerOnly) const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + m_eol;
    // The file is GBK: a character GBK lacks would come back as "?", so nothing is written.
    QByteArray bytes;
    qsizetype missing = -1;
    if (!gbk::encodeExact(text, bytes, &missing)) {
        if (error) {
            *error = QStringLiteral("%1不能写入：字符%2在GBK中没有，配置文件存不下它。")
                         .arg(QDir::toNativeSeparators(m_fileName), gbk::describeChar(text, missing));
        }
        return false;
    }
    QString why;
    if (!WriteWholeFile(m_fileName, bytes, &why, ownerOnly ? WholeFileAccess::OwnerOnly : WholeFileAccess::Usual)) {
        if (error)
            *error = QStringLiteral("%1不能写入：%2").arg(QDir::toNativeSeparators(m_fileName), why);
        return false;
    }
    return true;
}

// When two sections share a name the first is found, so keys under the second are not seen.
int PrivateProfile::findSection(const QString& section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (isHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Comments and blank lines before the next header count as part of this section. The result is one
// past its last line, or the line count for the last section.
int PrivateProfile::sectionEnd(int headerLine) const
{
    int i = headerLine + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i]))
        ++i;
    return i;
}

int PrivateProfile::findKey(int headerLine, const QString& key) const
{
    const int end = sectionEnd(headerLine);
    QString k;
    for (int i = headerLine + 1; i < end; ++i) {
        if (splitKey(m_lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A key with nothing after its "=" gives an empty text, not the default. The length limit comes
// after the quotes are removed and cuts the default too; a negative limit means none.
QString PrivateProfile::value(
    const QString& section, const QString& key, const QString& defaultValue, int maxChars) const
{
    const int header = findSection(section);
    QString result = defaultValue;
    if (header >= 0) {
        const int line = findKey(header, key);
        if (line >= 0) {
            QString k;
            splitKey(m_lines[line], &k, &result);
            result = unquote(result);
        }
    }
    if (maxChars >= 0 && result.size() > maxChars)
        result.truncate(maxChars);
    return result;
}

QStringList PrivateProfile::sections() const
{
    QStringList out;
    QString name;
    for (const QString& line : m_lines) {
        if (isHeader(line, &name))
            out << name;
    }
    return out;
}

QStringList PrivateProfile::keys(const QString& section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i) {
        if (splitKey(m_lines[i], &k, nullptr))
            out << k;
    }
    return out;
}

bool PrivateProfile::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

void PrivateProfile::setValue(const QString& section, const QString& key, const QString& value)
{
    int header = findSection(section);
    if (header < 0) {
        m_lines << QStringLiteral("[%1]").arg(section);
        header = m_lines.size() - 1;
    }
    // A key the file holds keeps its own spelling: only its value changes, as other programs writing
    // the file change it, so a key written "dsn" by one is not "DSN" after another wrote its value.
    const int existing = findKey(header, key);
    if (existing >= 0) {
        QString stored;
        splitKey(m_lines[existing], &stored, nullptr);
        m_lines[existing] = stored + u'=' + value;
        return;
    }
    // A new key goes above the blank lines that part this section from the next. With the header
    // at 0, a key at 1 and a blank at 2, end moves from 3 to 2. The bound keeps the key below its
    // header.
    int end = sectionEnd(header);
    while (end > header + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, key + u'=' + value);
}

void PrivateProfile::removeKey(const QString& section, const QString& key)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    const int line = findKey(header, key);
    if (line >= 0)
        m_lines.removeAt(line);
}

// Everything up to the next header goes, including comments standing just above that header.
void PrivateProfile::removeSection(const QString& section)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    const int end = sectionEnd(header);
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
}

// An unreadable file gives the default as well, since the constructor drops the result of its
// load.
QString GetPrivateProfileText(
    const QString& section, const QString& key, const QString& defaultValue, const QString& fileName, int maxChars)
{
    return PrivateProfile(fileName).value(section, key, defaultValue, maxChars);
}

bool ChangePrivateProfile(
    const QString& fileName, const std::function<bool(PrivateProfile&, QString*)>& change, QString* error)
{
    const SharedFileLock lock(fileName);
    if (!lock.held()) {
        if (error)
            *error = lock.refusal();
        return false;
    }
    // The constructor's load reports no failure, so an existing file is read once more to learn
    // whether it can be. A missing one passes and is created by the save.
    PrivateProfile profile(fileName);
    if (profile.exists() && !profile.reload()) {
        // Written from nothing, the file would lose every line it holds.
        if (error)
            *error = QStringLiteral("%1不能读取，没有写入。").arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    return change(profile, error) && profile.save(error);
}

bool WritePrivateProfileText(
    const QString& section, const QString& key, const QString& value, const QString& fileName, QString* error)
{
    return ChangePrivateProfile(
        fileName,
        [&](PrivateProfile& profile, QString*) {
            profile.setValue(section, key, value);
            return true;
        },
        error);
}
