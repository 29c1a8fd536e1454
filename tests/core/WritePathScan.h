#pragma once

// What the program's sources write to the database, read from the sources themselves for the write-path
// inventory's test. Every function, lambda handler and namespace-scope initialiser of every source file is
// a symbol; a reference from one symbol's body to another (a call, a member call on a receiver whose type
// the body declares, a function named as a value) is resolved by name as the compiler would narrow it:
// the receiver's class and its bases and subclasses, the file's own anonymous namespace first, the
// number of arguments. Resolution errs towards more references, never fewer: a receiver whose type cannot
// be read reaches every class's member of that name.
//
// A symbol writes when its body
//  - calls one of the layer's calls that write whatever they are given (WriteRules::writeCalls),
//  - holds a statement that writes (INSERT, UPDATE ... SET, DELETE, DDL, a procedure block ...) and runs
//    any statement, itself or through what it calls (a statement sent through a select helper writes as
//    much as one sent through LIB_DB_Execute),
//  - or refers to a symbol that writes (any wrapper, however many levels down).
// A function that only builds a statement another one sends does not write itself; the one that sends it
// does. Code handed to connect(), singleShot() and their kin runs later, on its own: it is a handler
// symbol of its own, named after the function it is written in and its line.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace writepaths {

struct Token
{
    enum Kind
    {
        Identifier,
        String, // the literal's contents
        Char,
        Number,
        Punct,
    };
    Kind kind = Punct;
    QString text;
    int line = 0;

    bool is(const char* punct) const { return kind == Punct && text == QLatin1String(punct); }
};

QVector<Token> Tokenize(const QString& source);

struct Symbol
{
    enum Kind
    {
        Function, // a definition with a body
        Declaration, // a prototype: the argument counts and defaults callers see
        Variable, // a namespace- or class-scope variable, with its initialiser as its body
        Handler, // code handed to connect() and its kin, inside a function
    };
    Kind kind = Function;
    QString file; // relative to the checkout
    QString name; // as the definition names it: "frmX::save", "save"
    QString bare; // the last part of the name
    QString owner; // the class it is a member of
    QStringList namespaces;
    bool fileLocal = false; // in an anonymous namespace, or static
    QVector<Token> head; // the declared type (a function's return type)
    int fileIndex = -1;
    int begin = 0; // the body's tokens in the file: [begin, end)
    int end = 0;
    int line = 0;
    int minArgs = 0;
    int maxArgs = 0;
    bool variadic = false;
    QVector<QPair<int, int>> handlers; // token ranges of the body that belong to Handler symbols
    int parent = -1; // a Handler's function
};

struct ClassInfo
{
    QStringList bases;
};

// What the layer gives and how it writes, as the inventory's test names it.
struct WriteRules
{
    // Calls of the layer that write what they are given: "file prefix|Name" or "file prefix|Class::Name".
    QStringList writeCalls;
    // Calls of the layer that run any statement they are given (selects, most of them).
    QStringList statementCalls;
    // Symbols that hold a writing statement but write no row ("file|name"), each for a reason the test gives.
    QStringList noWrites;
    // Procedures that write nothing: a call of one of them is no write.
    QStringList readOnlyProcedures;
    // Folders whose functions write only through what they hold themselves: the connection, whose own
    // statements are its session's settings.
    QStringList closedFolders;
};

class SourceScan
{
public:
    void addFile(const QString& relative, const QString& text);
    // Resolves every reference and works out what writes.
    void analyse(const WriteRules& rules);

    const QVector<Symbol>& symbols() const { return m_symbols; }
    // The definitions (functions and handlers) a symbol's body refers to.
    const QSet<int>& references(int symbol) const { return m_refs[symbol]; }
    bool writes(int symbol) const { return m_writes[symbol]; }
    bool isWriteCall(int symbol) const { return m_writeCall[symbol]; }
    // Why the symbol writes by itself: the layer calls or the statement; empty when it writes only
    // through another symbol.
    QString directWrite(int symbol) const { return m_direct[symbol]; }
    // The definitions named "file: name".
    QVector<int> find(const QString& file, const QString& name) const;
    bool isDefined(const QString& file, const QString& name) const { return !find(file, name).isEmpty(); }
    // "file: name (line n)" for messages.
    QString describe(int symbol) const;

private:
    struct SourceFile
    {
        QString path;
        QVector<Token> tokens;
    };
    void parse(int fileIndex);
    void declare(int fileIndex, const QVector<int>& statement, const struct ScopeInfo& scope);
    QVector<int> resolve(int symbol, int token, bool* isCall) const;
    QSet<QString> receiverType(int symbol, int dot, bool* known) const;
    QSet<QString> typeClasses(const QVector<Token>& type, bool* known) const;
    QSet<QString> memberType(const QSet<QString>& owners, const QString& member, bool* known) const;
    const QHash<QString, QVector<Token>>& localsOf(int symbol) const;
    QSet<QString> family(const QString& cls) const;
    QSet<QString> basesOf(const QString& cls) const;
    bool fits(int candidate, int args) const;
    bool visibleFrom(const Symbol& from, const Symbol& candidate) const;
    bool matchesRule(const Symbol& s, const QStringList& rules) const;
    QString writingStatement(int symbol, const WriteRules& rules) const;
    bool callsReadOnlyProcedure(int symbol, int token, const WriteRules& rules) const;
    const Token& tok(int symbol, int i) const { return m_files[m_symbols[symbol].fileIndex].tokens[i]; }

    QVector<SourceFile> m_files;
    QVector<Symbol> m_symbols;
    QHash<QString, QVector<ClassInfo>> m_classes;
    QHash<QString, QSet<QString>> m_derived;
    QHash<QString, QVector<int>> m_byName;
    QVector<QSet<int>> m_refs;
    QVector<bool> m_writes;
    QVector<bool> m_writeCall;
    QVector<QString> m_direct;
    mutable QHash<int, QHash<QString, QVector<Token>>> m_locals;
};

} // namespace writepaths
