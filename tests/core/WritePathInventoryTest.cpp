// The write-path inventory (docs/write-paths/*.md) against the sources: every function of the program
// that writes to the database, in every folder of src and in tools, belongs to a listed path (or only
// starts paths that are listed), every path names every function it writes through, every listed
// function exists, and every path names, for each thing another workstation may do between its load
// and its save, the test that shows what the path does then on both backends, with the cases it runs
// there, or why that cannot arise for it; and the test that shows a save of one changed field giving
// back every other value another client stored, byte for byte.
#include "WritePathScan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>

using writepaths::SourceScan;
using writepaths::Symbol;
using writepaths::WriteRules;

namespace {

const QString kSourceDir = QStringLiteral(OSTREL_SOURCE_DIR);

// What each path's section must say, in this order of lines "- key: value".
const QStringList kKeys = {
    QStringLiteral("window"),
    QStringLiteral("code"),
    QStringLiteral("writes"),
    QStringLiteral("reads first"),
    QStringLiteral("guard"),
    QStringLiteral("deleted meanwhile"),
    QStringLiteral("changed meanwhile"),
    QStringLiteral("key taken meanwhile"),
    QStringLiteral("reference deleted meanwhile"),
    QStringLiteral("other clients' values kept"),
};
const QStringList kCaseKeys = kKeys.mid(5);
const QString kCannotArise = QStringLiteral("cannot arise:");

// The server's side: the procedures' bodies, reached by the names the program calls them by, and the
// schema the database is built from. A function elsewhere that calls one of them directly writes as
// they do, and is held to the inventory.
const QString kServerFolder = QStringLiteral("src/server/");

// How the layer writes. Every name here is checked to exist (TheLayersWritingCallsAreThere).
WriteRules layerRules()
{
    WriteRules rules;
    // The calls that write whatever they are given.
    for (const char* name :
        { "exec", "execScript", "insertTextRows", "ExecuteSQL", "DbExecuteSQL", "CallProcedure", "CallProcedureRows" })
        rules.writeCalls << QStringLiteral("src/platform/db/|") + QLatin1String(name);
    for (const char* name :
        { "LIB_DB_Execute", "LIB_DB_ExecuteAlone", "LIB_DB_ExecuteArgs", "LIB_DB_CallProc", "LIB_DB_CallProcArgs",
            "LIB_DB_CallProcRows", "LIB_DB_Batch", "LIB_DB_BatchCommit", "ExecuteEach", "CallEach" })
        rules.writeCalls << QStringLiteral("src/core/LibDb|") + QLatin1String(name);
    rules.writeCalls << QStringLiteral("src/core/GuardedWrite|WriteChangedColumns");
    // The calls that run any statement they are given: a writing one sent through them writes.
    for (const char* name :
        { "query", "queryRows", "queryMeanwhile", "queryRowsMeanwhile", "queryEach", "queryAll", "CreateDynaset" })
        rules.statementCalls << QStringLiteral("src/platform/db/|") + QLatin1String(name);
    for (const char* name :
        { "LIB_DB_Select", "LIB_DB_SelectEach", "LIB_DB_QueryAll", "LIB_DB_SelectRows", "LIB_DB_SelectAsStored" })
        rules.statementCalls << QStringLiteral("src/core/LibDb|") + QLatin1String(name);
    // Statements that write no row: on the embedded database a table is locked for a check by a delete
    // of no row (a WHERE that holds for none), which takes the database's write lock.
    rules.noWrites << QStringLiteral("src/core/GuardedWrite.cpp|LockTableForCheck")
                   << QStringLiteral("src/core/GuardedWrite.cpp|claimWriteLock")
                   // registers the procedures and the embedded database's functions, for each connection
                   << QStringLiteral("src/server/ServerSetup.cpp|InstallServer");
    // The server's date and time: a select.
    rules.readOnlyProcedures << QStringLiteral("SYS_GetServerDate");
    // The connection's own statements set up its session; what it writes is what it is given.
    rules.closedFolders << QStringLiteral("src/platform/db/");
    return rules;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct WritePath
{
    QString id;
    QString file; // the inventory file it is listed in
    std::map<QString, QString> values;
};

QVector<WritePath> readInventoryText(const QString& name, const QStringList& lines, QStringList& problems)
{
    QVector<WritePath> paths;
    static const QRegularExpression item(QStringLiteral(R"(^- ([a-z' ]+): (.*)$)"));
    WritePath* current = nullptr;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("## "))) {
            paths.append({ line.mid(3).trimmed(), name, {} });
            current = &paths.last();
            continue;
        }
        const QRegularExpressionMatch m = item.match(line);
        if (!current || !m.hasMatch())
            continue;
        const QString key = m.captured(1);
        if (!kKeys.contains(key))
            problems.append(name + QStringLiteral(": ") + current->id + QStringLiteral(": unknown key \"") + key
                + QLatin1Char('"'));
        else
            current->values[key] = m.captured(2).trimmed();
    }
    return paths;
}

// Every path of every inventory file, and what is wrong with the files' form.
QVector<WritePath> readInventory(QStringList& problems)
{
    QVector<WritePath> paths;
    const QDir dir(kSourceDir + QStringLiteral("/docs/write-paths"));
    QStringList files = dir.entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("README.md")); // the format, with an example
    if (files.isEmpty())
        problems.append(QStringLiteral("no inventory files in docs/write-paths"));
    for (const QString& name : files)
        paths += readInventoryText(name, readLines(dir.filePath(name)), problems);
    return paths;
}

// "src/a.cpp: f, g; src/b.cpp: h" as (file, function) pairs, in order.
QVector<QPair<QString, QString>> listedCode(const QString& value, QStringList& problems, const QString& where)
{
    QVector<QPair<QString, QString>> code;
    for (const QString& part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = int(part.indexOf(QLatin1Char(':')));
        if (colon < 0 || part.mid(colon + 1, 1) == QLatin1String(":")) {
            problems.append(where + QStringLiteral(": code \"") + part.trimmed()
                + QStringLiteral("\" is not \"file: function, function\""));
            continue;
        }
        const QString file = part.left(colon).trimmed();
        for (const QString& function : part.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            code.append({ file, function.trimmed() });
    }
    return code;
}

// The checks of the code lines against what the scan found writing. Each problem names the function and
// what it writes through.
QStringList CheckCodeAgainstWrites(const SourceScan& scan, const QVector<WritePath>& paths)
{
    QStringList problems;
    const QVector<Symbol>& symbols = scan.symbols();
    const int n = int(symbols.size());
    auto server = [&](int i) { return symbols[i].file.startsWith(kServerFolder); };

    // Each path's functions, in the order the code line gives them.
    QHash<int, QSet<QString>> listedIn;
    QHash<QString, QVector<int>> members;
    for (const WritePath& path : paths) {
        const auto it = path.values.find(QStringLiteral("code"));
        if (it == path.values.end())
            continue;
        const QString where = path.file + QStringLiteral(": ") + path.id;
        for (const auto& [file, function] : listedCode(it->second, problems, where)) {
            const QVector<int> found = scan.find(file, function);
            if (found.isEmpty())
                problems.append(file + QStringLiteral(": ") + function
                    + QStringLiteral(" is listed in the inventory but defined nowhere (") + path.id + u')');
            for (int i : found) {
                listedIn[i].insert(path.id);
                members[path.id].append(i);
            }
        }
    }

    // A path's entries: the writing functions it lists that no other function it lists reaches through
    // writing functions it does not list.
    QSet<int> entries;
    QHash<QString, QSet<int>> entriesOf;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        QSet<int> writing;
        for (int i : it.value()) {
            if (scan.writes(i))
                writing.insert(i);
        }
        QSet<int> reached;
        for (int m : writing) {
            QSet<int> seen { m };
            QVector<int> todo { m };
            while (!todo.isEmpty()) {
                const int x = todo.takeLast();
                for (int c : scan.references(x)) {
                    if (seen.contains(c) || !scan.writes(c))
                        continue;
                    seen.insert(c);
                    if (writing.contains(c))
                        reached.insert(c);
                    else
                        todo.append(c);
                }
            }
        }
        entriesOf[it.key()] = writing - reached;
        entries.unite(writing - reached);
    }

    // Functions above the paths: they write only by starting listed paths at their entries (a window's
    // handler, a menu's dispatch), with no write of their own.
    QVector<bool> above(n, false);
    for (int i = 0; i < n; ++i) {
        above[i] = scan.writes(i) && !listedIn.contains(i) && scan.directWrite(i).isEmpty() && !scan.isWriteCall(i)
            && symbols[i].kind != Symbol::Declaration;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            if (!above[i])
                continue;
            for (int c : scan.references(i)) {
                if (scan.writes(c) && !entries.contains(c) && !above[c]) {
                    above[i] = false;
                    changed = true;
                    break;
                }
            }
        }
    }
    auto writesThrough = [&](int i) {
        QStringList through;
        if (!scan.directWrite(i).isEmpty())
            through << scan.directWrite(i);
        for (int c : scan.references(i)) {
            if (scan.writes(c) && !entries.contains(c) && !above[c] && !scan.isWriteCall(c))
                through << QStringLiteral("calls ") + symbols[c].name;
        }
        through.sort();
        through.removeDuplicates();
        return through.join(QStringLiteral("; "));
    };

    QStringList unlisted;
    for (int i = 0; i < n; ++i) {
        const Symbol& s = symbols[i];
        if (!scan.writes(i) || s.kind == Symbol::Declaration || scan.isWriteCall(i) || server(i) || above[i]
            || listedIn.contains(i))
            continue;
        unlisted << scan.describe(i) + QStringLiteral(" writes to the database (") + writesThrough(i)
                + QStringLiteral(") and is in no path of the inventory")
                + (s.kind == Symbol::Handler ? QStringLiteral(": give its work a function of its own and list that")
                                             : QString());
    }
    unlisted.sort();
    unlisted.removeDuplicates();
    problems += unlisted;

    for (const WritePath& path : paths) {
        const QVector<int> listed = members.value(path.id);
        const QSet<int> own(listed.cbegin(), listed.cend());
        // Everything a listed function writes through is in the path, or is another path's entry.
        for (int f : listed) {
            for (int c : scan.references(f)) {
                if (!scan.writes(c) || scan.isWriteCall(c) || server(c) || own.contains(c) || entries.contains(c)
                    || above[c])
                    continue;
                problems << path.file + QStringLiteral(": ") + path.id + QStringLiteral(": ") + symbols[f].name
                        + QStringLiteral(" calls ") + scan.describe(c) + QStringLiteral(", which writes (")
                        + writesThrough(c) + QStringLiteral("): list it in the path");
            }
        }
        // The entries come first: a function no other one of the path calls is listed as an entry
        // knowingly, never left where the path's helpers are.
        bool helperSeen = false;
        for (int f : listed) {
            if (!scan.writes(f))
                continue;
            const bool entry = entriesOf.value(path.id).contains(f);
            if (entry && helperSeen)
                problems << path.file + QStringLiteral(": ") + path.id + QStringLiteral(": ") + symbols[f].name
                        + QStringLiteral(" is called by no other function the path lists: list it first, among "
                                         "the functions the window calls, or list what the path calls it through");
            helperSeen = helperSeen || !entry;
        }
    }
    problems.removeDuplicates();
    return problems;
}

// Every source of the program and of its tools, scanned once.
const SourceScan& programScan()
{
    static const SourceScan scan = [] {
        SourceScan s;
        const QDir root(kSourceDir);
        for (const char* folder : { "src", "tools" }) {
            QDirIterator it(root.filePath(QLatin1String(folder)), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
                QDir::Files, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << root.relativeFilePath(it.next());
            files.sort();
            for (const QString& f : std::as_const(files))
                s.addFile(f, readText(root.filePath(f)));
        }
        s.analyse(layerRules());
        return s;
    }();
    return scan;
}

// The tests of the checkout: for each "Suite.Name", the files it is defined in, and each suite's run.
struct TestIndex
{
    QHash<QString, QStringList> files; // "Suite.Name" -> test files
    QSet<QString> bothBackends; // suites instantiated for both backends
    QSet<QString> skipsABackend; // tests whose body skips one backend
};

TestIndex indexTests()
{
    TestIndex index;
    static const QRegularExpression test(
        QStringLiteral(R"(^TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))"), QRegularExpression::MultilineOption);
    static const QRegularExpression instantiate(QStringLiteral(R"(INSTANTIATE_TEST_SUITE_P\(\s*\w*\s*,\s*(\w+)\s*,)"));
    // a macro whose first argument is the suite
    static const QRegularExpression macro(QStringLiteral(R"(#define\s+(\w+)\(\w+[\w\s,]*\))"));
    const QString both1 = QStringLiteral("TestBackend::Sqlite");
    const QString both2 = QStringLiteral("TestBackend::Postgres");
    QHash<QString, QString> texts;
    QDirIterator it(kSourceDir + QStringLiteral("/tests"), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        texts.insert(QDir(kSourceDir).relativeFilePath(path), readText(path));
    }
    // The instantiating statement: up to its closing parenthesis.
    auto statementAt = [](const QString& text, qsizetype open) {
        int depth = 0;
        for (qsizetype k = open; k < text.size(); ++k) {
            if (text[k] == u'(')
                ++depth;
            else if (text[k] == u')' && --depth == 0)
                return text.mid(open, k - open + 1);
        }
        return text.mid(open);
    };
    QStringList bothMacros;
    for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
        for (const QRegularExpressionMatch& m : macro.globalMatch(t.value())) {
            // a macro's body runs to the first line that does not end with a backslash
            qsizetype end = m.capturedEnd();
            while (end < t.value().size()) {
                const qsizetype eol = t.value().indexOf(u'\n', end);
                if (eol < 0 || t.value()[eol - 1] != u'\\') {
                    end = eol < 0 ? t.value().size() : eol;
                    break;
                }
                end = eol + 1;
            }
            const QString body = t.value().mid(m.capturedStart(), end - m.capturedStart());
            if (body.contains(QLatin1String("INSTANTIATE_TEST_SUITE_P")) && body.contains(both1)
                && body.contains(both2))
                bothMacros << m.captured(1);
        }
    }
    for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
        for (const QRegularExpressionMatch& m : test.globalMatch(t.value())) {
            const QString name = m.captured(1) + u'.' + m.captured(2);
            index.files[name].append(t.key());
            // the body, to the brace that closes it at the start of a line
            const qsizetype end = t.value().indexOf(QStringLiteral("\n}"), m.capturedEnd());
            const QString body = t.value().mid(m.capturedEnd(), end < 0 ? -1 : end - m.capturedEnd());
            // a skip for a backend, not for a missing test server
            static const QRegularExpression backendSkip(QStringLiteral(R"(if\s*\(([^;{]*)\)\s*\{?\s*GTEST_SKIP)"));
            for (const QRegularExpressionMatch& skip : backendSkip.globalMatch(body)) {
                if (skip.captured(1).contains(QLatin1String("Backend"))
                    && !skip.captured(1).contains(QLatin1String("TestPostgresUri")))
                    index.skipsABackend.insert(name);
            }
        }
        for (const QRegularExpressionMatch& m : instantiate.globalMatch(t.value())) {
            const QString statement = statementAt(t.value(), t.value().indexOf(u'(', m.capturedStart()));
            if (statement.contains(both1) && statement.contains(both2))
                index.bothBackends.insert(m.captured(1));
        }
        for (const QString& name : std::as_const(bothMacros)) {
            const QRegularExpression use(
                QStringLiteral(R"(^\s*%1\(\s*(\w+)\s*[,)])").arg(name), QRegularExpression::MultilineOption);
            for (const QRegularExpressionMatch& m : use.globalMatch(t.value()))
                index.bothBackends.insert(m.captured(1));
        }
    }
    return index;
}

// The string literals of a test's files and of the files of its folder they include: where its cases
// are named.
QSet<QString> literalsOf(const QStringList& files)
{
    QSet<QString> literals;
    QStringList todo = files;
    QSet<QString> seen;
    static const QRegularExpression include(
        QStringLiteral(R"re(^#include\s+"([^"]+)")re"), QRegularExpression::MultilineOption);
    while (!todo.isEmpty()) {
        const QString file = todo.takeLast();
        if (seen.contains(file))
            continue;
        seen.insert(file);
        const QString text = readText(QDir(kSourceDir).filePath(file));
        for (const writepaths::Token& t : writepaths::Tokenize(text)) {
            if (t.kind == writepaths::Token::String)
                literals.insert(t.text);
        }
        const QString folder = QFileInfo(file).path();
        for (const QRegularExpressionMatch& m : include.globalMatch(text)) {
            const QString near = folder + u'/' + m.captured(1);
            if (QFileInfo::exists(QDir(kSourceDir).filePath(near)))
                todo << near;
        }
    }
    return literals;
}

// The tests a case names, with the cases in the parenthesis after each: "Suite.Name (CaseA, CaseB: what
// it shows)". Names anywhere in the text, a "cannot arise:" reason included, are tests.
struct CitedTest
{
    QString name;
    QStringList cases;
};

QVector<CitedTest> citedTests(const QString& value)
{
    QVector<CitedTest> cited;
    static const QRegularExpression name(QStringLiteral(R"(\b([A-Z]\w*)\.([A-Z]\w*)\b(\s*\(([^)]*)\))?)"));
    static const QRegularExpression caseName(QStringLiteral(R"(^[A-Z][A-Za-z0-9]*$)"));
    for (const QRegularExpressionMatch& m : name.globalMatch(value)) {
        CitedTest t { m.captured(1) + u'.' + m.captured(2), {} };
        // the parenthesis's case names: the words before its first ":", each a name of its own
        const QString inside = m.captured(4).section(u':', 0, 0);
        QStringList words;
        for (const QString& w : inside.split(u',', Qt::SkipEmptyParts))
            words << w.trimmed();
        bool allNames = !words.isEmpty();
        for (const QString& w : std::as_const(words))
            allNames = allNames && caseName.match(w).hasMatch();
        if (allNames)
            t.cases = words;
        cited.append(t);
    }
    return cited;
}

QStringList CheckCitedTests(const QVector<WritePath>& paths, const TestIndex& tests)
{
    QStringList problems;
    QHash<QString, QSet<QString>> literals;
    for (const WritePath& path : paths) {
        for (const QString& key : kCaseKeys) {
            const auto it = path.values.find(key);
            if (it == path.values.end())
                continue; // told by EveryPathSaysEverything
            const QString value = it->second;
            const QString where = path.file + QStringLiteral(": ") + path.id + QStringLiteral(": ") + key;
            const bool cannotArise = value.startsWith(kCannotArise);
            const bool fileOnly = path.file == QStringLiteral("files.md");
            if (cannotArise && value.mid(kCannotArise.size()).trimmed().isEmpty())
                problems.append(where + QStringLiteral(": says it cannot arise, but not why"));
            const QVector<CitedTest> cited = citedTests(value);
            if (!cannotArise && cited.isEmpty())
                problems.append(where + QStringLiteral(": names no test"));
            for (const CitedTest& t : cited) {
                const auto files = tests.files.constFind(t.name);
                if (files == tests.files.constEnd()) {
                    problems.append(where + QStringLiteral(": no test ") + t.name);
                    continue;
                }
                const QString suite = t.name.section(u'.', 0, 0);
                // A shared file is the same file whichever database the program uses.
                if (!cannotArise && !fileOnly
                    && (!tests.bothBackends.contains(suite) || tests.skipsABackend.contains(t.name)))
                    problems.append(
                        where + QStringLiteral(": ") + t.name + QStringLiteral(" does not run on both backends"));
                if (t.cases.isEmpty())
                    continue;
                if (!literals.contains(t.name))
                    literals.insert(t.name, literalsOf(*files));
                for (const QString& c : t.cases) {
                    if (!literals[t.name].contains(c))
                        problems.append(where + QStringLiteral(": ") + t.name + QStringLiteral(" has no case ") + c);
                }
            }
        }
    }
    return problems;
}

class WritePathInventoryTest : public ::testing::Test
{
protected:
    void SetUp() override { paths = readInventory(problems); }

    QVector<WritePath> paths;
    QStringList problems;
};

} // namespace

TEST_F(WritePathInventoryTest, EveryPathSaysEverything)
{
    QSet<QString> ids;
    for (const WritePath& path : paths) {
        const QString where = path.file + QStringLiteral(": ") + path.id;
        if (ids.contains(path.id))
            problems.append(where + QStringLiteral(": listed twice"));
        ids.insert(path.id);
        for (const QString& key : kKeys) {
            const auto it = path.values.find(key);
            if (it == path.values.end() || it->second.isEmpty())
                problems.append(where + QStringLiteral(": no ") + key);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WritePathInventoryTest, EveryCaseNamesTestsThatRunItOnBothBackendsOrWhyItCannotArise)
{
    problems += CheckCitedTests(paths, indexTests());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WritePathInventoryTest, EveryWritingFunctionIsListedAndEveryListedOneExists)
{
    problems += CheckCodeAgainstWrites(programScan(), paths);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(WritePathInventoryRules, TheLayersCallsAndExceptionsAreThere)
{
    const SourceScan& scan = programScan();
    const WriteRules rules = layerRules();
    QStringList problems;
    for (const QString& rule : rules.writeCalls + rules.statementCalls) {
        bool found = false;
        for (int i = 0; i < scan.symbols().size() && !found; ++i) {
            const Symbol& s = scan.symbols()[i];
            found = s.file.startsWith(rule.section(u'|', 0, 0)) && s.bare == rule.section(u'|', 1);
        }
        if (!found)
            problems << rule + QStringLiteral(" is no function of the layer");
    }
    for (const QString& exception : rules.noWrites) {
        if (!scan.isDefined(exception.section(u'|', 0, 0), exception.section(u'|', 1)))
            problems << exception + QStringLiteral(" is defined nowhere");
    }
    // a procedure said to write nothing is one the server has, registered under that name
    QString server;
    QDirIterator it(kSourceDir + QStringLiteral("/src/server"), { QStringLiteral("*.cpp") }, QDir::Files);
    while (it.hasNext())
        server += readText(it.next());
    for (const QString& procedure : rules.readOnlyProcedures) {
        if (!server.contains(QStringLiteral("add(QStringLiteral(\"%1\")").arg(procedure)))
            problems << procedure + QStringLiteral(" is no procedure of the server");
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The scan on small sources: each way a write can hide from a list of call names is found.
namespace {

// A layer of a few lines with the calls the rules name.
const char* const kLayerHeader = R"src(
short LIB_DB_Execute(const QString& sql, short mode = 0);
short LIB_DB_SelectEach(const QString& sql, const QVector<QVariantList>& args, QVector<ResultShape>& results);
short LIB_DB_Select(const QString& sql, ResultShape& result);
)src";
const char* const kGuardedWriteHeader = R"src(
short WriteChangedColumns(const LoadedRow& row, const QStringList& columns, const QVariantList& values);
)src";
const char* const kConnectionHeader = R"src(
namespace db {
class Connection
{
public:
    virtual bool exec(const QString& sql, const QVariantList& params = {}, qint64* affected = nullptr) = 0;
    bool query(const QString& sql, RowSet& out, const QVariantList& params = {});
};
}
class OraDatabase
{
public:
    bool DbExecuteSQL(const QString& sql, qint64* rowsAffected = nullptr);
    db::Connection& connection() { return *m_conn; }
private:
    std::unique_ptr<db::Connection> m_conn;
};
extern std::shared_ptr<OraDatabase> gOraDatabase;
)src";

struct Fixture
{
    QVector<QPair<QString, QString>> files;
    QString inventory;
};

QStringList problemsOf(const Fixture& f)
{
    SourceScan scan;
    scan.addFile(QStringLiteral("src/core/LibDb.h"), QString::fromUtf8(kLayerHeader));
    scan.addFile(QStringLiteral("src/platform/db/Connection.h"), QString::fromUtf8(kConnectionHeader));
    scan.addFile(QStringLiteral("src/core/GuardedWrite.h"), QString::fromUtf8(kGuardedWriteHeader));
    for (const auto& [name, text] : f.files)
        scan.addFile(name, text);
    scan.analyse(layerRules());
    QStringList problems;
    const QVector<WritePath> paths = readInventoryText(QStringLiteral("test.md"), f.inventory.split(u'\n'), problems);
    return problems + CheckCodeAgainstWrites(scan, paths);
}

const QString kListedSave = QStringLiteral("## a.save\n- code: src/a/A.cpp: SaveA\n");

} // namespace

TEST(WritePathScanTest, AWriteListedNowhereIsFoundWhereverItIs)
{
    // a statement through the layer, in a window, in a header, in tools
    for (const QString& file : { QStringLiteral("src/a/A.cpp"), QStringLiteral("src/a/A.h"),
             QStringLiteral("tools/ostrel-initdb/InitDb.cpp"), QStringLiteral("src/platform/grid/Grid.cpp") }) {
        const QStringList problems = problemsOf({ { { file,
                                                      QStringLiteral("inline short Other()\n{\n    return "
                                                                     "LIB_DB_Execute(QStringLiteral(\"DELETE FROM "
                                                                     "t\"));\n}\n") } },
            {} });
        ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
        EXPECT_TRUE(problems[0].startsWith(file + QStringLiteral(": Other writes to the database")))
            << problems[0].toStdString();
    }
}

TEST(WritePathScanTest, AnUpdateSentThroughASelectHelperWrites)
{
    const QStringList problems = problemsOf({ { { QStringLiteral("src/marc/Numbers.cpp"), QStringLiteral(R"src(
namespace {
QString raiseSql(short kind)
{
    return QStringLiteral("UPDATE marc_number SET last_no = last_no + 1 RETURNING last_no");
}
}
qint64 RaiseRegister(short kind)
{
    QVector<ResultShape> rs;
    return LIB_DB_SelectEach(raiseSql(kind), {}, rs);
}
bool numberAlone(QString& number)
{
    db::RowSet rs;
    return gOraDatabase->connection().query(QStringLiteral("UPDATE marc_number SET n = n + 1 RETURNING n"), rs);
}
short ReadOnly()
{
    ResultShape rs;
    return LIB_DB_Select(QStringLiteral("SELECT n FROM marc_number FOR UPDATE"), rs);
}
)src") } },
        {} });
    EXPECT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.filter(QStringLiteral("src/marc/Numbers.cpp: RaiseRegister writes")).size() == 1);
    EXPECT_TRUE(problems.filter(QStringLiteral("src/marc/Numbers.cpp: numberAlone writes")).size() == 1);
}

TEST(WritePathScanTest, AWriteThroughAWrapperIsTheCallersWrite)
{
    const QString source = QStringLiteral(R"src(
namespace {
short run(const QString& sql)
{
    return LIB_DB_Execute(sql);
}
}
short SaveA()
{
    return run(QStringLiteral("UPDATE a SET x = 1"));
}
short DeleteA()
{
    return run(QStringLiteral("DELETE FROM a"));
}
short WriteColumns(const LoadedRow& row)
{
    return WriteChangedColumns(row, {}, {});
}
short ChangeA(const LoadedRow& row)
{
    return WriteColumns(row);
}
)src");
    // run is part of a.save; DeleteA writes through it and is in no path, and so is the caller of
    // WriteChangedColumns and the one that calls it
    const QStringList problems = problemsOf({ { { QStringLiteral("src/a/A.cpp"), source } },
        kListedSave + QStringLiteral("## a.save2\n- code: src/a/A.cpp: SaveA, run\n") });
    const QStringList expected = { QStringLiteral("src/a/A.cpp: ChangeA writes"),
        QStringLiteral("src/a/A.cpp: DeleteA writes"), QStringLiteral("src/a/A.cpp: WriteColumns writes") };
    for (const QString& e : expected)
        EXPECT_EQ(problems.filter(e).size(), 1) << e.toStdString() << '\n' << problems.join(u'\n').toStdString();
}

TEST(WritePathScanTest, APathListsWhatItWritesThroughAndItsEntriesFirst)
{
    const QString source = QStringLiteral(R"src(
short writeRows()
{
    return LIB_DB_Execute(QStringLiteral("DELETE FROM a"));
}
short writeHeader()
{
    return LIB_DB_Execute(QStringLiteral("INSERT INTO a VALUES (1)"));
}
short SaveA()
{
    return writeHeader() + writeRows();
}
void frmA::cmdSave_Click()
{
    SaveA();
}
frmA::frmA()
{
    connect(cmdSave, &QPushButton::clicked, this, [this] { LIB_DB_Execute(QStringLiteral("DELETE FROM b")); });
}
)src");
    const QStringList problems = problemsOf({ { { QStringLiteral("src/a/A.cpp"), source } },
        QStringLiteral("## a.save\n- code: src/a/A.cpp: writeHeader, SaveA\n") });
    // writeRows is in no path and missing from this one, SaveA comes after its helper, and the handler
    // writes by itself; the window's click only starts the path
    EXPECT_EQ(problems.filter(QStringLiteral("SaveA calls src/a/A.cpp: writeRows, which writes")).size(), 1)
        << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems.filter(QStringLiteral("a.save: SaveA is called by no other function")).size(), 1);
    EXPECT_EQ(problems.filter(QStringLiteral("frmA::frmA (its handler at line")).size(), 1);
    EXPECT_EQ(problems.filter(QStringLiteral("A.cpp: writeRows writes to the database")).size(), 1);
    EXPECT_EQ(problems.filter(QStringLiteral("cmdSave_Click")).size(), 0);
    EXPECT_EQ(problems.size(), 4) << problems.join(u'\n').toStdString();
}

TEST(WritePathScanTest, AMemberCallReachesTheClassesItCanLandOn)
{
    const QString source = QStringLiteral(R"src(
class Menu
{
public:
    int exec();
};
class Store
{
public:
    int exec(const QString& sql);
};
int Store::exec(const QString& sql)
{
    return LIB_DB_Execute(sql);
}
void ShowMenu(Menu& menu)
{
    menu.exec();
}
void Run(Store& store)
{
    store.exec(QStringLiteral("x"));
}
void Ask(QDialog* dialog)
{
    dialog->exec();
}
void Unknown()
{
    thing().exec(QStringLiteral("y"));
}
)src");
    const QStringList problems = problemsOf({ { { QStringLiteral("src/a/A.cpp"), source } },
        QStringLiteral("## a.store\n- code: src/a/A.cpp: Store::exec\n") });
    // a menu's and a dialog's exec() write nothing; a call on a type the scan cannot read may be a store's
    EXPECT_EQ(problems.filter(QStringLiteral("ShowMenu")).size(), 0) << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems.filter(QStringLiteral("Ask")).size(), 0);
    EXPECT_EQ(problems.filter(QStringLiteral("Run writes")).size(), 0) << "Run only starts the listed path";
    EXPECT_EQ(problems.filter(QStringLiteral("Unknown")).size(), 0) << "it only starts the listed path";
    EXPECT_EQ(problems.size(), 0) << problems.join(u'\n').toStdString();
}

TEST(WritePathScanTest, TheReadingOfSourcesFindsEveryBody)
{
    SourceScan scan;
    scan.addFile(QStringLiteral("src/x/X.cpp"), QStringLiteral(R"src(
namespace {
struct Row
{
    short save(int a,
        int b) const
    {
        return LIB_DB_Execute(x);
    }
};
const QString kSql = QStringLiteral("DELETE FROM t");
} // namespace
frmX::frmX(QWidget* parent)
    : QDialog(parent)
    , m_list(options(this, { QStringLiteral("a"), QStringLiteral("b") }))
    , m_x{1}
{
}
std::function<void()> makeWork(int a)
{
    const auto f = [&]() -> short {
        return LIB_DB_Execute(y);
    };
    for (int i : all)
        calls << call(i);
    {
        LIB_DB_Execute(z);
    }
    return f;
}
)src"));
    const QVector<Symbol>& s = scan.symbols();
    QStringList names;
    for (const Symbol& x : s)
        names << QString::number(int(x.kind)) + u':' + x.name;
    // a constructor's initialisers and a block or a lambda inside a body are no definitions
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("0:save"), QStringLiteral("2:kSql"), QStringLiteral("0:frmX::frmX"),
            QStringLiteral("0:makeWork") }));
    EXPECT_EQ(s[0].owner, QStringLiteral("Row"));
    EXPECT_TRUE(s[0].fileLocal);
    EXPECT_EQ(s[0].minArgs, 2);
}

// The check of the cited tests on an inventory of one path, against the tests of the checkout: a test
// that is not there (in a "cannot arise:" reason too), a case its table does not hold, a test that runs
// on one backend, and a case that names no test are each told; a test and case that are there pass.
TEST(WritePathCitedTestsTest, EveryNameGivenIsCheckedAgainstTheTests)
{
    const QString inventory
        = QStringLiteral("## x.save\n"
                         "- deleted meanwhile: WritePathCaseTest.AnotherWorkstationGotThereFirst (SortDeleted, "
                         "NoSuchCase: what it shows)\n"
                         "- changed meanwhile: NoSuchSuite.NoSuchTest\n"
                         "- key taken meanwhile: WritePathScanTest.TheReadingOfSourcesFindsEveryBody\n"
                         "- reference deleted meanwhile: cannot arise: as BookNumberMaximaTest.NoSuchName shows\n"
                         "- other clients' values kept: the row is rewritten whole\n");
    QStringList problems;
    const QVector<WritePath> paths = readInventoryText(QStringLiteral("test.md"), inventory.split(u'\n'), problems);
    ASSERT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    problems = CheckCitedTests(paths, indexTests());
    const QString at = QStringLiteral("test.md: x.save: ");
    const QStringList expected = {
        at
            + QStringLiteral(
                "deleted meanwhile: WritePathCaseTest.AnotherWorkstationGotThereFirst has no case NoSuchCase"),
        at + QStringLiteral("changed meanwhile: no test NoSuchSuite.NoSuchTest"),
        at
            + QStringLiteral("key taken meanwhile: WritePathScanTest.TheReadingOfSourcesFindsEveryBody does not run on "
                             "both backends"),
        at + QStringLiteral("reference deleted meanwhile: no test BookNumberMaximaTest.NoSuchName"),
        at + QStringLiteral("other clients' values kept: names no test"),
    };
    QStringList sorted = problems;
    sorted.sort();
    QStringList expectedSorted = expected;
    expectedSorted.sort();
    EXPECT_EQ(sorted, expectedSorted) << problems.join(u'\n').toStdString();
}
