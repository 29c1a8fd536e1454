// The README and the pages under docs/ against the checkout they describe.
#include "PageCheck.h"

#include "commands/MainMenu.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Walks the menu tree by taking each entry's key as the key of a further menu. The recursion ends
// where MenuBarEntries gives no entries.
void addMenuCaptions(const QString& barKey, QSet<QString>& captions)
{
    // "(&.)" must come before the lone "&", or "(&U)" would leave "(U)" behind. "用户管理(&U)..." is
    // reduced to "用户管理", the form in which pages quote it.
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&|\\.\\.\\.$"));
    for (const MenuEntry& entry : MenuBarEntries(barKey)) {
        // An entry without a caption adds nothing, and its key is not followed.
        if (entry.caption.isEmpty())
            continue;
        // remove() changes the string in place, so it works on a copy of the const entry's
        // caption.
        captions.insert(QString(entry.caption).remove(accelerator));
        addMenuCaptions(entry.key, captions);
    }
}

const CheckoutFacts& checkout()
{
    // Built on the first call and shared by the tests after it, since reading the checkout and
    // starting the tool is slow work to repeat.
    static const CheckoutFacts facts = [] {
        CheckoutFacts f = CheckoutFacts::read(QStringLiteral(OSTREL_CHECKOUT));
        addMenuCaptions(QStringLiteral("MenuMain"), f.menuCaptions);
        QProcess tool;
        tool.start(QStringLiteral(OSTREL_INITDB_PROGRAM), { QStringLiteral("--help") });
        tool.closeWriteChannel();
        // If the tool does not start or end within 60 seconds, the help stays empty, and the
        // "--dsn" assertion in the first test reports that.
        if (tool.waitForFinished(60000))
            f.initdbHelp = QString::fromLocal8Bit(tool.readAllStandardOutput());
        return f;
    }();
    return facts;
}

QString problemsText(const QList<PageProblem>& problems)
{
    QString text;
    // The message goes in last, so a "%1" inside it is not taken for a placeholder.
    for (const PageProblem& p : problems)
        text += QStringLiteral("%1:%2: %3\n").arg(p.page).arg(p.line).arg(p.what);
    return text;
}

} // namespace

// Every command of every page runs scripts, programs and targets that exist with options they take,
// every variable it names is read by the code, every quoted caption is the program's, every menu path
// is one of its menus, and every link resolves.
TEST(ProjectPages, NameOnlyWhatTheCheckoutHolds)
{
    const CheckoutFacts& facts = checkout();
    ASSERT_TRUE(facts.initdbHelp.contains(QStringLiteral("--dsn"))) << "ostrel-initdb --help printed nothing";
    // Without the captions every menu path on the pages would be reported, hiding the real cause.
    ASSERT_TRUE(facts.menuCaptions.contains(QStringLiteral("用户管理")));
    const QStringList pages = ProjectPages(facts.root);
    // An empty page list would let the test pass without checking a thing.
    ASSERT_TRUE(pages.contains(QStringLiteral("docs/building-and-testing.md")));
    const QList<PageProblem> problems = CheckPages(facts.root, pages, facts);
    EXPECT_TRUE(problems.isEmpty()) << problemsText(problems).toStdString();
}

// A page that names what is not there is caught for each kind of name, and one naming only what is
// there passes.
TEST(ProjectPages, APageNamingWhatIsNotThereIsCaught)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // QFile creates no folders, so docs must exist before other.md is written.
    QDir(folder.path()).mkpath(QStringLiteral("docs"));
    // An assertion that fails in here leaves only the lambda; the test itself goes on.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Gives the links below a page to reach and the anchor "a-workstations-role" to find.
    write(QStringLiteral("docs/other.md"), "# Other page\n\n## A workstation's role\n");
    write(QStringLiteral("README.md"),
        "# Good\n\n"
        "```\n"
        "scripts/run     # comment --not-an-option\n"
        "OSTREL_HOME=/srv/library scripts/run\n"
        "scripts/build build -- ostrel-sysadmin ostrel-initdb\n"
        "build/tools/ostrel-initdb/ostrel-initdb --home /path/to/home \\\n"
        "    --dsn postgresql://dbhost:5432/library --user librarian\n"
        "```\n\n"
        "Open \"系统参数代码\" → \"用户管理\"; see [the role](docs/other.md#a-workstations-role) and "
        "`src/app/TestScript.h`.\n");
    // The pages lie in the temporary folder but the facts are the real checkout's: links resolve
    // among the files written here, while scripts, targets and captions must be real ones.
    const CheckoutFacts& facts = checkout();
    // Comparing the text with an empty one, instead of testing for emptiness, makes a failure
    // print the problems.
    EXPECT_EQ(problemsText(CheckPages(folder.path(), { QStringLiteral("README.md") }, facts)), QString());

    // Opening for writing empties the old README.md, so only the faulty names remain.
    write(QStringLiteral("README.md"),
        "# Bad\n\n"
        "```\n"
        "scripts/no-such-script\n"
        "scripts/run --no-such-option\n"
        "scripts/build build -- no_such_target\n"
        "build/tools/ostrel-initdb/ostrel-initdb --home /h \\\n"
        "    --no-such-flag\n"
        "OSTREL_NO_SUCH_VARIABLE=1 scripts/run\n"
        "scripts/fuzz no_such_fuzz_target 60\n"
        "```\n\n"
        "Open \"系统参数代码\" → \"没有这个菜单\", or \"没有这个菜单\" alone; see [gone](docs/gone.md), "
        "[no heading](docs/other.md#no-such-heading) and `src/no/such.cpp`.\n");
    const QString found = problemsText(CheckPages(folder.path(), { QStringLiteral("README.md") }, facts));
    // Each piece belongs to a different problem. The unknown caption is expected twice, as a menu
    // entry after the arrow and as a quoted text, because separate checks report them.
    for (const char* expected : { "scripts/no-such-script", "--no-such-option", "no_such_target", "--no-such-flag",
             "OSTREL_NO_SUCH_VARIABLE", "no_such_fuzz_target", "gives \"没有这个菜单\" as a menu entry",
             "quotes \"没有这个菜单\"", "docs/gone.md", "#no-such-heading", "src/no/such.cpp" })
        EXPECT_TRUE(found.contains(QString::fromUtf8(expected))) << expected << " not caught in:\n"
                                                                 << found.toStdString();
}

TEST(ProjectPages, HeadingsGiveTheAnchorsLinksUse)
{
    EXPECT_EQ(HeadingAnchor(QStringLiteral("A workstation's role")), QStringLiteral("a-workstations-role"));
    EXPECT_EQ(HeadingAnchor(QStringLiteral("Help, feedback and the web pane")),
        QStringLiteral("help-feedback-and-the-web-pane"));
    // The quotation marks vanish, the Chinese characters stay and ROOT turns to lower case.
    EXPECT_EQ(HeadingAnchor(QStringLiteral("\"用户管理\" and ROOT")), QStringLiteral("用户管理-and-root"));
}
