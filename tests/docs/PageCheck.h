#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Checks the project's pages (README.md, docs/) against the checkout they describe: that every command
// they give names scripts, options, programs, build targets, files and environment variables that
// exist, that every caption they quote is one the program shows (and every menu path one of its
// menus), and that every relative link and its heading resolve. A page that drifts from the program
// then fails a test instead of a reader.

// What the checkout holds, read once.
struct CheckoutFacts
{
    QString root; // the checkout's top folder
    QString initdbHelp; // what ostrel-initdb --help prints
    QSet<QString> menuCaptions; // every caption of the main menu, without its "(&X)" and "..."
    QString programText; // the text of every source of the program and its tool (src/, tools/)
    QString codeText; // the text of every file that reads the environment (the above, tests/, bench/, scripts/, cmake/)
    QSet<QString> targets; // the build's targets (executables, libraries, test programs)
    QSet<QString> fuzzTargets; // the names scripts/fuzz takes

    // Reads the checkout; menuCaptions and initdbHelp are the caller's to fill.
    static CheckoutFacts read(const QString& root);
};

struct PageProblem
{
    QString page; // relative to the folder the pages were read from
    int line = 0;
    QString what;
};

// Checks each page (paths relative to pagesRoot; links resolve from there too).
QList<PageProblem> CheckPages(const QString& pagesRoot, const QStringList& pages, const CheckoutFacts& facts);

// The pages of a checkout: README.md and every docs/**/*.md.
QStringList ProjectPages(const QString& root);

// The anchor a heading gets ("A workstation's role" -> "a-workstations-role").
QString HeadingAnchor(const QString& heading);
