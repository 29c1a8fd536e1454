/*
 * Reads Markdown pages line by line and reports the names in them that the checkout does not back
 * up. CheckoutFacts::read gathers source text and build targets first; the caller then adds the
 * menu captions and the help text, which the checks also need. Checker sends fenced lines to the
 * command checks and other lines to the path, link and caption checks, while variables are looked
 * up in both. A command in inline code joins the same route as a fenced one. Variables, captions
 * and script options are found by substring search, so a match proves only that the text occurs
 * somewhere.
 */
#include "PageCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An unreadable, oversized, binary or empty file gives the same empty text, so a caller can test
// only for emptiness and cannot tell the reasons apart.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The size is tested before reading, so a huge file never enters memory. A file of exactly
    // 4194304 bytes is still read.
    if (file.size() > 4 * 1024 * 1024)
        return QString(); // no source is this large: a data file
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return QString(); // a binary file holds no text a page quotes
    return QString::fromUtf8(bytes);
}

// The text of every file under the folders given (or the file given), one file after another; with
// suffixes, only the files of those suffixes and those without one (scripts).
QString textUnder(const QString& root, const QStringList& folders, const QStringList& suffixes = {})
{
    QString text;
    for (const QString& folder : folders) {
        const QString path = root + u'/' + folder;
        if (QFileInfo(path).isFile()) {
            // The newline keeps the last word of one file from joining the first word of the next,
            // which could make up a name that no file holds.
            text += readText(path) + u'\n';
            continue;
        }
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            // CMakeLists.txt has the suffix "txt", which the callers' lists do not carry, so it is
            // let in by name.
            if (suffixes.isEmpty() || file.suffix().isEmpty() || suffixes.contains(file.suffix())
                || file.fileName() == QLatin1String("CMakeLists.txt"))
                text += readText(file.filePath()) + u'\n';
        }
    }
    return text;
}

bool hasChinese(const QString& text)
{
    // The range takes in the main blocks of Chinese characters. Punctuation such as "。" (0x3002)
    // lies below it, and characters stored as surrogate pairs (0xD800 and up) lie above it, so
    // neither counts by itself.
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// A path of the checkout as a page writes it, without what ends the sentence around it.
QString trimmedPath(QString token)
{
    // Repeats until a path character is last: "docs/a.md)." loses "." and then ")". A trailing "/"
    // stays.
    while (!token.isEmpty() && QStringLiteral(".,;:)'\"`").contains(token.back()))
        token.chop(1);
    return token;
}

// The folders of the checkout whose paths a page names.
const QRegularExpression& checkoutPath()
{
    // The lookbehind keeps a match from starting inside a longer path: in "build/tools/x" the
    // "tools/x" is passed over, and such programs are left to checkBuiltProgram. The characters <,
    // >, * and + are captured so that checkPath sees a pattern whole and can skip it.
    static const QRegularExpression re(
        QStringLiteral("(?<![\\w./-])((?:scripts|src|tests|tools|cmake|bench|docs)/[\\w./<>*+-]*)"));
    return re;
}

// Walks the pages one after another and collects their problems in one list. The facts are held by
// reference and must outlive the checker.
class Checker
{
public:
    Checker(const QString& pagesRoot, const CheckoutFacts& facts)
        : m_root(pagesRoot)
        , m_facts(facts)
    {
    }

    void checkPage(const QString& page)
    {
        // Set before any check runs, because problem() stamps it on each entry and checkLinks
        // resolves links from it.
        m_page = page;
        const QStringList lines = readText(m_root + u'/' + page).split(u'\n');
        if (lines.size() == 1 && lines[0].isEmpty()) {
            problem(0, QStringLiteral("the page cannot be read"));
            return;
        }
        bool inBlock = false;
        QString command;
        int commandLine = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const int number = i + 1;
            if (line.trimmed().startsWith(QLatin1String("```"))) {
                inBlock = !inBlock;
                // A command left open by a trailing "\" must not run on into the next block.
                command.clear();
                continue;
            }
            // Runs on the raw line before the two routes part, so a variable is reported at its
            // own line even inside a continued command or a shell comment.
            checkVariables(number, line);
            if (inBlock) {
                // A command continued on the next line with "\" is read as one.
                if (command.isEmpty())
                    commandLine = number;
                QString part = line;
                // Only a backslash in the last column continues the command, as in the shell; one
                // followed by a space does not.
                const bool continued = part.endsWith(u'\\');
                if (continued)
                    part.chop(1);
                command += part + u' ';
                if (!continued) {
                    checkCommandLine(commandLine, command);
                    command.clear();
                }
                continue;
            }
            checkProse(number, line);
        }
    }

    QList<PageProblem> problems() const { return m_problems; }

private:
    void problem(int line, const QString& what) { m_problems.append({ m_page, line, what }); }

    bool exists(const QString& relative) const { return QFileInfo::exists(m_facts.root + u'/' + relative); }

    void checkPath(int line, const QString& raw)
    {
        const QString path = trimmedPath(raw);
        // A pattern or a placeholder ("<folder>", "*.md") names no one file.
        if (path.contains(u'<') || path.contains(u'*') || path.contains(u'+'))
            return;
        if (exists(path))
            return;
        // A source named for its pair of files ("src/core/LibDb"), or a program as a build folder holds
        // it ("tests/locations/locations_tests" in build-test).
        if (exists(path + QStringLiteral(".h")) || exists(path + QStringLiteral(".cpp")))
            return;
        // For "tests/locations/locations_tests" the last part must be a build target and the rest,
        // "tests/locations", must exist in the checkout.
        if (m_facts.targets.contains(path.section(u'/', -1)) && exists(path.section(u'/', 0, -2)))
            return;
        problem(line, QStringLiteral("names %1, which the checkout does not hold").arg(path));
    }

    // Every OSTREL_ variable a page names is one some code reads or sets.
    void checkVariables(int line, const QString& text)
    {
        // The last character may not be an underscore, so a family written as "OSTREL_DB_*" is not
        // taken for a variable.
        static const QRegularExpression variable(QStringLiteral("\\bOSTREL_[A-Z0-9_]*[A-Z0-9]\\b"));
        for (auto it = variable.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(0);
            if (!m_facts.codeText.contains(name))
                problem(line, QStringLiteral("names the variable %1, which no code reads").arg(name));
        }
    }

    void checkProse(int line, const QString& text)
    {
        // Paths of the checkout, in code spans.
        static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
        for (auto it = span.globalMatch(text); it.hasNext();) {
            const QString code = it.next().captured(1);
            // One span can hold several paths, as a command with arguments does, so each match is
            // checked.
            for (auto p = checkoutPath().globalMatch(code); p.hasNext();)
                checkPath(line, p.next().captured(1));
            // A command written inline is checked as one in a block is.
            if (code.startsWith(QLatin1String("scripts/")) || code.contains(QLatin1String("ostrel-initdb ")))
                checkCommandLine(line, code);
        }
        checkLinks(line, text);
        checkCaptions(line, text);
    }

    // Quoted Chinese text is a caption or a message of the program, as it shows it; a path of captions
    // joined by "→" is a path of the main menu.
    void checkCaptions(int line, const QString& text)
    {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\"|“([^”]+)”|「([^」]+)」"));
        static const QRegularExpression arrow(QStringLiteral("^\\s*→"));
        QString previous;
        int previousEnd = -1;
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Only the group of the quote style that matched is filled, so joining the three gives
            // the caption whichever style it was.
            QString caption = m.captured(1) + m.captured(2) + m.captured(3);
            // Quotes without Chinese text, such as option values or English words, are not held to
            // be captions.
            if (!hasChinese(caption))
                continue;
            // A page may leave out part of a long text with "...".
            const QStringList parts = caption.split(QStringLiteral("..."), Qt::SkipEmptyParts);
            // Each piece is looked up by itself: "A...B" needs A and B somewhere in the program
            // text, not next to each other.
            for (const QString& part : parts) {
                if (!m_facts.programText.contains(part.trimmed()))
                    problem(line, QStringLiteral("quotes \"%1\", which the program never shows").arg(part.trimmed()));
            }
            // True when an arrow opens the text between the previous Chinese caption and this one;
            // previousEnd is -1 until the line has had one.
            const bool menuStep
                = previousEnd >= 0 && arrow.match(text.mid(previousEnd, m.capturedStart() - previousEnd)).hasMatch();
            const bool menuStart = arrow.match(text.mid(m.capturedEnd())).hasMatch();
            if (menuStep && !m_facts.menuCaptions.contains(previous))
                problem(line, QStringLiteral("gives \"%1\" as a menu entry, which no menu holds").arg(previous));
            if (menuStep || menuStart) {
                // The last caption of a path has no successor to check it, so it is looked up
                // here. In A → B → C, the round of B checks A, and the round of C checks B and
                // then C, so each is checked once.
                if (!menuStart && !m_facts.menuCaptions.contains(caption))
                    problem(line, QStringLiteral("gives \"%1\" as a menu entry, which no menu holds").arg(caption));
            }
            previous = caption;
            previousEnd = m.capturedEnd();
        }
    }

    void checkLinks(int line, const QString& text)
    {
        static const QRegularExpression link(QStringLiteral("\\[[^\\]]*\\]\\(([^)\\s]+)\\)"));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Links out of the project are not followed, so the check needs no network.
            if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
                continue;
            const qsizetype hash = target.indexOf(u'#');
            const QString file = hash < 0 ? target : target.left(hash);
            const QString anchor = hash < 0 ? QString() : target.mid(hash + 1);
            const QString pageFolder = QFileInfo(m_root + u'/' + m_page).absolutePath();
            // A link of "#part" alone points into the same page. Otherwise the target is taken
            // from the page's own folder, and cleanPath folds "..": "../README.md" in docs/a.md
            // becomes README.md under the pages' root.
            const QString path = file.isEmpty() ? m_root + u'/' + m_page : QDir::cleanPath(pageFolder + u'/' + file);
            // Links are resolved beside the page, while paths in code spans are looked up in the
            // checkout (m_facts.root). The two roots differ when a test checks pages in a folder
            // of its own.
            if (!QFileInfo::exists(path)) {
                problem(line, QStringLiteral("links to %1, which is not there").arg(target));
                continue;
            }
            // Anchors are compared exactly and in lower case, as HeadingAnchor makes them.
            if (!anchor.isEmpty() && !anchorsOf(path).contains(anchor))
                problem(line, QStringLiteral("links to %1, whose page has no such heading").arg(target));
        }
    }

    QSet<QString> anchorsOf(const QString& path)
    {
        QSet<QString> anchors;
        bool inBlock = false;
        // Block state is tracked here as well, since a "# comment" in a shell block would
        // otherwise count as a heading.
        for (const QString& line : readText(path).split(u'\n')) {
            if (line.trimmed().startsWith(QLatin1String("```")))
                inBlock = !inBlock;
            else if (!inBlock && line.startsWith(u'#'))
                anchors.insert(HeadingAnchor(QString(line).remove(QRegularExpression(QStringLiteral("^#+\\s*")))));
        }
        return anchors;
    }

    void checkCommandLine(int line, QString text)
    {
        // A comment ends the command.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        // The "#" must start the line or follow a space, so "page.md#part" stays whole. Removing
        // the comment first keeps its words from being read as options or paths.
        text.remove(comment);
        for (auto p = checkoutPath().globalMatch(text); p.hasNext();) {
            const QString path = p.next().captured(1);
            if (!path.contains(u'$'))
                checkPath(line, path);
        }
        // "||" stands before "|" so that it splits once. "cd x && scripts/run | tee log" gives
        // three commands, and "do", "then" and "$(" let the command behind them be seen.
        static const QRegularExpression separators(QStringLiteral("&&|\\|\\||;|\\||\\$\\(|\\bdo\\b|\\bthen\\b"));
        for (const QString& segment : text.split(separators))
            checkCommand(line, segment.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts));
    }

    // One command: the program it runs and the options given to it.
    void checkCommand(int line, QStringList words)
    {
        // What runs the command in another way: a variable set for it, env, nice, taskset, sudo, time.
        static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
        // Loops because prefixes can be stacked: "sudo env A=1 nice -n 5 scripts/run" is peeled
        // down to scripts/run.
        while (!words.isEmpty()) {
            // w refers into the list, so it must not be used once a word has been popped.
            const QString& w = words.front();
            if (assignment.match(w).hasMatch() || w == QLatin1String("sudo") || w == QLatin1String("time")
                || w == QLatin1String("exec")) {
                words.pop_front();
            } else if (w == QLatin1String("env") || w == QLatin1String("nice") || w == QLatin1String("taskset")) {
                words.pop_front();
                // The options -u, -n and -c take the next word as their value: "taskset -c 0-3
                // scripts/run" drops "0-3" too, which would otherwise be taken for the program.
                while (!words.isEmpty() && words.front().startsWith(u'-')) {
                    const QString option = words.takeFirst();
                    if (option == QLatin1String("-u") || option == QLatin1String("-n") || option == QLatin1String("-c"))
                        if (!words.isEmpty())
                            words.pop_front();
                }
            } else {
                break;
            }
        }
        if (words.isEmpty())
            return;
        const QString program = words.takeFirst();
        const QString name = program.section(u'/', -1);
        // Only long options are checked, without their value: "--home=/h" becomes "--home". A bare
        // "--" is not an option.
        QStringList options;
        for (const QString& w : words)
            if (w.startsWith(QLatin1String("--")) && w.size() > 2)
                options << w.section(u'=', 0, 0);

        if (program.startsWith(QLatin1String("scripts/"))) {
            // The script's own text serves as the list of the options it takes.
            const QString script = readText(m_facts.root + u'/' + program);
            if (script.isEmpty())
                return; // named above as missing
            // The words given to scripts/build are cmake options and targets, which its text need
            // not contain, so they have a check of their own.
            if (name == QLatin1String("build")) {
                checkBuild(line, words);
                return;
            }
            // Only the first word can be the fuzz target; an option, a shell variable or "all" in
            // its place is let through.
            if (name == QLatin1String("fuzz") && !words.isEmpty() && !words.front().startsWith(u'-')
                && !words.front().startsWith(u'$') && words.front() != QLatin1String("all")
                && !m_facts.fuzzTargets.contains(words.front()))
                problem(line, QStringLiteral("runs scripts/fuzz on %1, which is no fuzz target").arg(words.front()));
            for (const QString& option : options)
                if (!script.contains(option))
                    problem(
                        line, QStringLiteral("gives %1 the option %2, which it does not take").arg(program, option));
            return;
        }
        if (name == QLatin1String("ostrel-initdb")) {
            checkBuiltProgram(line, program);
            // The character after the option must end it, so "--ds" does not pass because the help
            // lists "--dsn".
            for (const QString& option : options)
                if (!m_facts.initdbHelp.contains(option + u' ') && !m_facts.initdbHelp.contains(option + u'\n')
                    && !m_facts.initdbHelp.contains(option + u','))
                    problem(
                        line, QStringLiteral("gives ostrel-initdb the option %1, which it does not take").arg(option));
            return;
        }
        if (name == QLatin1String("ostrel-sysadmin")) {
            checkBuiltProgram(line, program);
            if (!words.isEmpty())
                problem(line, QStringLiteral("gives ostrel-sysadmin arguments, which it takes none of"));
            return;
        }
        if (name.startsWith(QLatin1String("bench_")) || name.endsWith(QLatin1String("_tests"))
            || name.startsWith(QLatin1String("fuzz_"))) {
            checkBuiltProgram(line, program);
            // Flags with this prefix belong to Google Benchmark or GoogleTest and are accepted
            // without a lookup.
            const QString library = name.startsWith(QLatin1String("bench_")) ? QStringLiteral("--benchmark_")
                                                                             : QStringLiteral("--gtest_");
            // Reading bench/ is put off until a page runs a benchmark, then kept for the pages
            // that follow.
            if (name.startsWith(QLatin1String("bench_")) && m_benchText.isEmpty())
                m_benchText = textUnder(m_facts.root, { QStringLiteral("bench") });
            const QString& sources = m_benchText;
            for (const QString& option : options)
                if (!option.startsWith(library) && !sources.contains(option))
                    problem(line, QStringLiteral("gives %1 the option %2, which it does not take").arg(name, option));
            return;
        }
        if (program.startsWith(QLatin1String("bench/"))) {
            const QString script = readText(m_facts.root + u'/' + program);
            // A script that cannot be read has its options skipped; checkCommandLine has already
            // passed its path to checkPath.
            for (const QString& option : options)
                if (!script.isEmpty() && !script.contains(option))
                    problem(
                        line, QStringLiteral("gives %1 the option %2, which it does not take").arg(program, option));
        }
        // Any other program (cmake, ctest, psql, sqlite3 ...) is not the project's to check.
    }

    // A program of a build folder ("build/tools/ostrel-initdb/ostrel-initdb") is a target of the
    // folder's sources it sits in.
    void checkBuiltProgram(int line, const QString& program)
    {
        const QString name = program.section(u'/', -1);
        if (!m_facts.targets.contains(name)) {
            problem(line, QStringLiteral("runs %1, which the build makes no program of").arg(name));
            return;
        }
        // A bare program name says nothing about its folder, so being a target is enough.
        if (!program.contains(u'/'))
            return;
        // Drops the build folder and the program: "build/tools/ostrel-initdb/ostrel-initdb" leaves
        // "tools/ostrel-initdb". "build/x" leaves nothing, and the folder check is skipped.
        const QString folder = program.section(u'/', 1, -2);
        // The build file names a test program without "_tests", since ostrel_add_test_program adds
        // that ending, so its six characters are cut before the search.
        if (program.startsWith(QLatin1String("build")) && !folder.isEmpty()
            && !readText(m_facts.root + u'/' + folder + QStringLiteral("/CMakeLists.txt"))
                    .contains(name.endsWith(QLatin1String("_tests")) ? name.chopped(6) : name))
            problem(line, QStringLiteral("runs %1 from %2, where the build does not put it").arg(name, folder));
    }

    // scripts/build FOLDER [cmake options] [-- targets]
    void checkBuild(int line, const QStringList& words)
    {
        // Without a "--" no targets are named, and the cmake options before it are not checked.
        const qsizetype dashes = words.indexOf(QStringLiteral("--"));
        if (dashes < 0)
            return;
        for (qsizetype i = dashes + 1; i < words.size(); ++i) {
            // A shell variable or a "<placeholder>" stands for a target the reader chooses.
            if (words[i].startsWith(u'$') || words[i].startsWith(u'<'))
                continue;
            if (!m_facts.targets.contains(words[i]))
                problem(line, QStringLiteral("builds the target %1, which the build does not have").arg(words[i]));
        }
    }

    QString m_root;
    const CheckoutFacts& m_facts;
    QString m_page;
    QString m_benchText; // read when a page first runs a benchmark
    QList<PageProblem> m_problems;
};

} // namespace

QString HeadingAnchor(const QString& heading)
{
    QString anchor;
    // Spaces become dashes and other punctuation vanishes, so "A & B" gives "a--b" with two
    // dashes. Chinese characters count as letters and stay.
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

CheckoutFacts CheckoutFacts::read(const QString& root)
{
    CheckoutFacts facts;
    facts.root = root;
    facts.programText = textUnder(root, { QStringLiteral("src"), QStringLiteral("tools") });
    // The code that may read a variable; this test's own folder, which names variables that are not
    // there on purpose, is left out.
    const QStringList code { QStringLiteral("cpp"), QStringLiteral("h"), QStringLiteral("cmake"), QStringLiteral("sh"),
        QStringLiteral("py") };
    // The suffix list keeps data and text files out, so a variable mentioned only there does not
    // count as read by code.
    facts.codeText = facts.programText
        + textUnder(root,
            { QStringLiteral("bench"), QStringLiteral("scripts"), QStringLiteral("cmake"),
                QStringLiteral("CMakeLists.txt") },
            code);
    for (const QFileInfo& folder :
        QDir(root + QStringLiteral("/tests")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (folder.fileName() != QLatin1String("docs"))
            facts.codeText += textUnder(root, { QStringLiteral("tests/") + folder.fileName() }, code);
    // The loop above enters only the subfolders of tests/, so this file beside them is added by
    // name.
    for (const QString& file : { QStringLiteral("tests/CMakeLists.txt") })
        facts.codeText += readText(root + u'/' + file);

    // The \s* also spans a line break, so a name written on the line after the parenthesis is
    // found.
    static const QRegularExpression definition(QStringLiteral(
        "\\b(add_executable|add_library|ostrel_add_test_program|ostrel_add_fuzz_target)\\(\\s*([A-Za-z0-9_.-]+)"));
    QStringList buildFiles { root + QStringLiteral("/CMakeLists.txt") };
    for (const char* folder : { "src", "tools", "tests", "bench", "cmake" }) {
        QDirIterator it(root + u'/' + QLatin1String(folder),
            { QStringLiteral("CMakeLists.txt"), QStringLiteral("*.cmake") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            buildFiles << it.next();
    }
    for (const QString& path : buildFiles) {
        for (auto m = definition.globalMatch(readText(path)); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            const QString kind = d.captured(1);
            const QString name = d.captured(2);
            if (kind == QLatin1String("ostrel_add_test_program")) {
                // The targets set holds program names as a page writes them, so the helper's
                // ending is added: ostrel_add_test_program(locations) gives "locations_tests".
                facts.targets.insert(name + QStringLiteral("_tests"));
            } else if (kind == QLatin1String("ostrel_add_fuzz_target")) {
                facts.targets.insert(QStringLiteral("fuzz_") + name);
            } else if (!name.startsWith(u'$')) {
                facts.targets.insert(name);
            }
        }
    }
    // Names come from the corpus folders, not the build files: a page can name a fuzz target for
    // scripts/fuzz only once it has a folder here.
    for (const QFileInfo& corpus :
        QDir(root + QStringLiteral("/tests/fuzz/corpus")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        facts.fuzzTargets.insert(corpus.fileName());
    return facts;
}

QList<PageProblem> CheckPages(const QString& pagesRoot, const QStringList& pages, const CheckoutFacts& facts)
{
    // One checker serves all pages, so the benchmark text is read at most once and the problems
    // follow the order of the pages.
    Checker checker(pagesRoot, facts);
    for (const QString& page : pages)
        checker.checkPage(page);
    return checker.problems();
}

QStringList ProjectPages(const QString& root)
{
    QStringList pages { QStringLiteral("README.md") };
    QDirIterator it(
        root + QStringLiteral("/docs"), { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << QDir(root).relativeFilePath(it.next());
    // The directory iterator promises no order, so sorting keeps the reports the same from run to
    // run.
    pages.sort();
    return pages;
}
