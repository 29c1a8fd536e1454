#include "core/SysEnvironment.h"

#include "core/LibDb.h"
#include "core/LogFile.h"
#include "platform/db/Connection.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/files/SharedFileLock.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

QString gDbName;
QString gDbUser;
QString gDbPassword;
QStringList gPaths = BuildProgramPaths(QString());

namespace {

const QString kConfigName = QStringLiteral("ostrel.ini");

// The scramble works on the printable characters 33..126 taken as a cycle.
constexpr int kFirst = 33;
constexpr int kCycle = 94;
constexpr int kDataShift = 11;
constexpr int kFillerShift = 29;
constexpr int kGroupWidth = 5;

bool inCycle(QChar c)
{
    return c.unicode() >= kFirst && c.unicode() < kFirst + kCycle;
}

QChar shifted(QChar c, int by)
{
    if (!inCycle(c))
        return c;
    const int pos = (c.unicode() - kFirst + by) % kCycle;
    return QChar(char16_t(kFirst + (pos + kCycle) % kCycle));
}

bool wantsFiller(QChar c)
{
    return inCycle(c) && c.unicode() % 4 == 1;
}

QString reverseGroups(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); i += kGroupWidth) {
        QString group = text.mid(i, kGroupWidth);
        std::reverse(group.begin(), group.end());
        out += group;
    }
    return out;
}

// The value as ostrel.ini must hold it to read back the same: the reader drops blanks at either end
// and one pair of quotes around the whole value, so a value that has either is quoted once more.
QString asIniValue(const QString& value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool quoted = value.size() >= 2 && (first == u'"' || first == u'\'') && last == first;
    if (quoted || first.isSpace() || last.isSpace())
        return u'"' + value + u'"';
    return value;
}

} // namespace

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("OSTREL_HOME");
    QString folder = !home.isEmpty()   ? home
        : QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                       : QDir::currentPath();
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return folder;
}

QStringList BuildProgramPaths(const QString& programFolder)
{
    QString root = programFolder;
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString cfg = root + QStringLiteral("CFG/");
    return { root, root + QStringLiteral("BIN/"), root + QStringLiteral("DOC/"), cfg, root + QStringLiteral("LOG/"),
        root + QStringLiteral("TMP/"), root + QStringLiteral("DAT/"), cfg + QStringLiteral("BM/BaseParam/"),
        cfg + QStringLiteral("BM/CardParam/"), cfg + QStringLiteral("BM/Template/"),
        cfg + QStringLiteral("BM/Z3950/") };
}

short GetSysEnvironment()
{
    gPaths = BuildProgramPaths(ProgramFolder());
    const QString file = ConfigFilePath();
    PrivateProfile ini(file);
    if (ini.exists() && !QFileInfo(file).isReadable()) {
        SystemBeep();
        QString caption = QStringLiteral("系统初始化");
        QString text = QStringLiteral("初始化文件[ostrel.ini]出错，请与系统管理员联系，恢复正常的文件。");
        LIB_WriteLogFile(caption, text, 0);
        return -1;
    }
    // Read whole, as the database creator writes them: a connection of several hosts is longer than the
    // 255 characters a profile string was once cut at.
    const QString section = ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"));
    gDbName = ini.value(section, QStringLiteral("DSN"));
    gDbUser = ini.value(section, QStringLiteral("UID"));
    gDbPassword = UnscramblePassword(ini.value(section, QStringLiteral("PWD")));
    // The password of the client's key is kept scrambled beside PWD, never in the DSN: it joins the
    // connection only inside the program, where a DSN handed on or shown leaves it out.
    gDbName = WithKeyPassword(gDbName, UnscramblePassword(ini.value(section, QStringLiteral("SSLPWD"))));
    return 0;
}

QString WithKeyPassword(const QString& dsn, const QString& keyPassword)
{
    if (keyPassword.isEmpty() || !db::Connection::isPostgresDsn(dsn))
        return dsn;
    const QString text = dsn.trimmed();
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)) {
        // After the first "?" libpq reads parameters; before it, a "?" of a value would be encoded.
        const QString separator = !text.contains(u'?')   ? QStringLiteral("?")
            : text.endsWith(u'?') || text.endsWith(u'&') ? QString()
                                                         : QStringLiteral("&");
        return text + separator + QStringLiteral("sslpassword=")
            + QString::fromLatin1(QUrl::toPercentEncoding(keyPassword));
    }
    QString quoted = keyPassword;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return text + QStringLiteral(" sslpassword='") + quoted + u'\'';
}

QString ConfigFilePath()
{
    return gPaths[PathIndex::Program] + kConfigName;
}

QString DatabaseConfigurationProblem()
{
    if (!gDbName.trimmed().isEmpty())
        return QString();
    const QString file = QDir::toNativeSeparators(ConfigFilePath());
    // An empty file is what a set-up killed before its save left in older versions: no configuration.
    if (!QFileInfo::exists(ConfigFilePath()) || QFileInfo(ConfigFilePath()).size() == 0)
        return QStringLiteral("找不到配置文件 %1，不知道连接哪个数据库，启动失败！请运行 ostrel-initdb。").arg(file);
    return QStringLiteral("配置文件 %1 没有指定数据库（[LIB-DATA] LIB_SERVER 所指小节的 DSN），启动失败！").arg(file);
}

namespace {

// The warning for a file of the program folder on a volume that keeps no file modes (a FAT or exFAT
// stick): a chmod changes nothing there, so the only remedy is another volume.
QString unkeptModesWarning(const QString& kind, const QString& file, const QString& holds)
{
    return QStringLiteral("警告：%1 %2 所在的卷不保存文件权限（如 FAT、exFAT 格式的 U 盘），本机每个用户都能读取它，"
                          "其中有%3。若不是有意共享，请把程序文件夹放到能保存文件权限的卷上。")
        .arg(kind, QDir::toNativeSeparators(file), holds);
}

} // namespace

QString ReadableDatabaseWarning(const QString& databaseFile)
{
    if (databaseFile.isEmpty() || !ReadableByOthers(databaseFile))
        return QString();
    const QString holds = QStringLiteral("每个操作员的密码散列");
    if (KeepsNoFileModes(QFileInfo(databaseFile).absolutePath()))
        return unkeptModesWarning(QStringLiteral("数据库文件"), databaseFile, holds);
    const QString file = QDir::toNativeSeparators(databaseFile);
    return QStringLiteral("警告：数据库文件 %1 其他用户也能读取，其中有%2。若不是有意共享，"
                          "请改为只有所有者可读（chmod 600 该文件及它旁边的 -wal、-shm 文件）。")
        .arg(file, holds);
}

namespace {

// The scramble as ostrel.ini has always held it: each character of the cycle shifted, the others kept.
QString scrambledInCycle(const QString& plain)
{
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const bool odd = (i % 2) == 0; // positions count from 1
        const QChar s = shifted(plain[i], odd ? kDataShift : -kDataShift);
        out += s;
        if (wantsFiller(s))
            out += shifted(s, odd ? -kFillerShift : kFillerShift);
    }
    return reverseGroups(out);
}

QString unscrambledInCycle(const QString& scrambled)
{
    const QString text = reverseGroups(scrambled);
    QString out;
    int q = 1;
    for (qsizetype i = 0; i < text.size(); ++i, ++q) {
        const bool odd = (q % 2) == 1;
        const QChar c = text[i];
        out += shifted(c, odd ? -kDataShift : kDataShift);
        if (wantsFiller(c)) {
            const QChar filler = shifted(c, odd ? -kFillerShift : kFillerShift);
            if (i + 1 >= text.size() || text[i + 1] != filler)
                return QString();
            ++i;
        }
    }
    return out;
}

// A password with a character outside the cycle (a blank, a Chinese character) is scrambled as the
// hexadecimal digits of its UTF-8 bytes behind this mark, so that none of its characters stands as typed.
const QString kWideMark = QStringLiteral("~~");

bool allInCycle(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), inCycle);
}

} // namespace

QString ReadableConfigWarning(const QString& configFile)
{
    if (configFile.isEmpty() || !ReadableByOthers(configFile))
        return QString();
    // What the file holds that others should not read: the database's user and password, the password of
    // the client's key. The file of an embedded database names only the database's file, and is no one's
    // secret.
    const PrivateProfile ini(configFile);
    const QString section = ini.value(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"));
    const auto held
        = [&](const char* key) { return !ini.value(section, QString::fromLatin1(key)).trimmed().isEmpty(); };
    QStringList secrets;
    if (held("UID") && held("PWD"))
        secrets << QStringLiteral("数据库的用户名和密码");
    else if (held("UID"))
        secrets << QStringLiteral("数据库的用户名");
    else if (held("PWD"))
        secrets << QStringLiteral("数据库的密码");
    if (held("SSLPWD"))
        secrets << QStringLiteral("客户端密钥的密码");
    if (secrets.isEmpty())
        return QString();
    QString holds = secrets.join(QStringLiteral("、"));
    if (held("PWD") || held("SSLPWD"))
        holds += QStringLiteral("（密码只是打乱，并没有加密）");
    if (KeepsNoFileModes(QFileInfo(configFile).absolutePath()))
        return unkeptModesWarning(QStringLiteral("配置文件"), configFile, holds);
    return QStringLiteral("警告：配置文件 %1 其他用户也能读取，其中有%2。请改为只有所有者可读（chmod 600 该文件）。")
        .arg(QDir::toNativeSeparators(configFile), holds);
}

QString ScramblePassword(const QString& plain)
{
    if (allInCycle(plain))
        return scrambledInCycle(plain);
    return kWideMark + scrambledInCycle(QString::fromLatin1(plain.toUtf8().toHex().toUpper()));
}

QString UnscramblePassword(const QString& scrambled)
{
    // A value written in the wide form reads back only as a password the cycle alone cannot hold; any
    // other value is one written before the wide form, read as it always was.
    if (scrambled.startsWith(kWideMark)) {
        const QString digits = unscrambledInCycle(scrambled.mid(kWideMark.size()));
        static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("(?:[0-9A-F]{2})+")));
        if (hex.match(digits).hasMatch()) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString plain = utf8.decode(QByteArray::fromHex(digits.toLatin1()));
            if (!utf8.hasError() && !allInCycle(plain))
                return plain;
        }
    }
    return unscrambledInCycle(scrambled);
}

QString ConfigFileProblem(const QString& sectionName, const QString& dsn, const QString& user, const QString& password)
{
    const QString scrambled = ScramblePassword(password);
    const struct
    {
        QString what;
        const QString& value;
        bool secret;
    } values[] = { { QStringLiteral("小节名"), sectionName, false }, { QStringLiteral("DSN"), dsn, false },
        { QStringLiteral("用户名"), user, false }, { QStringLiteral("数据库密码"), scrambled, true } };
    if (sectionName.trimmed().isEmpty() || sectionName.contains(u'[') || sectionName.contains(u']'))
        return QStringLiteral("ostrel.ini 存不下小节名“%1”。").arg(sectionName);
    for (const auto& v : values) {
        // A line break would end the value early and start a line of its own.
        if (v.value.contains(u'\n') || v.value.contains(u'\r') || v.value.contains(QChar(0)))
            return QStringLiteral("ostrel.ini 存不下%1：其中有换行符或 NUL 字符。").arg(v.what);
        const qsizetype missing = gbk::firstMissing(v.value);
        if (missing < 0)
            continue;
        // The password's characters are never shown, not even the one that does not fit.
        if (v.secret)
            return QStringLiteral("ostrel.ini 存不下%1：其中有 GBK 中没有的字符。").arg(v.what);
        return QStringLiteral("ostrel.ini 存不下%1：字符%2在 GBK 中没有。")
            .arg(v.what, gbk::describeChar(v.value, missing));
    }
    return QString();
}

bool WriteConfigFile(const QString& programFolder, const QString& sectionName, const QString& dsn, const QString& user,
    const QString& password, QString* error, const QString& keyPassword)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (const QString problem = ConfigFileProblem(sectionName, dsn, user, password); !problem.isEmpty())
        return fail(problem);
    const QString file = QDir(programFolder).filePath(kConfigName);
    // Another run of the database creator, or an administrator's tool, may write the file at the same
    // time: read, changed and written under its lock, the other's lines stay.
    const SharedFileLock lock(file);
    if (!lock.held())
        return fail(lock.refusal());
    // The file is never made empty first: a run killed before its save would leave an ostrel.ini that
    // names no database, and a start that refuses to go on. It appears whole, or not at all.
    QString why;
    PrivateProfile ini(file);
    if (ini.exists() && !ini.reload())
        return fail(QStringLiteral("无法读取 %1，没有写入。").arg(file));
    ini.setValue(QStringLiteral("LIB-DATA"), QStringLiteral("LIB_SERVER"), sectionName);
    ini.setValue(sectionName, QStringLiteral("DSN"), asIniValue(dsn));
    ini.setValue(sectionName, QStringLiteral("UID"), asIniValue(user));
    ini.setValue(sectionName, QStringLiteral("PWD"), asIniValue(ScramblePassword(password)));
    if (keyPassword.isEmpty())
        ini.removeKey(sectionName, QStringLiteral("SSLPWD"));
    else
        ini.setValue(sectionName, QStringLiteral("SSLPWD"), asIniValue(ScramblePassword(keyPassword)));
    // The file holds the database password: only its owner reads it, from its first byte.
    if (ini.save(&why, true) && QFile::setPermissions(file, kOwnerOnly))
        return true;
    return fail(why.isEmpty() ? QStringLiteral("无法写入 %1").arg(file) : why);
}
