// INI files as the program reads them (PrivateProfile: ostrel.ini, the settings of the information
// centre, the tools' files under CFG) and the route file of the MARC export wizard. What the reader
// gives is held to what the bytes say, read here by a small reading of the format of its own (Ini):
// every section, key and value, the routes of the export wizard; the file written back holds the same
// bytes, its line breaks made one kind; a value set changes that one line (the key keeping the
// spelling the file gives it) or adds one, and nothing else.
#include "FuzzSupport.h"

#include "marcexchange/ExportRules.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Gbk.h"

namespace {

// The format, as other Windows programs read it. The file is GBK text in lines, broken at CR LF, CR or
// LF; after the last line break there is no further line. Blanks around names and values do not
// count. A line is a header when it begins with "[" and holds "]" (its name lies between the two), a
// comment when it is empty or begins with ";", and a key when it holds "=" (its name before the first
// one, its value after it, unwrapped from one pair of matching quotes " or '). The lines before the
// first header belong to no section. Names are compared without regard to letter case: a section is
// its first header of the name, and runs to the next header; a key is the first of its name there.
class Ini
{
public:
    explicit Ini(const QString& text)
    {
        QString unified = text;
        unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        m_lines = unified.split(u'\n');
        if (m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    const QStringList& lines() const { return m_lines; }

    static bool header(const QString& line, QString* name = nullptr)
    {
        const QString t = line.trimmed();
        const qsizetype close = t.indexOf(u']');
        if (!t.startsWith(u'[') || close < 0)
            return false;
        if (name)
            *name = t.sliced(1, close - 1).trimmed();
        return true;
    }

    static bool key(const QString& line, QString* name, QString* value = nullptr)
    {
        const QString t = line.trimmed();
        const qsizetype equals = t.indexOf(u'=');
        if (t.isEmpty() || t.startsWith(u';') || header(line) || equals < 0)
            return false;
        *name = t.left(equals).trimmed();
        if (value) {
            QString v = t.mid(equals + 1).trimmed();
            if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
                v = v.sliced(1, v.size() - 2);
            *value = v;
        }
        return true;
    }

    static bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    QStringList sections() const
    {
        QStringList names;
        QString name;
        for (const QString& line : m_lines)
            if (header(line, &name))
                names << name;
        return names;
    }

    // The lines [first, end) of a section's keys; first is -1 when the file lacks the section.
    std::pair<qsizetype, qsizetype> section(const QString& wanted) const
    {
        QString name;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (!header(m_lines[i], &name) || !same(name, wanted))
                continue;
            qsizetype end = i + 1;
            while (end < m_lines.size() && !header(m_lines[end]))
                ++end;
            return { i + 1, end };
        }
        return { -1, -1 };
    }

    QStringList keys(const QString& wanted) const
    {
        QStringList names;
        QString name;
        const auto [first, end] = section(wanted);
        for (qsizetype i = first; i >= 0 && i < end; ++i)
            if (key(m_lines[i], &name))
                names << name;
        return names;
    }

    // The line of a key, -1 when there is none.
    qsizetype keyLine(const QString& wanted, const QString& wantedKey) const
    {
        QString name;
        const auto [first, end] = section(wanted);
        for (qsizetype i = first; i >= 0 && i < end; ++i)
            if (key(m_lines[i], &name) && same(name, wantedKey))
                return i;
        return -1;
    }

    QString value(const QString& wanted, const QString& wantedKey) const
    {
        const qsizetype line = keyLine(wanted, wantedKey);
        QString name;
        QString v;
        if (line >= 0)
            key(m_lines[line], &name, &v);
        return v;
    }

    // A value set: the key's line becomes its name as the file spells it, "=" and the value; a key
    // the section lacks goes after its last line that is not blank; a section the file lacks goes at
    // its end.
    void setValue(const QString& wanted, const QString& wantedKey, const QString& v)
    {
        if (section(wanted).first < 0)
            m_lines << u'[' + wanted + u']';
        const qsizetype line = keyLine(wanted, wantedKey);
        if (line >= 0) {
            QString stored;
            key(m_lines[line], &stored);
            m_lines[line] = stored + u'=' + v;
            return;
        }
        const auto [first, end] = section(wanted);
        qsizetype at = end;
        while (at > first && m_lines[at - 1].trimmed().isEmpty())
            --at;
        m_lines.insert(at, wantedKey + u'=' + v);
    }

private:
    QStringList m_lines;
};

// The file's bytes as a save writes them: each line break CR LF when the file held one, LF otherwise,
// and one after the last line. The bytes between stay as they were.
QByteArray savedBytes(QByteArrayView bytes)
{
    const QByteArray eol = bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8 + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n')
            out += eol;
        else
            out += bytes[i];
    }
    if (!out.isEmpty() && !out.endsWith(eol))
        out += eol;
    return out;
}

QString describe(const QStringList& a, const QStringList& b)
{
    return QStringLiteral("\n  read   %1\n  format %2")
        .arg(a.join(QStringLiteral(" | ")), b.join(QStringLiteral(" | ")));
}

// Everything the reader gives agrees with the format's reading.
void checkReading(const PrivateProfile& profile, const Ini& ini, const char* when)
{
    const QString what = QString::fromLatin1(when);
    FUZZ_CHECK(profile.sections() == ini.sections(),
        what + QStringLiteral(": sections") + describe(profile.sections(), ini.sections()));
    for (const QString& section : ini.sections()) {
        FUZZ_CHECK(profile.hasSection(section), what + QStringLiteral(": no section ") + section);
        const QStringList keys = ini.keys(section);
        FUZZ_CHECK(profile.keys(section) == keys,
            what + QStringLiteral(": keys of [%1]").arg(section) + describe(profile.keys(section), keys));
        for (const QString& key : keys)
            FUZZ_CHECK(profile.value(section, key, QStringLiteral("(none)")) == ini.value(section, key),
                what
                    + QStringLiteral(": [%1] %2 reads \"%3\", the file says \"%4\"")
                          .arg(section, key, profile.value(section, key), ini.value(section, key)));
    }
}

// The export wizard's routes: the values of keys "001", "002" ... of their section, each cut to 255
// bytes, up to the first that is empty; those without a ":" are passed over.
void checkRoutes(const QString& path, const Ini& ini)
{
    constexpr int kMaxRoutes = 20;
    const QVector<ExportRoute> routes = ReadExportRoutes(path, kMaxRoutes);
    QStringList expected;
    for (int i = 1; i <= kMaxRoutes; ++i) {
        const QString value = gbk::leftBytes(
            ini.value(QStringLiteral("导出使用检索途径"), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))), 255);
        if (value.isEmpty())
            break;
        if (value.contains(u':'))
            expected << value;
    }
    QStringList read;
    for (const ExportRoute& route : routes)
        read << route.name + u':' + route.code;
    FUZZ_CHECK(read == expected, QStringLiteral("routes") + describe(read, expected));
    for (const ExportRoute& route : routes)
        FUZZ_CHECK(!route.name.contains(u':'), route.name);
}

// A name as another caller might spell it.
QString otherCase(const QString& name)
{
    const QString upper = name.toUpper();
    return upper != name ? upper : name.toLower();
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
    static const QString path = fuzz::WriteFile(QStringLiteral("CFG/fuzz.ini"), QByteArrayView());
    fuzz::RewriteFile(path, bytes);
    // A file someone gave a mode of their own keeps it when the program writes it anew.
    const fuzz::KeptMode mode(path, size / 3);
    Ini ini(gbk::decode(bytes));
    checkRoutes(path, ini);

    PrivateProfile profile(path);
    checkReading(profile, ini, "read");
    QString error;
    FUZZ_CHECK(profile.save(&error), QStringLiteral("a file read cannot be written back: ") + error);
    mode.check("written back");
    const QByteArray saved = fuzz::ReadFile(path);
    FUZZ_CHECK(saved == savedBytes(bytes),
        QStringLiteral("written back as\n  %1\nwhere the file was\n  %2").arg(fuzz::Hex(saved), fuzz::Hex(bytes)));

    // A value of the file set anew, its names spelled otherwise, and a key added in a section of its own.
    const QString newValue = QStringLiteral("新值%1").arg(size);
    QList<std::pair<QString, QString>> keys;
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section))
            keys.append({ section, key });
    if (!keys.isEmpty()) {
        const auto& [section, key] = keys[qsizetype(size % size_t(keys.size()))];
        profile.setValue(otherCase(section), otherCase(key), newValue);
        ini.setValue(otherCase(section), otherCase(key), newValue);
    }
    profile.setValue(QStringLiteral("模糊测试"), QStringLiteral("Added"), newValue);
    ini.setValue(QStringLiteral("模糊测试"), QStringLiteral("Added"), newValue);
    FUZZ_CHECK(profile.save(&error), QStringLiteral("a set value cannot be written: ") + error);
    mode.check("with a value set");
    const QString eol = bytes.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QByteArray expected = gbk::encode(ini.lines().join(eol) + eol);
    const QByteArray written = fuzz::ReadFile(path);
    FUZZ_CHECK(written == expected,
        QStringLiteral("after setting values the file holds\n  %1\nwhere it should hold\n  %2")
            .arg(fuzz::Hex(written), fuzz::Hex(expected)));
    checkReading(PrivateProfile(path), ini, "set");
    return 0;
}
