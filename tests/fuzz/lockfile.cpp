// The lock file beside a file that several programs and workstations change (SharedFileLock): the
// input is the text of a lock file found there, at the lock's own name or at the name of the turn
// programs take before it (".lock.next"). The text is made of pieces shaped like a QLockFile's (a
// process number, the program's name, a computer's name, its machine id and boot id, each on its
// line) or bytes of any kind, and may be cut anywhere. The lock is then taken without waiting.
// What happens is held to a reading of the text made here, as QLockFile's format says:
// - a text whose first line is not whole (no line feed), is empty, or holds no process number (blanks
//   around an optional sign and digits, the text ending at a NUL byte, as Qt reads a number) names no
//   holder: it is a writer's killed mark and the lock is had, never waited on;
// - a text naming a holder of another computer (its machine id line when it has one, else its
//   computer name line, an empty name being this computer's) is never taken: the lock is refused, the
//   file is left as it was, and the refusal names the lock file to delete;
// - a holder of this computer is gone when its boot id line names another start of the computer, or
//   when no process of that number runs the program the text names (the file name of /proc's link of
//   that process, as the system gives it, against the name's last part): the lock is had. A running
//   one is waited on: the lock is refused, its file left as it was.
// Every refusal of a holder names its process and the time waited, whatever the names in the text hold
// (a program or computer named like a message's places, "%1").
// A first line far longer than any process number QLockFile writes is left to the program, which may
// read only the file's start. LockTextNamesHolder is held to the same reading of every text. After
// each input the folder holds the text's file alone (refused) or nothing (had and let go).
#include "FuzzSupport.h"

#include "platform/files/SharedFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <optional>
#include <signal.h>
#include <unistd.h>

namespace {

// The longest first line the reading below judges the program on: a process number as QLockFile
// writes it has at most 20 characters, so a line this long is no lock a program wrote.
constexpr qsizetype kLongestJudgedLine = 64;

QByteArray ownProgramPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// The file name of the program a process runs, as /proc links it ("" when the process is none the
// system shows this user).
QByteArray programOf(qint64 pid)
{
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    if (n <= 0)
        return {};
    QByteArray path(buffer, n);
    if (path.endsWith(" (deleted)"))
        path.chop(int(sizeof " (deleted)") - 1);
    return path.mid(path.lastIndexOf('/') + 1);
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// A process number as Qt reads a number: the text up to a NUL byte, blanks around, an optional sign,
// decimal digits that fit 64 bits. Only a number above 0 names a process.
std::optional<qint64> processNumber(QByteArray line)
{
    const qsizetype nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    qsizetype i = 0, end = line.size();
    while (i < end && blank(line[i]))
        ++i;
    while (end > i && blank(line[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    if (i == end)
        return std::nullopt;
    quint64 value = 0;
    for (; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return std::nullopt;
        const unsigned digit = unsigned(line[i] - '0');
        if (value > (quint64(LLONG_MAX) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative || value == 0)
        return std::nullopt;
    return qint64(value);
}

struct Reading
{
    enum Kind
    {
        NoHolder,
        Holder,
        TooLong // a holder or not, left to the program
    } kind
        = NoHolder;
    qint64 pid = 0;
    QByteArray program, host, hostId, bootId;
};

// The lines after the first as QLockFile reads them: each to its line feed (a CR before it taken off
// with it), or to the end of the file, less its last byte.
QList<QByteArray> linesAfterFirst(QByteArrayView text)
{
    QList<QByteArray> lines;
    qsizetype at = text.indexOf('\n') + 1;
    for (int n = 0; n < 4; ++n) {
        if (at >= text.size()) {
            lines.append(QByteArray());
            continue;
        }
        qsizetype end = text.indexOf('\n', at);
        QByteArray line = (end < 0 ? text.sliced(at) : text.sliced(at, end - at + 1)).toByteArray();
        at = end < 0 ? text.size() : end + 1;
        if (line.endsWith("\r\n"))
            line.remove(line.size() - 2, 1);
        line.chop(1);
        lines.append(line);
    }
    return lines;
}

Reading readLockText(QByteArrayView text, bool judgeLength)
{
    Reading r;
    const qsizetype firstEnd = text.indexOf('\n');
    if (firstEnd <= 0)
        return r;
    const std::optional<qint64> pid = processNumber(text.first(firstEnd).toByteArray());
    if (!pid)
        return r;
    if (judgeLength && firstEnd > kLongestJudgedLine) {
        r.kind = Reading::TooLong;
        return r;
    }
    r.kind = Reading::Holder;
    r.pid = *pid;
    const QList<QByteArray> lines = linesAfterFirst(text);
    r.program = lines[0];
    r.host = lines[1];
    r.hostId = lines[2];
    r.bootId = lines[3];
    return r;
}

bool thisComputers(const Reading& r)
{
    const QByteArray ownId = QSysInfo::machineUniqueId();
    if (!r.hostId.isEmpty() && !ownId.isEmpty())
        return r.hostId == ownId;
    return r.host.isEmpty() || r.host == QSysInfo::machineHostName().toUtf8();
}

// Whether the process the text names runs the program it names: the system's answer, now.
bool holderRuns(const Reading& r)
{
    if (r.pid > INT_MAX || (::kill(pid_t(r.pid), 0) == -1 && errno == ESRCH))
        return false;
    const QByteArray running = programOf(r.pid);
    if (running.isEmpty())
        return false;
    QFileInfo named(QString::fromUtf8(r.program));
    if (named.isSymLink())
        named.setFile(named.symLinkTarget());
    return QString::fromUtf8(running) == named.fileName();
}

QByteArray ownPid()
{
    return QByteArray::number(qint64(::getpid()));
}

// A process number no process has: above the largest the system gives.
QByteArray deadPid(quint8 n)
{
    QFile maxFile(QStringLiteral("/proc/sys/kernel/pid_max"));
    qint64 most = 4194304;
    if (maxFile.open(QIODevice::ReadOnly))
        most = maxFile.readAll().trimmed().toLongLong();
    return QByteArray::number(most + 1 + n);
}

QByteArray pidPiece(fuzz::Input& input)
{
    switch (input.byte() % 6) {
    case 0:
    case 1:
        return ownPid();
    case 2:
        return deadPid(input.byte());
    case 3:
        return QByteArray::number(input.byte() * 256 + input.byte()); // any small number
    case 4:
        return QByteArray::number(qint64(::getppid()));
    default:
        return QByteArray::number(4294967296LL + ::getpid()); // ours, but for its 33rd bit
    }
}

QByteArray programPiece(fuzz::Input& input)
{
    static const QByteArray path = ownProgramPath();
    switch (input.byte() % 6) {
    case 0:
    case 1:
        return path.mid(path.lastIndexOf('/') + 1);
    case 2:
        return path;
    case 3:
        return "ostrel-sysadmin";
    case 4:
        return "";
    default:
        return "ostrel%1%2"; // what a message's places look like
    }
}

QByteArray hostPiece(fuzz::Input& input)
{
    switch (input.byte() % 5) {
    case 0:
    case 1:
        return QSysInfo::machineHostName().toUtf8();
    case 2:
        return "BRANCH-PC";
    case 3:
        return "";
    default:
        return "PC%1%3";
    }
}

QByteArray idPiece(fuzz::Input& input, const QByteArray& own, const QByteArray& other)
{
    switch (input.byte() % 3) {
    case 0:
        return own;
    case 1:
        return other;
    default:
        return "";
    }
}

// A QLockFile's text of five lines, each piece chosen, each line ended by LF or CR LF, as many lines
// as the input says (a lock of Qt before 5.10 has three).
QByteArray shapedText(fuzz::Input& input)
{
    const QByteArray lines[] = { pidPiece(input), programPiece(input), hostPiece(input),
        idPiece(input, QSysInfo::machineUniqueId(), "0123456789abcdef0123456789abcdef"),
        idPiece(input, QSysInfo::bootUniqueId(), "00000000-0000-0000-0000-000000000000") };
    const int count = input.byte() % 6;
    const quint8 crlf = input.byte();
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += lines[i] + (crlf & (1 << i) ? "\r\n" : "\n");
    return text;
}

// Pieces of any kind after one another.
QByteArray freeText(fuzz::Input& input)
{
    QByteArray text;
    for (int n = 0; !input.empty() && n < 24; ++n) {
        switch (input.byte() % 10) {
        case 0:
            text += pidPiece(input);
            break;
        case 1:
            text += programPiece(input);
            break;
        case 2:
            text += hostPiece(input);
            break;
        case 3:
            text += '\n';
            break;
        case 4:
            text += "\r\n";
            break;
        case 5:
            text += QByteArray(" \t\r\v\f+-0\0x", 11).at(input.byte() % 11);
            break;
        case 6:
            text += idPiece(input, QSysInfo::machineUniqueId(), "0123456789abcdef0123456789abcdef");
            break;
        case 7:
            text += idPiece(input, QSysInfo::bootUniqueId(), "00000000-0000-0000-0000-000000000000");
            break;
        default: {
            const int length = input.byte() % 16;
            for (int i = 0; i < length; ++i)
                text += char(input.byte());
            break;
        }
        }
    }
    return text;
}

QString describe(const Reading& r)
{
    static const char* const kinds[] = { "no holder", "holder", "first line too long to judge" };
    return QStringLiteral("%1, pid %2, program [%3], host [%4], id [%5], boot [%6]")
        .arg(QString::fromLatin1(kinds[r.kind]))
        .arg(r.pid)
        .arg(fuzz::Hex(r.program), fuzz::Hex(r.host), fuzz::Hex(r.hostId), fuzz::Hex(r.bootId));
}

} // namespace

fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 how = input.byte();
    QByteArray text;
    if (how & 1) {
        text = QByteArray(input.rest().data(), input.rest().size()); // the bytes as they come
    } else {
        text = (how & 2) ? freeText(input) : shapedText(input);
        text.chop(input.byte() % 8 == 0 ? input.byte() % (text.size() + 1) : 0); // a cut
    }
    const bool inTurn = how & 4;

    const bool namesHolder = readLockText(text, false).kind == Reading::Holder;
    FUZZ_CHECK(LockTextNamesHolder(text) == namesHolder,
        QStringLiteral("LockTextNamesHolder says %1 of %2").arg(!namesHolder).arg(fuzz::Hex(text)));

    const QString folder = fuzz::FreshFolder(QStringLiteral("lockfile"));
    const QString file = folder + QStringLiteral("/shared.ini");
    const QString lockPath = SharedFileLockPath(file);
    const QString textPath = inTurn ? lockPath + QStringLiteral(".next") : lockPath;
    fuzz::RewriteFile(textPath, text);

    const Reading reading = readLockText(text, true);
    const bool ranBefore = reading.kind == Reading::Holder && holderRuns(reading);
    bool held = false;
    QString refusal;
    {
        const SharedFileLock lock(file, 0);
        held = lock.held();
        refusal = lock.refusal();
        if (held) {
            FUZZ_CHECK(refusal.isEmpty(), refusal);
            FUZZ_CHECK(fuzz::ReadFile(lockPath).startsWith(ownPid() + '\n'),
                QStringLiteral("the lock held holds %1").arg(fuzz::Hex(fuzz::ReadFile(lockPath))));
        }
    }
    const QStringList left = fuzz::TreeBelow(folder);
    const QString what = QStringLiteral("text %1 in %2 (%3): %4")
                             .arg(fuzz::Hex(text), QFileInfo(textPath).fileName(), describe(reading),
                                 held ? QStringLiteral("had") : QStringLiteral("refused: ") + refusal);

    if (held) {
        FUZZ_CHECK(left.isEmpty(), what + QStringLiteral("; left: ") + left.join(u' '));
    } else {
        FUZZ_CHECK(!refusal.isEmpty(), what);
        FUZZ_CHECK(left == QStringList { QFileInfo(textPath).fileName() },
            what + QStringLiteral("; left: ") + left.join(u' '));
        FUZZ_CHECK(fuzz::ReadFile(textPath) == text,
            what + QStringLiteral("; the text became ") + fuzz::Hex(fuzz::ReadFile(textPath)));
    }

    switch (reading.kind) {
    case Reading::NoHolder:
        FUZZ_CHECK(held, what);
        break;
    case Reading::TooLong:
        break;
    case Reading::Holder:
        if (!held) // whatever the program's and computer's names hold
            FUZZ_CHECK(refusal.contains(QStringLiteral("进程 %1").arg(reading.pid))
                    && refusal.contains(QStringLiteral("等了 0 秒")),
                what);
        if (!thisComputers(reading)) {
            FUZZ_CHECK(!held, what);
            FUZZ_CHECK(refusal.contains(QDir::toNativeSeparators(textPath)), what);
        } else if (!reading.bootId.isEmpty() && reading.bootId != QSysInfo::bootUniqueId()) {
            FUZZ_CHECK(held, what);
        } else if (ranBefore == holderRuns(reading)) { // a process that began or ended meanwhile judges nothing
            FUZZ_CHECK(held == !ranBefore, what);
        }
        break;
    }
    return 0;
}
