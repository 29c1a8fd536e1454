// The write-path inventory (docs/write-paths/*.md) against the sources: every function of the program
// that writes to the database belongs to a listed path, every listed function exists, and every path
// names, for each thing another workstation may do between its load and its save, the test that shows
// what the path does then, or why that cannot arise for it; and the test that shows a save of one
// changed field giving back every other value another client stored, byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <map>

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

// The calls through which the program writes to the database.
const QRegularExpression kWriteCall(QStringLiteral(
    R"(\b(WriteChecked|WriteOrReport|LIB_DB_Execute|LIB_DB_ExecuteArgs|LIB_DB_ExecuteAlone|LIB_DB_CallProc|)"
    R"(LIB_DB_CallProcArgs|LIB_DB_CallProcRows|ExecuteEach|CallEach|LIB_DB_Batch|LIB_DB_BatchCommit|)"
    R"(insertTextRows)\s*\()"));

// The database layer and the write skeletons themselves, which every path goes through.
bool isLayer(const QString& relative)
{
    static const QStringList layer = {
        QStringLiteral("src/platform/"),
        QStringLiteral("src/server/"),
        QStringLiteral("src/core/LibDb.cpp"),
        QStringLiteral("src/core/GuardedWrite.cpp"),
        QStringLiteral("src/core/ErrorReporter.cpp"),
    };
    for (const QString& prefix : layer) {
        if (relative.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

int indentOf(const QString& line)
{
    int i = 0;
    while (i < line.size() && line[i] == QLatin1Char(' '))
        ++i;
    return i;
}

// The name a definition's first line gives its function: the words before the first "(" that is not
// inside a template's angle brackets ("frmLocation::saveLocation", "WriteLocation").
QString definedName(const QString& line)
{
    int depth = 0;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && depth > 0)
            --depth;
        else if (c == QLatin1Char('(') && depth == 0) {
            static const QRegularExpression name(QStringLiteral(R"(([A-Za-z_~][\w:~]*)\s*$)"));
            const QRegularExpressionMatch m = name.match(line.left(i));
            return m.hasMatch() ? m.captured(1) : QString();
        }
    }
    return QString();
}

// A function body opens with a "{" of its own at the indent of its definition (0, or 4 for a member
// of a class defined in the file); the definition's first line is the nearest line above at that
// indent. Lines between are the signature's continuation and a constructor's initialisers.
struct Definition
{
    QString name;
    int bodyLine = -1;
};

QVector<Definition> definitionsOf(const QStringList& lines)
{
    QVector<Definition> found;
    for (int i = 1; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        const int indent = indentOf(lines[i]);
        if (trimmed != QLatin1String("{") || indent > 4)
            continue;
        int first = i - 1;
        while (first > 0 && (lines[first].trimmed().isEmpty() || indentOf(lines[first]) > indent))
            --first;
        if (indentOf(lines[first]) != indent || !lines[first].contains(QLatin1Char('(')))
            continue; // a class or struct body
        // A block inside a body follows a statement ("x();", "if (a)\n    return;"), not a signature.
        bool statement = false;
        for (int k = first; k < i; ++k)
            statement = statement || lines[k].trimmed().endsWith(QLatin1Char(';'));
        static const QRegularExpression keyword(QStringLiteral(R"(^(if|for|while|switch|return|else|do)\b)"));
        if (statement || keyword.match(lines[first].trimmed()).hasMatch())
            continue;
        const QString name = definedName(lines[first].trimmed());
        if (!name.isEmpty())
            found.append({ name, i });
    }
    return found;
}

// The function a line lies in: the last definition whose body opens above it.
QString enclosingFunction(const QVector<Definition>& definitions, int line)
{
    QString name;
    for (const Definition& d : definitions) {
        if (d.bodyLine < line)
            name = d.name;
    }
    return name;
}

struct WritePath
{
    QString id;
    QString file; // the inventory file it is listed in
    std::map<QString, QString> values;
};

// Every path of every inventory file, and what is wrong with the files' form.
QVector<WritePath> readInventory(QStringList& problems)
{
    QVector<WritePath> paths;
    const QDir dir(kSourceDir + QStringLiteral("/docs/write-paths"));
    QStringList files = dir.entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
    files.removeAll(QStringLiteral("README.md")); // the format, with an example
    if (files.isEmpty())
        problems.append(QStringLiteral("no inventory files in docs/write-paths"));
    static const QRegularExpression item(QStringLiteral(R"(^- ([a-z' ]+): (.*)$)"));
    for (const QString& name : files) {
        const QStringList lines = readLines(dir.filePath(name));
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
    }
    return paths;
}

// The tests of the checkout, as "Suite.Name", from TEST, TEST_F and TEST_P.
QSet<QString> testNames()
{
    QSet<QString> names;
    static const QRegularExpression test(
        QStringLiteral(R"(^TEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\))"), QRegularExpression::MultilineOption);
    QDirIterator it(
        kSourceDir + QStringLiteral("/tests"), { QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : test.globalMatch(text))
            names.insert(m.captured(1) + QLatin1Char('.') + m.captured(2));
    }
    return names;
}

// "src/a.cpp: f, g; src/b.cpp: h" as (file, function) pairs.
QVector<QPair<QString, QString>> listedCode(const QString& value, QStringList& problems, const QString& where)
{
    QVector<QPair<QString, QString>> code;
    for (const QString& part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(QLatin1Char(':'));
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

TEST_F(WritePathInventoryTest, EveryCaseNamesItsTestOrWhyItCannotArise)
{
    const QSet<QString> tests = testNames();
    for (const WritePath& path : paths) {
        for (const QString& key : kCaseKeys) {
            const auto it = path.values.find(key);
            if (it == path.values.end())
                continue; // told by EveryPathSaysEverything
            const QString value = it->second;
            const QString where = path.file + QStringLiteral(": ") + path.id + QStringLiteral(": ") + key;
            if (value.startsWith(kCannotArise)) {
                if (value.mid(kCannotArise.size()).trimmed().isEmpty())
                    problems.append(where + QStringLiteral(": says it cannot arise, but not why"));
                continue;
            }
            // "Suite.Name, Suite.Name (what it shows)"
            static const QRegularExpression note(QStringLiteral(R"(\s*\([^)]*\))"));
            QString names = value;
            names.remove(note);
            for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (!tests.contains(name.trimmed()))
                    problems.append(where + QStringLiteral(": no test ") + name.trimmed());
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WritePathInventoryTest, EveryWritingFunctionIsListedAndEveryListedOneExists)
{
    // Where each listed function is, as the inventory says.
    QSet<QString> listed;
    for (const WritePath& path : paths) {
        const auto it = path.values.find(QStringLiteral("code"));
        if (it == path.values.end())
            continue;
        for (const auto& [file, function] :
            listedCode(it->second, problems, path.file + QStringLiteral(": ") + path.id))
            listed.insert(file + QStringLiteral(": ") + function);
    }

    QSet<QString> defined;
    QDirIterator it(
        kSourceDir + QStringLiteral("/src"), { QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(kSourceDir);
    QStringList unlisted;
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        const QStringList lines = readLines(root.filePath(relative));
        const QVector<Definition> definitions = definitionsOf(lines);
        for (const Definition& d : definitions)
            defined.insert(relative + QStringLiteral(": ") + d.name);
        if (isLayer(relative))
            continue;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith(QLatin1String("//")) || !kWriteCall.match(lines[i]).hasMatch())
                continue;
            const QString function = relative + QStringLiteral(": ") + enclosingFunction(definitions, i);
            if (!listed.contains(function) && !unlisted.contains(function))
                unlisted.append(function);
        }
    }
    for (const QString& function : unlisted)
        problems.append(function + QStringLiteral(" writes to the database and is in no path of the inventory"));
    for (const QString& function : listed) {
        if (!defined.contains(function))
            problems.append(function + QStringLiteral(" is listed in the inventory but defined nowhere"));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(WritePathInventoryReading, DefinitionsAreFoundWhereverTheirBodiesOpen)
{
    const QStringList lines = {
        "namespace {",
        "struct Row",
        "{",
        "    short save(int a,",
        "        int b) const",
        "    {",
        "        return LIB_DB_Execute(x);",
        "    }",
        "};",
        "} // namespace",
        "frmX::frmX(QWidget* parent)",
        "    : QDialog(parent)",
        "{",
        "}",
        "std::function<void()> makeWork(int a)",
        "{",
        "    const auto f = [&]() -> short {",
        "        return LIB_DB_Execute(y);",
        "    };",
        "    for (int i : all)",
        "        calls << call(i);",
        "    {",
        "        LIB_DB_Execute(z);",
        "    }",
        "}",
    };
    const QVector<Definition> definitions = definitionsOf(lines);
    EXPECT_EQ(enclosingFunction(definitions, 6), QStringLiteral("save"));
    EXPECT_EQ(enclosingFunction(definitions, 13), QStringLiteral("frmX::frmX"));
    EXPECT_EQ(enclosingFunction(definitions, 17), QStringLiteral("makeWork"));
    EXPECT_EQ(enclosingFunction(definitions, 22), QStringLiteral("makeWork")) << "a block is no definition";
}
