/*
 * Replays the file calls a program made under strace and rebuilds the folders a power cut could
 * have left at each sync. A snapshot of the folders must be taken before the program runs; the log
 * is then read, and its calls are played one by one on a model that keeps current and lasting
 * contents, and current and lasting names, apart. Before a successful sync takes effect, and once
 * more at the end, the model yields several loss states, written out as real folders for a
 * callback. The last part uses this to start the program again on such folders.
 */
#include "support/CallsPowerCut.h"

#include "support/ChildJobs.h"

#include "core/LibDb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace recorded_calls {

// The calls the recorder logs: those that write, size, sync or name a file, and those that say which
// file a descriptor stands for.
const char* const kTraced = "open,openat,creat,write,pwrite64,writev,pwritev,pwritev2,lseek,ftruncate,truncate,"
                            "fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,close,dup,dup2,"
                            "dup3,fcntl";

// The -f follows threads and child processes, and --seccomp-bpf depends on it. With -f and -o
// together, log lines begin with the thread's id, which readCalls needs to join calls broken in
// two.
QStringList straceArguments(const QString& log)
{
    // -y names each descriptor's file, -xx gives every string as its bytes, -X raw every flag as its
    // number; -s large enough that no write is cut short in the log.
    return { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-X"),
        QStringLiteral("raw"), QStringLiteral("-xx"), QStringLiteral("-y"), QStringLiteral("-s"),
        QStringLiteral("1000000000"), QStringLiteral("-e"), QStringLiteral("signal=none"), QStringLiteral("-e"),
        QStringLiteral("trace=") + QString::fromLatin1(kTraced), QStringLiteral("-o"), log };
}

// One call as logged: its name, its arguments as written, what it returned (and the file a returned
// descriptor stands for).
struct Call
{
    QByteArray name;
    QList<QByteArray> arguments;
    // Stays -1 when the log gives an error or no readable number, so callers can test for success
    // by value alone.
    long long result = -1;
    QByteArray resultPath;
};

// Turns each four-character escape into one byte, so \x68\x69 becomes "hi"; hence the reserve of a
// quarter of the length. Text that is not a complete escape is copied as it stands.
QByteArray unhex(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(QByteArray::fromHex(text.sliced(i + 2, 2).toByteArray()).at(0));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The bytes of a quoted argument ("\x68\x69"); the path of a descriptor's (3<\x2f...>).
QByteArray quoted(QByteArrayView argument)
{
    // Taking the first and the last quote is enough, because with -xx a quote within the string is
    // itself written as an escape. An argument without quotes gives an empty array.
    const qsizetype from = argument.indexOf('"');
    const qsizetype to = argument.lastIndexOf('"');
    return from >= 0 && to > from ? unhex(argument.sliced(from + 1, to - from - 1)) : QByteArray();
}

QByteArray annotated(QByteArrayView argument)
{
    const qsizetype from = argument.indexOf('<');
    const qsizetype to = argument.lastIndexOf('>');
    return from >= 0 && to > from ? unhex(argument.sliced(from + 1, to - from - 1)) : QByteArray();
}

// Reads the number before a descriptor's path, so 3<\x2f\x61> gives 3. Base 0 lets the prefix
// decide, so flags logged as 0x241 give 577. Text that is not a plain number, such as "-1 ENOENT
// (...)" or "?", gives -1, which the callers take for failure.
long long number(QByteArrayView argument)
{
    QByteArray digits;
    for (char c : argument) {
        if (c == '<')
            break;
        digits += c;
    }
    bool ok = false;
    const long long n = digits.trimmed().toLongLong(&ok, 0);
    return ok ? n : -1;
}

// The arguments between the call's parentheses, split at the commas outside quotes and brackets.
QList<QByteArray> splitArguments(QByteArrayView text)
{
    QList<QByteArray> parts;
    QByteArray current;
    // Depth keeps a vector of buffers whole: 3, [{iov_base="\x61", iov_len=1}], 1 gives three
    // arguments although it holds three commas.
    int depth = 0;
    bool inQuote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuote) {
            current += c;
            // The character after a backslash is taken along unread, so an escaped quote does not
            // end the string.
            if (c == '\\' && i + 1 < text.size())
                current += text[++i];
            else if (c == '"')
                inQuote = false;
            continue;
        }
        if (c == '"')
            inQuote = true;
        else if (c == '[' || c == '{' || c == '<')
            ++depth;
        else if (c == ']' || c == '}' || c == '>')
            --depth;
        else if (c == ',' && depth == 0) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // A call without arguments leaves nothing here and so gives an empty list, not a list with one
    // empty entry.
    if (!current.trimmed().isEmpty())
        parts << current.trimmed();
    return parts;
}

// Returns nothing for lines that are not calls, such as a note that a process was killed;
// readCalls then drops them.
std::optional<Call> parseCall(const QByteArray& line)
{
    // "name(arguments) = result"; the result may name a file ("= 3<\x2f...>") or an error. A call joined
    // from its two halves has blanks before its "=" (strace lines the results up).
    const qsizetype open = line.indexOf('(');
    const qsizetype equals = line.lastIndexOf(" = ");
    // Walks back over the padding, so close ends just after the closing parenthesis. When there is
    // no " = ", close is -1 and the test below rejects the line.
    qsizetype close = equals;
    while (close > 0 && line[close - 1] == ' ')
        --close;
    if (open <= 0 || close <= open || line[close - 1] != ')')
        return std::nullopt;
    Call call;
    call.name = line.first(open).trimmed();
    // The argument text runs from after the opening parenthesis up to, but not including, the
    // closing one at close - 1.
    call.arguments = splitArguments(QByteArrayView(line).sliced(open + 1, close - 1 - open - 1));
    const QByteArrayView result = QByteArrayView(line).sliced(equals + 3).trimmed();
    call.result = number(result);
    call.resultPath = annotated(result);
    return call;
}

bool isSyncName(const QByteArray& name)
{
    return name == "fsync" || name == "fdatasync";
}

// The log's calls in the order they took effect. A call another thread's call broke in two
// ("<unfinished ...>", "<... name resumed>") is joined: a sync stands where it began (it makes lasting only
// what was written before it, never what another thread wrote while it waited), any other call where it
// ended (what it wrote or named is there once it returned).
std::vector<Call> readCalls(const QString& path, QString* why)
{
    std::vector<Call> calls;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = path + QStringLiteral(": ") + file.errorString();
        return calls;
    }
    struct Begun
    {
        QByteArray text;
        std::optional<size_t> place; // a sync's place among the calls, kept from its beginning
    };
    // A thread can be inside one call at a time, so its id is enough to find the first half again.
    QHash<QByteArray, Begun> unfinished; // by thread
    std::vector<bool> held; // a place kept for a sync whose end is not read yet
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n'))
            line.chop(1);
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray pid = line.first(space);
        QByteArray text = line.mid(space).trimmed();
        if (text.endsWith("<unfinished ...>")) {
            // The marker <unfinished ...> is 16 characters long; what remains is the call's text
            // up to the break.
            Begun begun { text.chopped(16), std::nullopt };
            if (isSyncName(begun.text.first(std::max<qsizetype>(0, begun.text.indexOf('('))))) {
                // An empty call is put in now to reserve the position. Calls that other threads
                // finish in the meantime land behind it, and the index stays valid because nothing
                // is removed from the list while reading.
                begun.place = calls.size();
                calls.emplace_back();
                held.push_back(true);
            }
            unfinished[pid] = std::move(begun);
            continue;
        }
        std::optional<size_t> place;
        if (text.startsWith("<... ")) {
            const qsizetype resumed = text.indexOf("resumed>");
            if (resumed < 0 || !unfinished.contains(pid))
                continue;
            Begun begun = unfinished.take(pid);
            place = begun.place;
            // Skips the 8 characters of "resumed>" and glues the halves together, which gives a
            // line parseCall can read like an unbroken one.
            text = begun.text + text.mid(resumed + 8);
        }
        std::optional<Call> call = parseCall(text);
        if (place) {
            // The place is released even if the joined text cannot be parsed; its call then still
            // has an empty name and is dropped at the end.
            held[*place] = false;
            if (call)
                calls[*place] = std::move(*call);
        } else if (call) {
            calls.push_back(std::move(*call));
            held.push_back(false);
        }
    }
    // A sync the program never saw the end of (it ended under the sync) made nothing lasting.
    std::vector<Call> taken;
    for (size_t i = 0; i < calls.size(); ++i)
        if (!held[i] && !calls[i].name.isEmpty())
            taken.push_back(std::move(calls[i]));
    return taken;
}

// The disk as the calls played so far left it.
struct Disk
{
    using State = CallsPowerCut::State;
    using Loss = CallsPowerCut::Loss;
    using NameRule = CallsPowerCut::NameRule;

    // One unsynced change to a file: either bytes at an offset, or, when cutTo is 0 or more, a new
    // size with offset and bytes unused. The seq counts over all files, so changes to different
    // files can be put in one order.
    struct Change
    {
        long long seq = 0;
        qint64 offset = 0;
        QByteArray bytes;
        qint64 cutTo = -1; // a size change: the file cut or grown to this size
    };
    // A file's contents apart from its names. Its index in files is its identity: entries are not
    // removed, so a descriptor can go on writing to a file whose name was unlinked or replaced. At
    // a sync, live is copied to synced; between syncs, synced plus the pending changes in order
    // gives live.
    struct File
    {
        QByteArray synced;
        QByteArray live;
        int syncs = 0; // the synced bytes' generation
        std::vector<Change> pending;
    };
    // One change of names, made at once (a rename moves a name): each path to a file, or to none (-1).
    struct Naming
    {
        std::vector<std::pair<QString, int>> sets;
    };
    // What an open descriptor number stands for. It refers to its file by index, since the files
    // vector may move its elements when it grows.
    struct Descriptor
    {
        int file = -1; // -1: a folder (folder set) or a file not followed
        QString folder;
        qint64 offset = 0;
        bool append = false;
    };

    QStringList roots;
    QString cwd;
    std::vector<File> files;
    // The names as running programs see them. The two durable maps hold what would be left if all
    // unsettled names were lost, one map for each rule on when a name becomes lasting.
    QHash<QString, int> live;
    QHash<QString, int> durable[2]; // by NameRule
    std::vector<Naming> pendingNames[2];
    QHash<long long, Descriptor> descriptors;
    long long seq = 0;

    // The slash is part of the comparison, so a root /a/b takes in /a/b/c but not /a/bc. The root
    // itself does not count as followed.
    bool followed(const QString& path) const
    {
        for (const QString& root : roots)
            if (path.startsWith(root + u'/'))
                return true;
        return false;
    }

    // Relative names are joined to the given folder, or to the working folder if there is none.
    // The path is cleaned because the maps are keyed by its text: /a/./b and /a/b must be one
    // entry.
    QString resolve(const QByteArray& name, const QString& base) const
    {
        const QString path = QFile::decodeName(name);
        return QDir::cleanPath(path.startsWith(u'/') ? path : (base.isEmpty() ? cwd : base) + u'/' + path);
    }

    // The folder a path-relative call's directory argument stands for ("-100<cwd>", "5<folder>").
    QString baseOf(const QByteArray& argument) const
    {
        const QByteArray path = annotated(argument);
        return path.isEmpty() ? cwd : QFile::decodeName(path);
    }

    // Puts the first length bytes of a change into the image; a length below the full size models
    // a torn write. A write past the end fills the gap with zeros as a file system does: 3 bytes
    // at offset 10 on a 4-byte image give 13 bytes, of which 4 to 9 are zero.
    static void apply(QByteArray& image, const Change& c, qsizetype length)
    {
        if (c.cutTo >= 0) {
            image.resize(c.cutTo, '\0');
            return;
        }
        const qsizetype end = c.offset + length;
        if (image.size() < end)
            image.resize(end, '\0');
        std::copy_n(c.bytes.constData(), length, image.data() + c.offset);
    }

    // Running programs see the change at once, so it goes into live now; it stays pending until
    // syncFile, so that a cut can lose it. The seq passed in by the caller is replaced here.
    void change(int file, Change c)
    {
        c.seq = ++seq;
        apply(files[size_t(file)].live, c, c.bytes.size());
        files[size_t(file)].pending.push_back(std::move(c));
    }

    // Takes effect at once in the live names and waits in both rules' lists, since the two rules
    // may settle the same change at different syncs.
    void name(Naming naming)
    {
        for (const auto& [path, file] : naming.sets) {
            if (file < 0)
                live.remove(path);
            else
                live[path] = file;
        }
        pendingNames[0].push_back(naming);
        pendingNames[1].push_back(std::move(naming));
    }

    // Makes lasting, in the order made, the pending name changes of a rule for which keep says so.
    void settleNames(int rule, const std::function<bool(const Naming&)>& keep)
    {
        // A naming is settled as a whole: for a rename the new name appears and the old one goes
        // in the same step, so no state shows half of it. Namings not settled keep their order.
        std::vector<Naming> left;
        for (Naming& n : pendingNames[rule]) {
            if (!keep(n)) {
                left.push_back(std::move(n));
                continue;
            }
            for (const auto& [path, file] : n.sets) {
                if (file < 0)
                    durable[rule].remove(path);
                else
                    durable[rule][path] = file;
            }
        }
        pendingNames[rule] = std::move(left);
    }

    // Makes the file's current bytes lasting. Under the rule that a name lasts with its file, the
    // namings that point a path to this file settle too. A plain unlink points to no file, so it
    // is not settled here and waits for its folder's sync under both rules.
    void syncFile(int file)
    {
        File& f = files[size_t(file)];
        f.synced = f.live;
        f.pending.clear();
        ++f.syncs;
        settleNames(int(NameRule::WithItsFile), [file](const Naming& n) {
            return std::any_of(n.sets.begin(), n.sets.end(), [file](const auto& s) { return s.second == file; });
        });
    }

    void syncFolder(const QString& folder)
    {
        // Only direct entries of the folder count, not those in subfolders. For a rename between
        // two folders either side is enough: moving a/x to b/x becomes lasting, both parts
        // together, at the sync of a or of b.
        const auto inFolder = [&folder](const Naming& n) {
            return std::any_of(n.sets.begin(), n.sets.end(),
                [&folder](const auto& s) { return QFileInfo(s.first).absolutePath() == folder; });
        };
        settleNames(0, inFolder);
        settleNames(1, inFolder);
    }

    int fileAt(const QString& path) const { return live.value(path, -1); }

    void play(const Call& call);

    // The unsynced writes, in the order made: (file, index in its pending list).
    std::vector<std::pair<int, size_t>> unsynced() const
    {
        std::vector<std::pair<int, size_t>> all;
        for (size_t f = 0; f < files.size(); ++f)
            for (size_t i = 0; i < files[f].pending.size(); ++i)
                all.emplace_back(int(f), i);
        // The pairs were collected file by file; sorting by seq restores the order over all files,
        // so that back() in image() really is the last write made.
        std::sort(all.begin(), all.end(), [this](const auto& a, const auto& b) {
            return files[size_t(a.first)].pending[a.second].seq < files[size_t(b.first)].pending[b.second].seq;
        });
        return all;
    }

    // The names and each file's bytes a state leaves, and a text that tells two such apart cheaply.
    std::map<QString, QByteArray> image(const State& state, QByteArray* fingerprint, bool bytesToo = true) const
    {
        // Only these two losses fall back to the lasting names alone. A state about a lost or torn
        // write keeps the live names, so its rule has no effect.
        const bool namesLost = state.loss == Loss::Everything || state.loss == Loss::Names;
        QHash<QString, int> names = namesLost ? durable[int(state.rule)] : live;
        if (state.loss == Loss::OneName) {
            names = durable[int(state.rule)];
            const std::vector<Naming>& pending = pendingNames[int(state.rule)];
            // Starts from the lasting names and plays the pending changes again except the one
            // numbered by state.write. Of three pending namings with write 1, the first and the
            // third are applied, on top of each other in that order.
            for (size_t i = 0; i < pending.size(); ++i)
                for (const auto& [path, file] : pending[i].sets)
                    if (i != size_t(state.write)) {
                        if (file < 0)
                            names.remove(path);
                        else
                            names[path] = file;
                    }
        }
        const std::vector<std::pair<int, size_t>> writes = unsynced();
        // File numbers start at 0, so -1 matches no file and means that no write is left out or
        // torn.
        std::pair<int, size_t> left { -1, 0 };
        std::pair<int, size_t> torn { -1, 0 };
        if (state.loss == Loss::OneWrite && size_t(state.write) < writes.size())
            left = writes[size_t(state.write)];
        if (state.loss == Loss::TornLast && !writes.empty())
            torn = writes.back();
        std::map<QString, QByteArray> out;
        QStringList paths = names.keys();
        // The hash has no fixed order; sorting makes equal states give equal fingerprints.
        paths.sort();
        for (const QString& path : std::as_const(paths)) {
            // SQLite builds this shared-memory index again from its write-ahead log, so it is not
            // part of what a cut has to preserve.
            if (path.endsWith(QLatin1String("-shm")))
                continue;
            const int file = names.value(path);
            const File& f = files[size_t(file)];
            QByteArray bytes;
            // File 3 after two syncs gives "3:2"; "+all" is added when its live bytes are used,
            // "-17" when change 17 is left out and "~17" when it is torn.
            QByteArray how = QByteArray::number(file) + ':' + QByteArray::number(f.syncs);
            if (state.loss == Loss::Everything) {
                bytes = f.synced;
            } else if (left.first != file && torn.first != file) {
                bytes = f.live;
                how += "+all";
            } else {
                // Only the file that holds the lost or torn write is put together again, from its
                // synced bytes. Later writes still go in at their own offsets, so where the lost
                // one stood, older bytes or zeros show through.
                bytes = f.synced;
                for (size_t i = 0; i < f.pending.size(); ++i) {
                    const Change& c = f.pending[i];
                    if (left.first == file && left.second == i) {
                        how += "-" + QByteArray::number(c.seq);
                        continue;
                    }
                    const bool isTorn = torn.first == file && torn.second == i;
                    // The torn write keeps its first half: of 4096 bytes the first 2048 arrive. A
                    // size change has no halves and is applied in full.
                    apply(bytes, c, isTorn && c.cutTo < 0 ? c.bytes.size() / 2 : c.bytes.size());
                    if (isTorn)
                        how += "~" + QByteArray::number(c.seq);
                }
            }
            if (fingerprint)
                *fingerprint += path.toUtf8() + '=' + how + '\n';
            if (bytesToo)
                out[path] = bytes;
        }
        return out;
    }
};

// Carries out one logged call on the model. Calls that failed change nothing, and descriptors that
// are unknown or stand for files outside the roots are passed over. It must be fed the calls in
// log order, since each one depends on the descriptors, offsets and names left by those before it.
void Disk::play(const Call& call)
{
    const QByteArray& n = call.name;
    const auto& a = call.arguments;
    const auto fd = [&](int i) { return number(a.value(i)); };
    if (n == "open" || n == "openat" || n == "creat") {
        if (call.result < 0)
            return;
        // The path strace gives for the returned descriptor is preferred, as it needs no working
        // folder; the name argument is resolved only when that path is missing.
        const QString path = call.resultPath.isEmpty()
            ? resolve(quoted(a.value(n == "openat" ? 1 : 0)), n == "openat" ? baseOf(a.value(0)) : QString())
            : QFile::decodeName(call.resultPath);
        // The flags can be read as a number because the recorder logs them raw. The creat call has
        // no flags argument, so the ones it stands for are put in.
        const long long flags = n == "creat" ? (O_CREAT | O_WRONLY | O_TRUNC) : number(a.value(n == "openat" ? 2 : 1));
        Descriptor d;
        // A folder may be opened without O_DIRECTORY, so the disk is asked as well. This looks at
        // the disk at the time of replay, which means the folder must still be there then.
        if ((flags & O_DIRECTORY) || QFileInfo(path).isDir()) {
            d.folder = path;
        } else if (followed(path)) {
            int file = fileAt(path);
            if (file < 0) {
                files.emplace_back();
                file = int(files.size()) - 1;
                // A new file starts empty, with its name pending like any other: until a sync
                // settles it, a cut can make the whole file vanish.
                name({ { { path, file } } });
            } else if ((flags & O_TRUNC) && !files[size_t(file)].live.isEmpty()) {
                // Truncating is a pending change too, so a cut can bring the old bytes back. For a
                // file that is already empty there is nothing to lose, and no change is recorded.
                change(file, { 0, 0, {}, 0 });
            }
            d.file = file;
            d.append = flags & O_APPEND;
        }
        // Stored even for a file that is not followed, so that an older meaning of the same
        // descriptor number is replaced.
        descriptors[call.result] = d;
    } else if (n == "close") {
        descriptors.remove(fd(0));
    } else if (n == "dup" || n == "dup2" || n == "dup3"
        || (n == "fcntl" && (number(a.value(1)) == F_DUPFD || number(a.value(1)) == F_DUPFD_CLOEXEC))) {
        if (call.result >= 0 && descriptors.contains(fd(0)))
            descriptors[call.result] = descriptors.value(fd(0));
    } else if (n == "lseek") {
        // The returned value is the new position from the start of the file, whatever the seek was
        // relative to.
        if (call.result >= 0 && descriptors.contains(fd(0)))
            descriptors[fd(0)].offset = call.result;
    } else if (n == "write" || n == "pwrite64" || n == "writev" || n == "pwritev" || n == "pwritev2") {
        if (call.result <= 0 || !descriptors.contains(fd(0)) || descriptors[fd(0)].file < 0)
            return;
        Descriptor& d = descriptors[fd(0)];
        QByteArray bytes;
        if (n.startsWith("pwritev") || n == "writev") {
            // [{iov_base="...", iov_len=N}, ...]
            const QByteArray& list = a.value(1);
            // The buffers are joined in the order listed, as the call writes them one after
            // another. The search text is 10 characters long, so each buffer's bytes begin at at +
            // 10.
            for (qsizetype at = list.indexOf("iov_base=\""); at >= 0; at = list.indexOf("iov_base=\"", at + 1)) {
                const qsizetype end = list.indexOf('"', at + 10);
                bytes += unhex(QByteArrayView(list).sliced(at + 10, end - at - 10));
            }
        } else {
            bytes = quoted(a.value(1));
        }
        // A short write returns less than it was given: with 100 bytes passed and 60 returned,
        // only the first 60 reached the file.
        bytes.truncate(qsizetype(call.result));
        const bool positioned = n == "pwrite64" || n == "pwritev" || n == "pwritev2";
        qint64 offset = positioned ? number(a.value(n == "pwrite64" ? 3 : 3)) : d.offset;
        // An appending descriptor writes at the file's current end, which another descriptor may
        // have moved since its last write.
        if (!positioned && d.append)
            offset = files[size_t(d.file)].live.size();
        change(d.file, { 0, offset, bytes, -1 });
        // A write with its own offset leaves the descriptor's position alone; the others move it
        // past what was written.
        if (!positioned)
            d.offset = offset + bytes.size();
    } else if (n == "ftruncate") {
        if (call.result == 0 && descriptors.contains(fd(0)) && descriptors[fd(0)].file >= 0)
            change(descriptors[fd(0)].file, { 0, 0, {}, number(a.value(1)) });
    } else if (n == "truncate") {
        const int file = fileAt(resolve(quoted(a.value(0)), {}));
        if (call.result == 0 && file >= 0)
            change(file, { 0, 0, {}, number(a.value(1)) });
    } else if (n == "fsync" || n == "fdatasync") {
        // A failed sync guarantees nothing, so the changes stay pending.
        if (call.result != 0 || !descriptors.contains(fd(0)))
            return;
        const Descriptor& d = descriptors[fd(0)];
        if (d.file >= 0)
            syncFile(d.file);
        else if (!d.folder.isEmpty())
            syncFolder(d.folder);
    } else if (n == "rename" || n == "renameat" || n == "renameat2" || n == "link" || n == "linkat") {
        if (call.result != 0)
            return;
        // The forms with folder arguments have them at 0 and 2 and the names at 1 and 3; the plain
        // forms have the names at 0 and 1.
        const bool at = n.endsWith("at") || n == "renameat2";
        const QString from = at ? resolve(quoted(a.value(1)), baseOf(a.value(0))) : resolve(quoted(a.value(0)), {});
        const QString to = at ? resolve(quoted(a.value(3)), baseOf(a.value(2))) : resolve(quoted(a.value(1)), {});
        const int file = fileAt(from);
        Naming naming;
        if (followed(to))
            naming.sets.emplace_back(to, file);
        // A rename also takes the old name away, within the same naming; a link leaves it, so the
        // file then has two names.
        if (n.startsWith("rename") && followed(from))
            naming.sets.emplace_back(from, -1);
        if (!naming.sets.empty())
            name(std::move(naming));
    } else if (n == "unlink" || n == "unlinkat") {
        if (call.result != 0)
            return;
        const QString path
            = n == "unlinkat" ? resolve(quoted(a.value(1)), baseOf(a.value(0))) : resolve(quoted(a.value(0)), {});
        if (followed(path) && fileAt(path) >= 0)
            name({ { { path, -1 } } });
    }
}

// Both the count of sync points and the walk go by this test, so a failed sync is not a point to
// cut at.
bool isSync(const Call& call)
{
    return isSyncName(call.name) && call.result == 0;
}

} // namespace recorded_calls

// Gives the header a name to declare, so that the model's details stay in this file.
struct CallsPowerCut::Model : recorded_calls::Disk
{
};

struct CallsPowerCut::Calls
{
    std::vector<recorded_calls::Call> calls;
};

QString CallsPowerCut::State::describe() const
{
    static const char* const losses[] = { "everything unsynced lost", "unsynced names lost", "nothing lost",
        "one unsynced write lost", "the last write torn", "one unsynced name lost" };
    // The texts are picked by the number of the loss, so the list must follow the order of the
    // Loss values.
    QString text = QStringLiteral("sync point %1, %2").arg(point).arg(QString::fromLatin1(losses[int(loss)]));
    if (loss == Loss::OneWrite)
        text += QStringLiteral(" (write %1)").arg(write);
    if (loss == Loss::OneName)
        text += QStringLiteral(" (name %1)").arg(write);
    if (loss == Loss::Everything || loss == Loss::Names)
        text += rule == NameRule::WithItsFile ? QStringLiteral(", a name lasting with its file")
                                              : QStringLiteral(", a name lasting with its folder");
    return text;
}

// Takes the folders' present contents as the state before the run, lasting under both rules, so
// the object must be built before the program starts. Symbolic links and files that cannot be
// opened are left out.
CallsPowerCut::CallsPowerCut(const QStringList& folders)
    : m_model(std::make_unique<Model>())
{
    // The folders are made absolute and clean because paths from the log are compared with them as
    // text.
    for (const QString& folder : folders)
        m_folders << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    m_log = m_work.filePath(QStringLiteral("calls.log"));
    m_model->roots = m_folders;
    m_model->cwd = QDir::currentPath();
    for (const QString& root : std::as_const(m_folders)) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            QFile file(path);
            if (it.fileInfo().isSymLink() || !file.open(QIODevice::ReadOnly))
                continue;
            Model::File f;
            f.synced = f.live = file.readAll();
            m_model->files.push_back(std::move(f));
            const int id = int(m_model->files.size()) - 1;
            m_model->live[path] = id;
            m_model->durable[0][path] = id;
            m_model->durable[1][path] = id;
        }
    }
}

// Defined here, where Model is complete, because a unique_ptr must see the whole type to delete
// it.
CallsPowerCut::~CallsPowerCut() = default;

// Runs a trivial program under strace instead of merely looking for it: strace may be installed
// while tracing is forbidden, and then it is the exit code that tells.
bool CallsPowerCut::Available(QString* why)
{
    QProcess probe;
    probe.start(QStringLiteral("strace"),
        { QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=none"), QStringLiteral("true") });
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("strace cannot trace a program here: ") + probe.errorString() + u' '
                + QString::fromLocal8Bit(probe.readAllStandardError());
        return false;
    }
    return true;
}

// These words go in front of the program and its arguments; the "--" keeps strace from reading the
// program's own options.
QStringList CallsPowerCut::launcher() const
{
    return QStringList { QStringLiteral("strace") } + recorded_calls::straceArguments(m_log)
        + QStringList { QStringLiteral("--") };
}

// To be called after the recorded program has ended. The reason is collected in a local string
// because it decides success even when the caller passes no why. On failure the calls read earlier
// are kept.
bool CallsPowerCut::read(QString* why)
{
    QString reason;
    auto calls = std::make_unique<Calls>();
    calls->calls = recorded_calls::readCalls(m_log, &reason);
    if (!reason.isEmpty()) {
        if (why)
            *why = reason;
        return false;
    }
    m_calls = std::move(calls);
    return true;
}

int CallsPowerCut::syncPoints() const
{
    if (!m_calls)
        return 0;
    // One more than the successful syncs, for the cut after the last call: 5 syncs give 6 points.
    return int(std::count_if(m_calls->calls.begin(), m_calls->calls.end(), recorded_calls::isSync)) + 1;
}

int CallsPowerCut::stateCount() const
{
    // Without building, the walk does not call its check, so an empty one will do. Both walks
    // number the states alike, so an index below this count fits forEachState.
    return walk({}, false);
}

// Returns the number of distinct states reached, which is smaller than stateCount() if check
// stopped the walk by returning false. An unwanted state is skipped without a call and keeps its
// index.
int CallsPowerCut::forEachState(const std::function<bool(const State&, const QStringList& folders)>& check,
    const std::function<bool(int)>& wanted) const
{
    return walk([&](int index, const State& state,
                    const QStringList& folders) { return (wanted && !wanted(index)) || check(state, folders); },
        true);
}

int CallsPowerCut::walk(const std::function<bool(int, const State&, const QStringList&)>& check, bool build) const
{
    if (!m_calls)
        return 0;
    // Works on a copy, so the starting state stays as it was and the calls can be walked again.
    Model model = *m_model;
    QSet<QByteArray> seen;
    int distinct = 0;
    int point = 0;
    // Tries the losses possible at the present moment; false means that the walk is to stop.
    const auto cut = [&]() -> bool {
        ++point;
        std::vector<State> states;
        // These losses depend on when a name becomes lasting, so they are tried under both rules.
        for (const NameRule rule : { NameRule::WithItsFile, NameRule::WithItsFolder }) {
            states.push_back({ point, Loss::Everything, rule, 0 });
            states.push_back({ point, Loss::Names, rule, 0 });
        }
        states.push_back({ point, Loss::Nothing, NameRule::WithItsFolder, 0 });
        // One write lost at a time: a dozen of them at most, spread evenly, the first and the last always
        // (the database's own layer leaves a hundred and more writes unsynced before a commit's sync).
        constexpr int kOneWriteSample = 12;
        const int unsynced = int(model.unsynced().size());
        // With 100 unsynced writes the step is 8, giving 0, 8 and so on to 96; since 99 % 8 is 3,
        // write 99 is added below. With fewer than 24 the step is 1 and each write is tried.
        const int step = std::max(1, unsynced / kOneWriteSample);
        for (int w = 0; w < unsynced; w += step)
            states.push_back({ point, Loss::OneWrite, NameRule::WithItsFolder, w });
        if (unsynced > 0 && (unsynced - 1) % step != 0)
            states.push_back({ point, Loss::OneWrite, NameRule::WithItsFolder, unsynced - 1 });
        states.push_back({ point, Loss::TornLast, NameRule::WithItsFolder, 0 });
        const int unnamed = int(model.pendingNames[int(NameRule::WithItsFolder)].size());
        const int nameStep = std::max(1, unnamed / kOneWriteSample);
        for (int n = 0; n < unnamed; n += nameStep)
            states.push_back({ point, Loss::OneName, NameRule::WithItsFolder, n });
        if (unnamed > 0 && (unnamed - 1) % nameStep != 0)
            states.push_back({ point, Loss::OneName, NameRule::WithItsFolder, unnamed - 1 });
        for (const State& state : states) {
            QByteArray fingerprint;
            // Asks for the fingerprint without the bytes, so a state already seen at this or an
            // earlier point costs no files on disk.
            model.image(state, &fingerprint, false);
            if (seen.contains(fingerprint))
                continue;
            seen.insert(fingerprint);
            const int index = distinct++;
            if (!build)
                continue;
            const std::map<QString, QByteArray> image = model.image(state, nullptr);
            // Lives for one state: the folders are deleted when the loop goes on, so check must
            // not keep their paths for later.
            QTemporaryDir place;
            QStringList targets;
            for (int r = 0; r < m_folders.size(); ++r) {
                // The rebuilt folders are named 0, 1 and so on, in the order of m_folders, so
                // check can match them by index.
                targets << place.filePath(QString::number(r));
                QDir().mkpath(targets.last());
            }
            // The folders as they stood (a folder keeps its place whatever is lost), then the files.
            for (int r = 0; r < m_folders.size(); ++r) {
                QDirIterator it(
                    m_folders[r], QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext())
                    QDir().mkpath(targets[r] + it.next().mid(m_folders[r].size()));
            }
            for (const auto& [path, bytes] : image) {
                for (int r = 0; r < m_folders.size(); ++r) {
                    if (!path.startsWith(m_folders[r] + u'/'))
                        continue;
                    // The rest of the path keeps its leading slash: /home/p/db/x under root
                    // /home/p goes to the target plus /db/x.
                    const QString target = targets[r] + path.mid(m_folders[r].size());
                    QDir().mkpath(QFileInfo(target).absolutePath());
                    QFile out(target);
                    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
                        return false;
                    break;
                }
            }
            if (!check(index, state, targets))
                return false;
        }
        return true;
    };
    for (const recorded_calls::Call& call : m_calls->calls) {
        // The cut comes before the sync is played, while what the sync would make lasting can
        // still be lost.
        if (recorded_calls::isSync(call) && !cut())
            return distinct;
        model.play(call);
    }
    // The program's end is a point as well: whatever it wrote after its last sync is still at
    // risk.
    cut();
    return distinct;
}

// Records one run of the job, then goes through the states a cut could have left, checking them
// and starting the job again on a sample. Returns the number of states, or -1 if the recording
// failed.
int CutAndRunAgain::over(const QStringList& folders) const
{
    QStringList roots;
    // Cleaned the same way as in the constructor, so that roots[r] and rebuilt[r] below belong
    // together.
    for (const QString& folder : folders)
        roots << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    CallsPowerCut cut(roots);
    {
        // The recordedOnly arguments go to this run alone; the runs after a cut get just the
        // common ones. The block ends the child's life before its log is read.
        ChildProgram child(job, arguments + recordedOnly, cut.launcher());
        if (!child.finish(600000)) {
            ADD_FAILURE() << "the run under the recorder: " << child.errors().toStdString();
            return -1;
        }
    }
    QString why;
    if (!cut.read(&why)) {
        ADD_FAILURE() << why.toStdString();
        return -1;
    }
    const int states = cut.stateCount();
    const int stride = std::max(1, states / std::max(1, reruns));
    // With 50 states and 10 reruns the stride is 5: states 0, 5 and so on to 45 are run again, and
    // the last one, 49, as well.
    const auto rerun = [&](int index) { return index % stride == 0 || index == states - 1; };
    int index = -1;
    cut.forEachState([&](const CallsPowerCut::State& state, const QStringList& rebuilt) {
        ++index;
        SCOPED_TRACE(state.describe().toStdString());
        // Translates a path in the recorded folders to its place in the rebuilt ones. Anything
        // else, including arguments that are not paths, comes back unchanged. Cleaning drops a
        // trailing slash, so it is put back for callers that join names to it.
        const There there = [&](const QString& path) {
            const QString clean = QDir::cleanPath(path) + (path.endsWith(u'/') ? QStringLiteral("/") : QString());
            for (int r = 0; r < roots.size(); ++r)
                if (clean == roots[r] || clean.startsWith(roots[r] + u'/'))
                    return rebuilt[r] + clean.mid(roots[r].size());
            return path;
        };
        // Called for each state, sampled or not, and before the rerun, so it sees the folders just
        // as the cut left them. Returning false skips the rerun but not the states that follow.
        const bool again = !atCut || atCut(state, there);
        // HasFailure covers the whole test, so after the first failure the walk stops and the
        // trace names the state at fault.
        if (::testing::Test::HasFailure() || !again || !rerun(index))
            return !::testing::Test::HasFailure();
        QStringList moved;
        for (const QString& a : arguments)
            moved << there(a);
        ChildProgram child(job, moved);
        EXPECT_TRUE(child.finish(600000)) << "run again: " << child.errors().toStdString();
        if (afterRun && !::testing::Test::HasFailure())
            afterRun(state, there);
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << "what the run again wrote: " << child.errors().toStdString();
        return !::testing::Test::HasFailure();
    });
    return states;
}

int CutAndRunAgain::overProgram(const QString& home, const QString& tmp) const
{
    // The test's own connection is closed before the folders are read and the job runs on them,
    // and is made again whatever the outcome, so the rest of the test can use the database.
    LIB_DB_Close();
    const int states = over(ProgramFolders(home, tmp));
    EXPECT_EQ(LIB_DB_Connect(), 0) << "the test's connection made again";
    return states;
}

// An empty string means that the cut can be tried; otherwise the text gives the reason it cannot.
QString CutAndRunAgain::Unavailable(bool embeddedDatabase)
{
    if (!embeddedDatabase)
        return QStringLiteral("a power cut is the embedded database's");
    QString why;
    return CallsPowerCut::Available(&why) ? QString() : why;
}

QStringList CutAndRunAgain::ProgramFolders(const QString& home, const QString& tmp)
{
    const QString program = QDir::cleanPath(home);
    const QString tmpFolder = QDir::cleanPath(tmp);
    // A temporary folder inside the home is already covered by it; listing both would take its
    // files in twice. So /p with /p/tmp gives just /p, while /p with /t gives both.
    return tmpFolder.startsWith(program + u'/') ? QStringList { program } : QStringList { program, tmpFolder };
}
