/*
 * Reads C++ source as tokens, without compiling it, and works out which functions, variables and
 * signal handlers can end up changing the database. Each added file is split into tokens and
 * parsed into symbols that point back into its token list by index. Once the last file is in, the
 * analysis cuts handlers out of the bodies that register them, links the names used in each body
 * to the symbols they may mean, and spreads "runs statements" and "writes" backwards along those
 * links until nothing changes. Name lookup follows declared types where it can and accepts more
 * candidates where a type is unknown. Lookups by file and name read the finished results.
 */
#include "WritePathScan.h"

#include <QRegularExpression>

#include <algorithm>

namespace writepaths {
namespace {

bool isIdStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// An encoding prefix of a literal (u8, u, U, L) ends at i.
int literalPrefixLength(const QString& s, int i)
{
    // "u8" has to come before "u", or u8"x" would give length 1 and leave the 8 in front of the
    // quote. The length is returned even when no quote follows, as for "user", so the caller must
    // look at the character after the prefix.
    for (const char* p : { "u8", "u", "U", "L" }) {
        const QLatin1String prefix(p);
        if (s.mid(i, prefix.size()) == prefix)
            return int(prefix.size());
    }
    return 0;
}

// ">>" is left out on purpose of the pairing: the end of QVector<QVector<int>> comes as two ">"
// tokens, and the bracket counters below close one level for each. "..." likewise comes as three
// "." tokens, which countParameters relies on.
const char* const kTwoCharPuncts[]
    = { "::", "->", "&&", "||", "==", "!=", "<=", ">=", "<<", "++", "--", "+=", "-=", "|=", "&=" };

} // namespace

// Comments, white space and preprocessor lines give no token, so code in both branches of an #if
// is seen. Each token carries the line on which it starts.
QVector<Token> Tokenize(const QString& s)
{
    QVector<Token> tokens;
    const int n = int(s.size());
    int line = 1;
    // Stays true over leading spaces, so an indented "#" still opens a preprocessor line, while a
    // "#" after other text does not.
    bool lineStart = true;
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == u'#') { // a preprocessor line, with its continuations
            while (i < n && s[i] != u'\n') {
                // A backslash before the newline continues the directive: both characters are
                // passed and the line is counted here. The newline that ends the directive is left
                // to the main loop, which counts it and sets lineStart again.
                if (s[i] == u'\\' && i + 1 < n && s[i + 1] == u'\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (s.mid(i, 2) == QLatin1String("//")) {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (s.mid(i, 2) == QLatin1String("/*")) {
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            const int stop = close < 0 ? n : close + 2;
            line += int(s.mid(i, stop - i).count(u'\n'));
            i = stop;
            continue;
        }
        // A prefix is looked for only where an identifier could start. It takes effect only if a
        // quote or a raw string follows it; otherwise the whole word is read as an identifier
        // further down.
        const int prefix = isIdStart(c) ? literalPrefixLength(s, i) : 0;
        if (s.mid(i + prefix, 2) == QLatin1String("R\"")) { // a raw string: R"delim( ... )delim"
            // For R"sql(a)b)sql" the delimiter is "sql" and the closing text is )sql", so the lone
            // parenthesis after a stays inside the string. The token holds what lies between the
            // outer parentheses, here a)b.
            const int open = int(s.indexOf(u'(', i + prefix + 2));
            const QString delimiter = s.mid(i + prefix + 2, open - (i + prefix + 2));
            const QString closing = u')' + delimiter + u'"';
            const int close = int(s.indexOf(closing, open + 1));
            const QString text = s.mid(open + 1, (close < 0 ? n : close) - open - 1);
            tokens.append({ Token::String, text, line });
            // Counted after the token is appended, so that a string over several lines is reported
            // at its first line and the tokens after it still get the right one.
            line += int(text.count(u'\n'));
            i = close < 0 ? n : close + int(closing.size());
            continue;
        }
        if (i + prefix < n && (s[i + prefix] == u'"' || s[i + prefix] == u'\'')) {
            const QChar quote = s[i + prefix];
            int j = i + prefix + 1;
            QString text;
            while (j < n && s[j] != quote && s[j] != u'\n') {
                // An escape is taken as a pair, so an escaped quote does not end the literal. Both
                // characters stay in the text as written: the token holds source text, not the
                // decoded value.
                if (s[j] == u'\\' && j + 1 < n) {
                    text += s.mid(j, 2);
                    j += 2;
                    continue;
                }
                text += s[j++];
            }
            tokens.append({ quote == u'"' ? Token::String : Token::Char, text, line });
            i = j + 1;
            continue;
        }
        if (isIdStart(c)) {
            int j = i + 1;
            while (j < n && isIdChar(s[j]))
                ++j;
            tokens.append({ Token::Identifier, s.mid(i, j - i), line });
            i = j;
            continue;
        }
        // Digit separators, suffixes and signed exponents stay in one token: in 1.5e-3 the minus
        // is accepted because an e stands before it, while in 1-3 it ends the number.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n
                && (isIdChar(s[j]) || s[j] == u'.' || s[j] == u'\''
                    || ((s[j] == u'+' || s[j] == u'-') && QStringLiteral("eEpP").contains(s[j - 1]))))
                ++j;
            tokens.append({ Token::Number, s.mid(i, j - i), line });
            i = j;
            continue;
        }
        // The single character is the fallback, and a match in the table replaces it. The index
        // then moves on by the length of the token actually taken.
        QString punct(c);
        for (const char* two : kTwoCharPuncts) {
            if (s.mid(i, 2) == QLatin1String(two)) {
                punct = QString::fromLatin1(two);
                break;
            }
        }
        tokens.append({ Token::Punct, punct, line });
        i += int(punct.size());
    }
    return tokens;
}

namespace {

const QSet<QString>& keywords()
{
    // Filled once, on first use. These words cannot be calls to symbols of ours, names of locals
    // or class names in a type, even where they look like one, as in "if (" or "return x".
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QString& w :
            QStringLiteral("if for while switch return else do case default sizeof alignof decltype new delete throw "
                           "catch try static_cast const_cast reinterpret_cast dynamic_cast typeid co_return co_await "
                           "const auto int short long char bool void unsigned signed double float struct class enum "
                           "this true false nullptr static inline virtual override final public private protected "
                           "operator template typename using namespace mutable explicit constexpr noexcept break "
                           "continue goto emit")
                .split(u' '))
            set.insert(w);
        return set;
    }();
    return words;
}

// Names that are not types of their own in a declared type: the smart pointers hold the type that counts.
bool isWrapperName(const QString& name)
{
    static const QSet<QString> names = { QStringLiteral("std"), QStringLiteral("db"), QStringLiteral("server"),
        QStringLiteral("unique_ptr"), QStringLiteral("shared_ptr"), QStringLiteral("weak_ptr"),
        QStringLiteral("QPointer"), QStringLiteral("QScopedPointer"), QStringLiteral("QSharedPointer") };
    return names.contains(name) || keywords().contains(name);
}

// Index of the token closing the bracket opened at open (or the last token).
int closing(const QVector<Token>& t, int open, int end, const char* o, const char* c)
{
    // Counts one kind of bracket and ignores the others. The token at open must be the opening
    // one, and for input that never closes the result is still a valid index, so callers can step
    // to the next token without a check.
    int depth = 0;
    for (int i = open; i < end; ++i) {
        if (t[i].is(o))
            ++depth;
        else if (t[i].is(c) && --depth == 0)
            return i;
    }
    return end - 1;
}

// Counts a parameter list's arguments: (required, all, variadic).
void countParameters(const QVector<Token>& t, int from, int to, int* min, int* max, bool* variadic)
{
    *min = *max = 0;
    *variadic = false;
    // "f()" and "f(void)" both take no arguments. Without this return the call to endParameter
    // after the loop would count one.
    if (from >= to || (to - from == 1 && t[from].text == QLatin1String("void")))
        return;
    int depth = 0;
    bool hasDefault = false;
    bool dots = false;
    // Example: "int a, int b = 2" ends a with max 1 and min 1, then b with max 2 and min still 1,
    // so calls with one or two arguments fit. A pack or "..." raises max and sets variadic, but is
    // not required.
    auto endParameter = [&] {
        ++*max;
        if (dots)
            *variadic = true;
        else if (!hasDefault)
            ++*min;
        hasDefault = dots = false;
    };
    for (int i = from; i < to; ++i) {
        const Token& x = t[i];
        // Template brackets count as depth too, so the comma in "QMap<int, QString> m" does not
        // split the parameter. An "=" counts as a default only at depth 0.
        if (x.kind == Token::Punct && QStringLiteral("(<[{").contains(x.text))
            ++depth;
        else if (x.kind == Token::Punct && QStringLiteral(")>]}").contains(x.text))
            --depth;
        else if (depth == 0 && x.is(","))
            endParameter();
        else if (depth == 0 && x.is("="))
            hasDefault = true;
        else if (x.is("."))
            dots = true;
    }
    endParameter();
}

bool isAccessLabel(const QString& word)
{
    static const QSet<QString> labels
        = { QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("protected"), QStringLiteral("slots"),
              QStringLiteral("signals"), QStringLiteral("Q_SLOTS"), QStringLiteral("Q_SIGNALS") };
    return labels.contains(word);
}

// In a statement at namespace or class scope, the parenthesis that opens a function's parameters: the
// first at depth 0, outside template brackets, after a name (or after "operator" and its symbol).
int parameterParen(const QVector<Token>& t, const QVector<int>& st)
{
    // These words are followed by parentheses that hold no parameters. Skipping them lets the
    // search go on to the real list later in the statement.
    static const QSet<QString> notNames
        = { QStringLiteral("__attribute__"), QStringLiteral("alignas"), QStringLiteral("decltype"),
              QStringLiteral("noexcept"), QStringLiteral("Q_DECLARE_METATYPE"), QStringLiteral("Q_PROPERTY") };
    int angle = 0;
    int paren = 0;
    for (int k = 0; k < st.size(); ++k) {
        const Token& x = t[st[k]];
        if (x.kind != Token::Punct)
            continue;
        const Token* before = k > 0 ? &t[st[k - 1]] : nullptr;
        // A "<" opens template brackets only after a name, and "template" is such a name here.
        // After "operator" it is the operator's own symbol and must not raise the count, or the
        // parameter list behind it would be missed.
        if (x.is("<") && paren == 0 && before && before->kind == Token::Identifier
            && before->text != QLatin1String("operator"))
            ++angle;
        else if (x.is(">") && paren == 0 && angle > 0)
            --angle;
        else if (x.is("(")) {
            if (paren == 0 && angle == 0 && before) {
                if (before->kind == Token::Identifier && !notNames.contains(before->text))
                    return k;
                // For "operator==(" the token before the parenthesis is "==" and the one before
                // that is "operator", which makes this the parameter list.
                if (before->kind == Token::Punct && k > 1 && t[st[k - 2]].text == QLatin1String("operator"))
                    return k;
            }
            ++paren;
        } else if (x.is(")"))
            --paren;
    }
    return -1;
}

// The qualified name that ends just before st[k]; *start receives the position of its first part.
QStringList nameBefore(const QVector<Token>& t, const QVector<int>& st, int k, int* start)
{
    // k must be at least 1, which parameterParen ensures by accepting a parenthesis only with a
    // token before it. For "void Foo::Bar::~Bar(" the result is Foo, Bar, ~Bar and start is the
    // position of Foo, so that what lies before start is the return type and specifiers.
    int j = k - 1;
    QStringList parts;
    if (t[st[j]].kind == Token::Punct && j > 0 && t[st[j - 1]].text == QLatin1String("operator")) {
        parts << QStringLiteral("operator") + t[st[j]].text;
        --j;
    } else {
        parts << t[st[j]].text;
        if (j > 0 && t[st[j - 1]].is("~")) {
            parts[0].prepend(u'~');
            --j;
        }
    }
    // Walks left over "name ::" pairs and stops at anything else, such as the ">" of a template
    // argument list.
    while (j >= 2 && t[st[j - 1]].is("::") && t[st[j - 2]].kind == Token::Identifier) {
        parts.prepend(t[st[j - 2]].text);
        j -= 2;
    }
    *start = j;
    return parts;
}

} // namespace

// What the open scopes mean for a statement found inside them: the enclosing named namespaces from
// the outside in, the innermost class as owner, and whether an unnamed namespace lies anywhere
// around it.
struct ScopeInfo
{
    QStringList namespaces;
    bool fileLocal = false;
    QString owner;
};

// All files must be added before analyse, which indexes names over the whole symbol list. Symbols
// keep a file index and token positions rather than pointers, so adding files does not disturb
// earlier ones.
void SourceScan::addFile(const QString& relative, const QString& text)
{
    m_files.append({ relative, Tokenize(text) });
    parse(int(m_files.size()) - 1);
}

// Gathers tokens into a pending statement until a ";" or a "{" decides what it is. Namespace and
// class braces open a scope and parsing goes on inside them; a function's body is jumped over
// whole, so nothing inside it is taken for a declaration.
void SourceScan::parse(int fileIndex)
{
    const QVector<Token>& t = m_files[fileIndex].tokens;
    struct Scope
    {
        bool isClass = false;
        QString name;
        bool local = false;
    };
    // The bottom entry stands for the global scope and is not popped, so a surplus "}" cannot
    // empty the stack.
    QVector<Scope> stack { Scope {} };
    auto scopeInfo = [&] {
        ScopeInfo info;
        for (const Scope& s : stack) {
            if (s.isClass)
                info.owner = s.name;
            else if (!s.name.isEmpty())
                info.namespaces << s.name;
            info.fileLocal = info.fileLocal || s.local;
        }
        return info;
    };
    const int n = int(t.size());
    // Indexes into t of the tokens of the pending statement. They need not be contiguous in
    // meaning, but they stay in source order, and declare and the name helpers work on positions
    // in this list.
    QVector<int> st;
    auto parenDepth = [&] {
        int d = 0;
        for (int k : st)
            d += t[k].is("(") ? 1 : t[k].is(")") ? -1 : 0;
        return d;
    };
    // Adds a balanced brace group to the pending statement instead of letting it open a scope, and
    // returns the index just after it.
    auto takeBraces = [&](int open) {
        const int close = closing(t, open, n, "{", "}");
        for (int k = open; k <= close; ++k)
            st.append(k);
        return close + 1;
    };
    int i = 0;
    while (i < n) {
        const Token& x = t[i];
        // A brace inside open parentheses is part of an argument or a default value, as in "void
        // f(QString s = {})", and must not be taken for the start of the body.
        if (x.is("{") && parenDepth() > 0) {
            i = takeBraces(i);
            continue;
        }
        if (x.is("}")) {
            if (stack.size() > 1)
                stack.removeLast();
            st.clear();
            ++i;
            continue;
        }
        if (x.is(";")) {
            declare(fileIndex, st, scopeInfo());
            st.clear();
            ++i;
            continue;
        }
        // "public slots:" leaves "slots" as the last token before the colon. The label is dropped
        // so that it does not become part of the next member's type.
        if (x.is(":") && !st.isEmpty() && isAccessLabel(t[st.last()].text)) {
            st.clear();
            ++i;
            continue;
        }
        if (!x.is("{")) {
            st.append(i++);
            continue;
        }
        const QString first = st.isEmpty() ? QString() : t[st[0]].text;
        if (first == QLatin1String("namespace")) {
            const QString name = st.size() > 1 && t[st[1]].kind == Token::Identifier ? t[st[1]].text : QString();
            stack.append({ false, name, name.isEmpty() });
            st.clear();
            ++i;
            continue;
        }
        // The block of extern "C" gets a scope of its own with no name. It adds nothing to the
        // scope information, but its "}" needs an entry to pop, or the enclosing scope would be
        // closed instead.
        if (first == QLatin1String("extern")) {
            stack.append(Scope {});
            st.clear();
            ++i;
            continue;
        }
        // The brace is sorted by three positions: the parameter list, the first "=" and the first
        // class keyword. An "=" ahead of the parenthesis means an initialiser, as in "auto x =
        // make(1)"; one after it is a default argument and leaves the statement a function.
        const int pk = parameterParen(t, st);
        int eq = -1;
        for (int k = 0; k < st.size() && eq < 0; ++k) {
            if (t[st[k]].is("="))
                eq = k;
        }
        int classWord = -1;
        for (int k = 0; k < (pk < 0 ? st.size() : pk) && classWord < 0; ++k) {
            const QString& w = t[st[k]].text;
            const bool keyword = w == QLatin1String("class") || w == QLatin1String("struct")
                || w == QLatin1String("union") || w == QLatin1String("enum");
            // In "template <class T, class U> struct Box" the first two keywords follow "<" and
            // ",", so struct is the one that counts.
            const bool templateParameter
                = k > 0 && (t[st[k - 1]].is("<") || t[st[k - 1]].is(",") || t[st[k - 1]].text == QLatin1String("enum"));
            if (keyword && !templateParameter)
                classWord = k;
        }
        if (pk < 0 && eq < 0 && classWord >= 0) {
            // An enum's body is skipped, so its enumerators do not become symbols.
            if (t[st[classWord]].text == QLatin1String("enum")) {
                i = closing(t, i, n, "{", "}") + 1;
                st.clear();
                continue;
            }
            int colon = int(st.size());
            for (int k = classWord + 1; k < st.size(); ++k) {
                if (t[st[k]].is(":")) {
                    colon = k;
                    break;
                }
            }
            QString name;
            // The last identifier before the colon wins, so in "class EXPORT Foo final : public
            // Bar" the macro EXPORT is overwritten by Foo and final is passed over. "::" is a
            // token of its own and does not end the search for ":".
            for (int k = classWord + 1; k < colon; ++k) {
                if (t[st[k]].kind == Token::Identifier && t[st[k]].text != QLatin1String("final"))
                    name = t[st[k]].text;
            }
            ClassInfo info;
            // Takes the plain identifiers, so "public db::Base" adds both db and Base. Bases are
            // matched by unqualified name.
            for (int k = colon + 1; k < st.size(); ++k) {
                const QString& w = t[st[k]].text;
                if (t[st[k]].kind == Token::Identifier && w != QLatin1String("public") && w != QLatin1String("private")
                    && w != QLatin1String("protected") && w != QLatin1String("virtual"))
                    info.bases << w;
            }
            if (!name.isEmpty()) {
                // Classes are keyed by name alone: two classes of one name in different files or
                // namespaces share an entry, and their bases are followed together. m_derived
                // holds the same links the other way round, for family.
                m_classes[name].append(info);
                for (const QString& b : std::as_const(info.bases))
                    m_derived[b].insert(name);
            }
            stack.append({ true, name, false });
            st.clear();
            ++i;
            continue;
        }
        if (pk >= 0 && (eq < 0 || eq > pk)) {
            const int close = [&] {
                int depth = 0;
                for (int k = pk; k < st.size(); ++k) {
                    if (t[st[k]].is("("))
                        ++depth;
                    else if (t[st[k]].is(")") && --depth == 0)
                        return k;
                }
                return int(st.size()) - 1;
            }();
            // A brace of a constructor's initialiser list ("m_x{1}") belongs to the statement.
            bool initialisers = false;
            // For "Foo::Foo() : m_a{1}, m_b(2) {" the first brace follows the name m_a and is
            // taken into the statement, while the last follows ")" and opens the body. The search
            // for ":" starts after the parameter list so that one inside it does not count.
            for (int k = close + 1; k < st.size(); ++k)
                initialisers = initialisers || t[st[k]].is(":");
            const Token& before = t[st.last()];
            // Words that may stand directly before a body. Without them the brace after "const"
            // would be read as a member's initialiser.
            static const QSet<QString> qualifiers = { QStringLiteral("const"), QStringLiteral("override"),
                QStringLiteral("final"), QStringLiteral("noexcept"), QStringLiteral("mutable") };
            if (initialisers && (before.kind == Token::Identifier || before.is(">"))
                && !qualifiers.contains(before.text)) {
                i = takeBraces(i);
                continue;
            }
            int nameStart = 0;
            const QStringList parts = nameBefore(t, st, pk, &nameStart);
            const ScopeInfo scope = scopeInfo();
            bool isStatic = false;
            for (int k = 0; k < pk; ++k)
                isStatic = isStatic || t[st[k]].text == QLatin1String("static");
            Symbol s;
            s.kind = Symbol::Function;
            s.file = m_files[fileIndex].path;
            s.name = parts.join(QStringLiteral("::"));
            s.bare = parts.last();
            // A definition outside its class, "void Foo::run() {", takes Foo from the name as its
            // owner, and one inside the class body takes the enclosing class. Both therefore get
            // the same owner as the declaration, which is what links them in analyse.
            s.owner = parts.size() > 1 ? parts[parts.size() - 2] : scope.owner;
            s.namespaces = scope.namespaces;
            // "static" hides a function in its file only at namespace scope; on a class member it
            // means something else and has no effect here.
            s.fileLocal = scope.fileLocal || (isStatic && scope.owner.isEmpty());
            for (int k = 0; k < nameStart; ++k)
                s.head.append(t[st[k]]);
            s.fileIndex = fileIndex;
            // The range starts at the parameter list, not at the brace, so that parameters are
            // found as locals and calls in default arguments and constructor initialisers count as
            // uses. The end is one past the closing brace, where parsing goes on.
            s.begin = st[pk];
            s.end = closing(t, i, n, "{", "}") + 1;
            s.line = x.line;
            countParameters(t, st[pk] + 1, st[close], &s.minArgs, &s.maxArgs, &s.variadic);
            m_symbols.append(s);
            i = s.end;
            st.clear();
            continue;
        }
        i = takeBraces(i); // a variable's braced initialiser
    }
}

// Receives a statement that ended with ";", without that token, and records it as a function
// declaration or a variable. Statements that introduce neither are dropped.
void SourceScan::declare(int fileIndex, const QVector<int>& statement, const ScopeInfo& scope)
{
    const QVector<Token>& t = m_files[fileIndex].tokens;
    QVector<int> st = statement;
    if (st.isEmpty())
        return;
    static const QSet<QString> skipped = { QStringLiteral("using"), QStringLiteral("typedef"), QStringLiteral("friend"),
        QStringLiteral("static_assert"), QStringLiteral("return") };
    if (skipped.contains(t[st[0]].text))
        return;
    // The template header is cut off first. In "template <typename T = int> void f(T);" its "="
    // would otherwise come before the parenthesis and turn the function into a variable.
    if (t[st[0]].text == QLatin1String("template") && st.size() > 1 && t[st[1]].is("<")) {
        int depth = 0;
        int k = 1;
        for (; k < st.size(); ++k) {
            if (t[st[k]].is("<"))
                ++depth;
            else if (t[st[k]].is(">") && --depth == 0)
                break;
        }
        st = st.mid(k + 1);
        if (st.isEmpty())
            return;
    }
    const int pk = parameterParen(t, st);
    int eq = -1;
    for (int k = 0; k < st.size() && eq < 0; ++k) {
        if (t[st[k]].is("="))
            eq = k;
    }
    Symbol s;
    s.file = m_files[fileIndex].path;
    s.namespaces = scope.namespaces;
    s.fileIndex = fileIndex;
    s.line = t[st[0]].line;
    // "virtual void f() = 0;" has its "=" after the parenthesis and is a function; "int x = f(2);"
    // has it before and is a variable.
    if (pk >= 0 && (eq < 0 || eq > pk)) {
        int close = pk;
        for (int depth = 0; close < st.size(); ++close) {
            if (t[st[close]].is("("))
                ++depth;
            else if (t[st[close]].is(")") && --depth == 0)
                break;
        }
        int nameStart = 0;
        const QStringList parts = nameBefore(t, st, pk, &nameStart);
        bool isStatic = false;
        for (int k = 0; k < pk; ++k)
            isStatic = isStatic || t[st[k]].text == QLatin1String("static");
        s.kind = Symbol::Declaration;
        s.name = parts.join(QStringLiteral("::"));
        s.bare = parts.last();
        s.owner = parts.size() > 1 ? parts[parts.size() - 2] : scope.owner;
        s.fileLocal = scope.fileLocal || (isStatic && scope.owner.isEmpty());
        for (int k = 0; k < nameStart; ++k)
            s.head.append(t[st[k]]);
        s.begin = st[pk];
        s.end = st.last() + 1;
        countParameters(t, st[pk] + 1, st[qMin(close, int(st.size()) - 1)], &s.minArgs, &s.maxArgs, &s.variadic);
        m_symbols.append(s);
        return;
    }
    // Everything before the first "=", "{" or "[" is type and name, and the last identifier there
    // is the name. "static const int kMax = 5;" gives kMax, with "static const int" as its head. A
    // statement with no identifier there is ignored.
    int stop = int(st.size());
    for (int k = 0; k < st.size(); ++k) {
        if (t[st[k]].is("=") || t[st[k]].is("{") || t[st[k]].is("[")) {
            stop = k;
            break;
        }
    }
    int k = stop - 1;
    while (k >= 0 && t[st[k]].kind != Token::Identifier)
        --k;
    if (k < 0)
        return;
    bool isStatic = false;
    for (int j = 0; j < k; ++j) {
        isStatic = isStatic || t[st[j]].text == QLatin1String("static");
        s.head.append(t[st[j]]);
    }
    s.kind = Symbol::Variable;
    s.name = s.bare = t[st[k]].text;
    s.owner = scope.owner;
    s.fileLocal = scope.fileLocal || (isStatic && scope.owner.isEmpty());
    // The range of a variable is its initialiser, so calls and SQL text in it are scanned like a
    // body. With no initialiser begin equals end and the scans see nothing.
    s.begin = stop < st.size() ? st[stop] : st.last() + 1;
    s.end = st.last() + 1;
    s.variadic = true;
    m_symbols.append(s);
}

// The result holds cls itself and its direct and indirect bases. Names with no recorded class,
// such as library classes, stay in the set but lead no further, and the seen set ends the walk if
// the links form a loop.
QSet<QString> SourceScan::basesOf(const QString& cls) const
{
    QSet<QString> seen;
    QStringList todo { cls };
    while (!todo.isEmpty()) {
        const QString c = todo.takeLast();
        if (seen.contains(c))
            continue;
        seen.insert(c);
        for (const ClassInfo& info : m_classes.value(c))
            todo << info.bases;
    }
    return seen;
}

// A class with its bases and every class derived from it: where a member call on it may land.
QSet<QString> SourceScan::family(const QString& cls) const
{
    QSet<QString> result = basesOf(cls);
    // The walk down starts from cls alone and not from its bases. With A as base of B and C,
    // family(B) is B and A, and the sibling C stays out.
    QStringList todo { cls };
    QSet<QString> seen;
    while (!todo.isEmpty()) {
        const QString c = todo.takeLast();
        if (seen.contains(c))
            continue;
        seen.insert(c);
        result.insert(c);
        for (const QString& d : m_derived.value(c))
            todo << d;
    }
    return result;
}

// The classes of ours a declared type names (the type a smart pointer holds), or, when it names none, the
// other type's name marked "<other>"; *known is false for "auto" and no type.
QSet<QString> SourceScan::typeClasses(const QVector<Token>& type, bool* known) const
{
    QStringList names;
    bool automatic = false;
    for (const Token& x : type) {
        // "const QVector<Foo>&" names QVector and Foo. If Foo is a class of ours the result is Foo
        // alone, so an element class stands for its container too.
        automatic = automatic || x.text == QLatin1String("auto");
        if (x.kind == Token::Identifier && !isWrapperName(x.text))
            names << x.text;
    }
    QSet<QString> ours;
    for (const QString& n : std::as_const(names)) {
        if (m_classes.contains(n))
            ours.insert(n);
    }
    *known = !ours.isEmpty() || (!automatic && !names.isEmpty());
    // With "auto" alone the set is empty and known is false. "const QString&" gives
    // "<other>QString" with known true: the type is certain, just not one of ours, and callers can
    // rule out methods of unrelated classes.
    if (!ours.isEmpty() || names.isEmpty() || automatic)
        return ours;
    return { QStringLiteral("<other>") + names.last() };
}

// Parameters and locals of a body with their declared types (an empty type: not known).
const QHash<QString, QVector<Token>>& SourceScan::localsOf(int symbol) const
{
    // Worked out once per symbol, since resolve asks for it again at most names of a body. The
    // reference returned points into m_locals, which a call for another symbol adds to, so use it
    // before making such a call. The types depend on m_classes, another reason to add all files
    // first.
    auto cached = m_locals.constFind(symbol);
    if (cached != m_locals.constEnd())
        return *cached;
    QHash<QString, QVector<Token>> locals;
    const Symbol& s = m_symbols[symbol];
    const QVector<Token>& b = m_files[s.fileIndex].tokens;
    static const QSet<QString> notTypes = { QStringLiteral("return"), QStringLiteral("case"), QStringLiteral("goto"),
        QStringLiteral("else"), QStringLiteral("new"), QStringLiteral("delete"), QStringLiteral("throw") };
    // A declaration is recognised by its neighbours: the name must follow something that can end a
    // type and precede something that can follow a declared name. The bounds keep the looks at k -
    // 1 and k + 1 inside the symbol's range.
    for (int k = s.begin + 1; k + 1 < s.end; ++k) {
        const Token& x = b[k];
        if (x.kind != Token::Identifier || keywords().contains(x.text))
            continue;
        const Token& next = b[k + 1];
        if (!(next.kind == Token::Punct && QStringList { "=", ";", ",", ")", "(", "{", ":", "[" }.contains(next.text)))
            continue;
        const Token& before = b[k - 1];
        const bool typeBefore = (before.kind == Token::Identifier && !notTypes.contains(before.text)) || before.is("*")
            || before.is("&") || before.is(">");
        // "a * b(" and "a & b(" are more likely an expression with a call than a declaration, so a
        // name after * or & with a parenthesis behind it is not taken.
        if (!typeBefore || ((before.is("*") || before.is("&")) && next.is("(")))
            continue;
        int j = k - 1;
        // Walking back, a ">" raises the count, and inside template brackets any token is
        // accepted. In "(const QMap<int, QString>& m," the comma between int and QString is
        // passed, and the walk stops at the "(" before const.
        int angle = 0;
        for (; j > s.begin; --j) {
            const Token& y = b[j];
            if (y.is(">"))
                ++angle;
            else if (y.is("<"))
                --angle;
            else if (angle == 0 && !(y.kind == Token::Identifier || y.is("*") || y.is("&") || y.is("::")))
                break;
        }
        QVector<Token> type = b.mid(j + 1, k - j - 1);
        bool named = false;
        for (const Token& y : type)
            named = named || y.kind == Token::Identifier;
        if (!named) // "&x," is an argument, not a declaration
            continue;
        bool automatic = false;
        for (const Token& y : type)
            automatic = automatic || y.text == QLatin1String("auto");
        if (automatic && next.is("=") && k + 2 < s.end) {
            // auto x = new T(...), std::make_unique<T>(...), T(...): the type it is made of
            const Token& a = b[k + 2];
            // The offsets follow the tokens after "=": for "auto p = std::make_unique<T>()" they
            // are std at k + 2, "::", make_unique at k + 4, "<" and T at k + 6. Any other
            // initialiser leaves the type empty, which means unknown.
            if (a.text == QLatin1String("new") && k + 3 < s.end)
                type = { b[k + 3] };
            else if (a.text == QLatin1String("std") && k + 6 < s.end
                && (b[k + 4].text == QLatin1String("make_unique") || b[k + 4].text == QLatin1String("make_shared")))
                type = { b[k + 6] };
            else if (a.kind == Token::Identifier && m_classes.contains(a.text))
                type = { a };
            else
                type.clear();
        }
        if (!locals.contains(x.text)) // the first declaration of a name stands for the body
            locals.insert(x.text, type);
    }
    return *m_locals.insert(symbol, locals);
}

// Finds the declared type of a data member by name, looking through the owners and their bases. A
// foreign owner among them makes the answer unknown, because its members have not been parsed.
QSet<QString> SourceScan::memberType(const QSet<QString>& owners, const QString& member, bool* known) const
{
    *known = false;
    QSet<QString> all;
    for (const QString& o : owners) {
        if (o.startsWith(QLatin1String("<other>")))
            return {};
        all.unite(basesOf(o));
    }
    for (int c : m_byName.value(member)) {
        const Symbol& d = m_symbols[c];
        if (d.kind == Symbol::Variable && all.contains(d.owner))
            return typeClasses(d.head, known);
    }
    return {};
}

// The type of the expression that ends just before the token at dot ("." or "->").
QSet<QString> SourceScan::receiverType(int symbol, int dot, bool* known) const
{
    *known = false;
    const Symbol& s = m_symbols[symbol];
    const QVector<Token>& b = m_files[s.fileIndex].tokens;
    // Reads the expression backwards from the dot. Where known comes back false the caller must
    // treat the empty set as "could be anything", not as "no class".
    const int j = dot - 1;
    if (j <= s.begin)
        return {};
    const Token& x = b[j];
    if (x.kind == Token::Identifier) {
        if (x.text == QLatin1String("this")) {
            *known = !s.owner.isEmpty();
            return *known ? family(s.owner) : QSet<QString>();
        }
        // A chain such as "a.b->run()" is resolved from the left: the call for run looks at b,
        // asks again for the type of a, and then looks up member b in it.
        if (b[j - 1].is(".") || b[j - 1].is("->")) {
            bool outerKnown = false;
            const QSet<QString> outer = receiverType(symbol, j - 1, &outerKnown);
            return outerKnown ? memberType(outer, x.text, known) : QSet<QString>();
        }
        if (b[j - 1].is("::"))
            return {};
        // A handler's tokens lie inside the body that registers it, and it uses that body's
        // variables, so the parent's locals serve for both. The order that follows, locals, then
        // members, then variables at namespace scope, is that of C++ name lookup.
        const auto& locals = localsOf(s.parent >= 0 ? s.parent : symbol);
        if (locals.contains(x.text))
            return typeClasses(locals[x.text], known);
        if (!s.owner.isEmpty()) {
            const QSet<QString> member = memberType(family(s.owner), x.text, known);
            if (*known)
                return member;
        }
        for (int c : m_byName.value(x.text)) {
            const Symbol& d = m_symbols[c];
            if (d.kind == Symbol::Variable && d.owner.isEmpty() && visibleFrom(s, d)) {
                const QSet<QString> type = typeClasses(d.head, known);
                if (*known)
                    return type;
            }
        }
        return {};
    }
    if (x.is(")")) {
        // a call: what its callee returns
        int depth = 0;
        int open = j;
        for (; open > s.begin; --open) {
            if (b[open].is(")"))
                ++depth;
            else if (b[open].is("(") && --depth == 0)
                break;
        }
        // With no plain name before the parenthesis, as in "(*p).run()" or
        // "static_cast<Foo*>(x)->run()", the type is left unknown.
        if (open <= s.begin || b[open - 1].kind != Token::Identifier)
            return {};
        const QString& callee = b[open - 1].text;
        if (m_classes.contains(callee)) {
            *known = true;
            return family(callee);
        }
        static const QSet<QString> casts = { QStringLiteral("static_cast"), QStringLiteral("dynamic_cast"),
            QStringLiteral("qobject_cast"), QStringLiteral("reinterpret_cast") };
        if (casts.contains(callee))
            return {};
        bool call = false;
        const QVector<int> candidates = resolve(symbol, open - 1, &call);
        // A function that matches no symbol is taken to return a foreign type. That is reported as
        // known, so the member call after it is not matched with every class that has a method of
        // that name.
        if (candidates.isEmpty()) {
            *known = true;
            return { QStringLiteral("<other>") + callee };
        }
        QSet<QString> result;
        // Overloads may return different types, so their classes are joined. One candidate with an
        // unknown return type makes the whole answer unknown.
        for (int c : candidates) {
            bool k = false;
            result.unite(typeClasses(m_symbols[c].head, &k));
            if (!k)
                return {};
        }
        *known = true;
        return result;
    }
    return {};
}

// A negative args means the name is used without a call, as when a function's address is taken,
// and then no count can rule a candidate out.
bool SourceScan::fits(int candidate, int args) const
{
    const Symbol& d = m_symbols[candidate];
    if (args < 0 || d.kind == Symbol::Variable || d.kind == Symbol::Handler)
        return true;
    // any declaration of the function may give the defaults
    for (int c : m_byName.value(d.bare)) {
        // With "void f(int a, int b = 0);" in the class and "void Foo::f(int a, int b) {" outside
        // it, the definition alone asks for two arguments. Looking at all functions of the same
        // name and owner lets a call with one argument reach the definition through its
        // declaration.
        const Symbol& e = m_symbols[c];
        if (e.kind != Symbol::Variable && e.kind != Symbol::Handler && e.owner == d.owner
            && (e.variadic || (e.minArgs <= args && args <= e.maxArgs)))
            return true;
    }
    return false;
}

bool SourceScan::visibleFrom(const Symbol& from, const Symbol& candidate) const
{
    return !candidate.fileLocal || candidate.file == from.file;
}

// Returns the symbols that the name at token may refer to, possibly several, since overloads and
// virtual calls cannot be told apart here. Three cases have their own rules: after a dot or arrow,
// after "::", and a bare name. An empty result means nothing scanned matches, and isCall is set in
// any case.
QVector<int> SourceScan::resolve(int symbol, int token, bool* isCall) const
{
    const Symbol& s = m_symbols[symbol];
    const QVector<Token>& b = m_files[s.fileIndex].tokens;
    const Token& x = b[token];
    *isCall = token + 1 < s.end && b[token + 1].is("(");
    const QVector<int> candidates = m_byName.value(x.text);
    // A name followed by "::" qualifies the next one, which is resolved on its own turn.
    if (candidates.isEmpty() || keywords().contains(x.text) || (token + 1 < s.end && b[token + 1].is("::")))
        return {};
    // -1 stands for no call. Otherwise commas outside nested brackets are counted: "f()" gives 0
    // and "f(a, g(b, c))" gives 2, since the comma inside g lies at depth 1.
    int args = -1;
    if (*isCall) {
        const int close = closing(b, token + 1, s.end, "(", ")");
        if (close == token + 2)
            args = 0;
        else {
            args = 1;
            int depth = 0;
            for (int k = token + 2; k < close; ++k) {
                const Token& y = b[k];
                if (y.kind == Token::Punct && QStringLiteral("([{").contains(y.text))
                    ++depth;
                else if (y.kind == Token::Punct && QStringLiteral(")]}").contains(y.text))
                    --depth;
                else if (depth == 0 && y.is(","))
                    ++args;
            }
        }
    }
    QVector<int> out;
    const Token* before = token > s.begin ? &b[token - 1] : nullptr;
    if (before && (before->is(".") || before->is("->"))) {
        if (!*isCall)
            return {};
        bool known = false;
        const QSet<QString> type = receiverType(symbol, token - 1, &known);
        QSet<QString> classes;
        // The mark "<other>" is 7 characters long and is cut off to get the plain name. The family
        // of a foreign class still matters: a call through a library base class may land in a
        // class of ours derived from it.
        for (const QString& c : type)
            classes.unite(family(c.startsWith(QLatin1String("<other>")) ? c.mid(7) : c));
        // With an unknown receiver type a method of any class is accepted if the argument count
        // fits. This may add links that do not exist, but does not drop one for want of a type.
        for (int c : candidates) {
            const Symbol& d = m_symbols[c];
            if (!d.owner.isEmpty() && d.kind != Symbol::Variable && (!known || classes.contains(d.owner))
                && fits(c, args))
                out.append(c);
        }
        return out;
    }
    if (before && before->is("::")) {
        // The qualifier may be a class or a namespace. "Foo::run" looks in Foo and its bases,
        // "db::run" also matches symbols whose innermost namespace is db, and "::run" takes
        // symbols without an owner.
        const QString qualifier
            = token - 2 >= s.begin && b[token - 2].kind == Token::Identifier ? b[token - 2].text : QString();
        const QSet<QString> classes = m_classes.contains(qualifier) ? basesOf(qualifier) : QSet<QString> { qualifier };
        for (int c : candidates) {
            const Symbol& d = m_symbols[c];
            const bool named = qualifier.isEmpty()
                ? d.owner.isEmpty()
                : classes.contains(d.owner) || (!d.namespaces.isEmpty() && d.namespaces.last() == qualifier);
            if (named && visibleFrom(s, d) && fits(c, args))
                out.append(c);
        }
        return out;
    }
    const auto& locals = localsOf(s.parent >= 0 ? s.parent : symbol);
    auto local = locals.constFind(x.text);
    // A local variable hides functions and members of the same name. A called local of unknown
    // type is the exception and goes on to the lookup by name.
    if (local != locals.constEnd()) {
        bool automatic = local->isEmpty();
        if (!*isCall || !automatic)
            return {};
    }
    const QSet<QString> own = s.owner.isEmpty() ? QSet<QString>() : basesOf(s.owner);
    QVector<int> fileOwn;
    for (int c : candidates) {
        const Symbol& d = m_symbols[c];
        // A bare name reaches members of the symbol's own class and its bases, and otherwise free
        // symbols that are visible from this file.
        if (!d.owner.isEmpty() ? own.contains(d.owner) : visibleFrom(s, d)) {
            if (!fits(c, args))
                continue;
            out.append(c);
            if (d.owner.isEmpty() && d.fileLocal)
                fileOwn.append(c);
        }
    }
    if (!fileOwn.isEmpty()) { // a function of the file's own anonymous namespace hides the others
        QVector<int> narrowed = fileOwn;
        for (int c : out) {
            // Members are kept beside the file's own functions; just the free symbols from
            // elsewhere are dropped.
            if (!m_symbols[c].owner.isEmpty())
                narrowed.append(c);
        }
        return narrowed;
    }
    return out;
}

// A rule reads "path prefix|name". The name may be the symbol's name as written, "Owner::name", or
// a bare name, which then matches under any owner. For a symbol run with owner Foo, both
// "src/|run" and "src/|Foo::run" match if its file starts with src/.
bool SourceScan::matchesRule(const Symbol& s, const QStringList& rules) const
{
    for (const QString& rule : rules) {
        const QString prefix = rule.section(u'|', 0, 0);
        const QString name = rule.section(u'|', 1);
        if (!s.file.startsWith(prefix))
            continue;
        const QString qualified = s.owner.isEmpty() ? s.bare : s.owner + QStringLiteral("::") + s.bare;
        if (name == s.name || name == qualified || (!name.contains(QLatin1String("::")) && name == s.bare))
            return true;
    }
    return false;
}

namespace {

// A statement that changes the database. "FOR UPDATE" and its kin lock and are taken out first.
const QRegularExpression& writingSql()
{
    // Matches on text glued together from literals, so the table name of an update may be a
    // placeholder such as %1 or absent: "UPDATE " + name + " SET" leaves "UPDATE" and "SET" with
    // spaces between. The last group, number 9, is the procedure after "begin" and is read by
    // number in writingStatement, so a new capturing group before it would shift it.
    static const QRegularExpression rx(
        QStringLiteral(R"(\b(insert\s+into|update\s+(%\d|[\w."]+)?\s*(set\b|$)|update\s*$|delete\s+from|)"
                       R"(merge\s+into|replace\s+into|truncate\b|)"
                       R"((create|drop)\s+(or\s+replace\s+|unique\s+|temp(orary)?\s+)*)"
                       R"((table|index|view|function|trigger|sequence|schema|procedure|database|role|extension)\b|)"
                       R"(alter\s+(table|index|sequence|database|role|function)\b|nextval\s*\(|setval\s*\(|)"
                       R"(pg_terminate_backend|pg_cancel_backend|vacuum\b|analyze\b|reindex\b|begin\s+(\w+)\s*\())"),
        QRegularExpression::CaseInsensitiveOption);
    return rx;
}

const QRegularExpression& lockClauses()
{
    static const QRegularExpression rx(QStringLiteral(R"(\bfor\s+(no\s+key\s+)?update\b|\bfor\s+(key\s+)?share\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return rx;
}

bool inRanges(int k, const QVector<QPair<int, int>>& ranges)
{
    for (const auto& r : ranges) {
        // The end is exclusive, as with the ranges of symbols.
        if (r.first <= k && k < r.second)
            return true;
    }
    return false;
}

} // namespace

// Returns the matched part of the first writing statement in the symbol's literals, with its
// spaces tidied, or an empty string if there is none. It tells what the text says, not whether it
// is run; analyse combines the two.
QString SourceScan::writingStatement(int symbol, const WriteRules& rules) const
{
    const Symbol& s = m_symbols[symbol];
    const QVector<Token>& b = m_files[s.fileIndex].tokens;
    // Literals are joined with a space, so a statement split into "insert " and "into t" is still
    // found as one. Those inside a handler are left to the handler's own symbol, or the function
    // that registers it would seem to hold its SQL.
    QString text;
    for (int k = s.begin; k < s.end; ++k) {
        if (b[k].kind == Token::String && (s.kind == Symbol::Handler || !inRanges(k, s.handlers)))
            text += b[k].text + u' ';
    }
    // Without this, "select id from t for update" at the end of the text would match the pattern
    // for an update whose table name is added later.
    text.replace(lockClauses(), QStringLiteral(" "));
    for (const QRegularExpressionMatch& m : writingSql().globalMatch(text)) {
        const QString procedure = m.captured(9);
        // A call to a listed procedure is passed over rather than ending the search, since another
        // statement in the same body may still write.
        if (!procedure.isEmpty() && rules.readOnlyProcedures.contains(procedure, Qt::CaseInsensitive))
            continue;
        return m.captured(0).simplified();
    }
    return QString();
}

// A call whose statement is a procedure that writes nothing ("Begin SYS_GetServerDate(:D); end;").
bool SourceScan::callsReadOnlyProcedure(int symbol, int token, const WriteRules& rules) const
{
    const Symbol& s = m_symbols[symbol];
    const QVector<Token>& b = m_files[s.fileIndex].tokens;
    if (token + 1 >= s.end || !b[token + 1].is("("))
        return false;
    const int close = closing(b, token + 1, s.end, "(", ")");
    for (int k = token + 2; k < close; ++k) {
        // The first string literal among the arguments decides, and later ones are not looked at.
        // When it names a listed procedure, analyse makes no link for this call.
        if (b[k].kind != Token::String)
            continue;
        static const QRegularExpression name(
            QStringLiteral(R"(^\s*(begin\s+)?(\w+))"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = name.match(b[k].text);
        return m.hasMatch() && rules.readOnlyProcedures.contains(m.captured(2), Qt::CaseInsensitive);
    }
    return false;
}

// Run this after the last addFile. The steps build on each other: handlers first, then the name
// index that resolve needs, then the links, then the spreading of runs, statements and writes over
// those links.
void SourceScan::analyse(const WriteRules& rules)
{
    // Handlers: the arguments of connect() and its kin, run when their signal comes.
    static const QSet<QString> deferring = { QStringLiteral("connect"), QStringLiteral("singleShot"),
        QStringLiteral("invokeMethod"), QStringLiteral("addAction"), QStringLiteral("callOnTimeout") };
    // Handlers are appended to the same list during the loop, so the count is fixed beforehand and
    // the new entries are not searched for handlers of their own.
    const int defined = int(m_symbols.size());
    for (int i = 0; i < defined; ++i) {
        Symbol& s = m_symbols[i];
        if (s.kind == Symbol::Declaration)
            continue;
        const QVector<Token>& b = m_files[s.fileIndex].tokens;
        for (int k = s.begin; k < s.end; ++k) {
            if (b[k].kind != Token::Identifier || !deferring.contains(b[k].text) || k + 1 >= s.end || !b[k + 1].is("(")
                || (k > s.begin && b[k - 1].kind == Token::Identifier))
                continue;
            const int close = closing(b, k + 1, s.end, "(", ")");
            // From the first argument up to, but not including, the closing parenthesis. The scans
            // of the enclosing body leave this range out, so a function that merely connects a
            // writing handler does not count as writing itself.
            s.handlers.append({ k + 2, close });
            Symbol h = s;
            h.kind = Symbol::Handler;
            h.name = QStringLiteral("%1 (its handler at line %2)").arg(s.name).arg(b[k].line);
            // With no bare name the handler stays out of m_byName, so no call can resolve to it.
            h.bare.clear();
            h.fileLocal = true;
            h.begin = k + 2;
            h.end = close;
            h.line = b[k].line;
            h.handlers.clear();
            h.parent = i;
            m_symbols.append(h);
            k = close;
        }
    }
    m_byName.clear();
    for (int i = 0; i < m_symbols.size(); ++i) {
        if (!m_symbols[i].bare.isEmpty())
            m_byName[m_symbols[i].bare].append(i);
    }
    // A declaration stands for the definitions of its function.
    QHash<QString, QVector<int>> definitions;
    // The key is owner and bare name without parameters, so a declaration leads to the definitions
    // of all overloads of that name.
    for (int i = 0; i < m_symbols.size(); ++i) {
        const Symbol& s = m_symbols[i];
        if (s.kind == Symbol::Function)
            definitions[s.owner + u'|' + s.bare].append(i);
    }
    const int n = int(m_symbols.size());
    m_refs = QVector<QSet<int>>(n);
    m_writeCall = QVector<bool>(n, false);
    QVector<bool> statementCall(n, false);
    for (int i = 0; i < n; ++i) {
        const Symbol& s = m_symbols[i];
        // The rules are checked against declarations as well, because the path in a rule may be
        // that of a header.
        m_writeCall[i] = s.kind != Symbol::Handler && matchesRule(s, rules.writeCalls);
        statementCall[i] = s.kind != Symbol::Handler && matchesRule(s, rules.statementCalls);
    }
    for (int i = 0; i < n; ++i) {
        const Symbol& s = m_symbols[i];
        if (s.kind == Symbol::Declaration)
            continue;
        const QVector<Token>& b = m_files[s.fileIndex].tokens;
        for (int k = s.begin; k < s.end; ++k) {
            if (b[k].kind != Token::Identifier || (s.kind != Symbol::Handler && inRanges(k, s.handlers)))
                continue;
            if (callsReadOnlyProcedure(i, k, rules))
                continue;
            bool call = false;
            for (int c : resolve(i, k, &call)) {
                const Symbol& d = m_symbols[c];
                const QVector<int> defs
                    = d.kind == Symbol::Declaration ? definitions.value(d.owner + u'|' + d.bare) : QVector<int>();
                // A link normally goes to the definitions. It goes to the declaration itself when
                // nothing defines it, or when a rule names the declaration as a write call, since
                // that mark would be lost by moving on to the definition. A symbol gets no link to
                // itself.
                if (defs.isEmpty() || m_writeCall[c]) {
                    if (c != i)
                        m_refs[i].insert(c);
                }
                for (int e : defs) {
                    if (e != i)
                        m_refs[i].insert(e);
                }
            }
        }
    }
    // Code in a closed folder does not pick up "runs" or "writes" from what it calls, which keeps
    // a shared lower layer from marking all of its users. It can still be marked by a rule or by a
    // writing statement of its own.
    auto closed = [&](const Symbol& s) {
        for (const QString& folder : rules.closedFolders) {
            if (s.file.startsWith(folder))
                return true;
        }
        return false;
    };
    auto noWrite = [&](const Symbol& s) { return rules.noWrites.contains(s.file + u'|' + s.name); };
    // What runs statements, what holds a writing one without running it, and what writes.
    QVector<bool> runs(n, false);
    QVector<QString> statement(n);
    for (int i = 0; i < n; ++i) {
        runs[i] = m_writeCall[i] || statementCall[i];
        if (m_symbols[i].kind != Symbol::Declaration && !noWrite(m_symbols[i]))
            statement[i] = writingStatement(i, rules);
    }
    // Repeats until a pass changes nothing, because a caller may stand before its callee in the
    // list. Marks are only added, so the loop ends even when functions call each other in a
    // circle.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            if (runs[i] || closed(m_symbols[i]) || m_symbols[i].kind == Symbol::Declaration)
                continue;
            for (int c : m_refs[i]) {
                if (runs[c]) {
                    runs[i] = changed = true;
                    break;
                }
            }
        }
    }
    QVector<QString> holds = statement; // the writing statement a symbol holds or gets from a builder
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            if (!holds[i].isEmpty() || m_symbols[i].kind == Symbol::Declaration)
                continue;
            for (int c : m_refs[i]) {
                // Text is taken over from builders that do not run it. If insertSql holds "insert
                // into" and save calls it and also runs statements, save gets "insert into (from
                // insertSql)". A callee that runs its statement itself is reported there and
                // passes nothing on.
                if (!holds[c].isEmpty() && !runs[c] && m_symbols[c].kind != Symbol::Handler) {
                    holds[i] = holds[c] + QStringLiteral(" (from ") + m_symbols[c].name + u')';
                    changed = true;
                    break;
                }
            }
        }
    }
    m_direct = QVector<QString>(n);
    for (int i = 0; i < n; ++i) {
        const Symbol& s = m_symbols[i];
        if (s.kind == Symbol::Declaration || noWrite(s))
            continue;
        QStringList calls;
        // In a closed folder calls to write functions are not reported, and further down its
        // symbols need a statement of their own, not one taken from a builder.
        if (!closed(s)) {
            for (int c : m_refs[i]) {
                if (m_writeCall[c])
                    calls << m_symbols[c].name;
            }
        }
        calls.sort();
        calls.removeDuplicates();
        // Named write calls take precedence over statement text. Text counts only if the symbol
        // also runs statements, so a function that just builds SQL gets no entry in m_direct.
        if (!calls.isEmpty())
            m_direct[i] = QStringLiteral("calls ") + calls.join(QStringLiteral(", "));
        else if (!holds[i].isEmpty() && runs[i] && (!closed(s) || !statement[i].isEmpty()))
            m_direct[i] = QStringLiteral("runs \"") + holds[i] + u'"';
    }
    // Starts from symbols that write directly or are write calls by rule, then spreads to their
    // callers. A symbol listed in noWrites or lying in a closed folder does not take the mark from
    // its callees and so does not pass it up either.
    m_writes = QVector<bool>(n, false);
    for (int i = 0; i < n; ++i)
        m_writes[i] = !m_direct[i].isEmpty() || m_writeCall[i];
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            const Symbol& s = m_symbols[i];
            if (m_writes[i] || s.kind == Symbol::Declaration || noWrite(s) || closed(s))
                continue;
            for (int c : m_refs[i]) {
                if (m_writes[c]) {
                    m_writes[i] = changed = true;
                    break;
                }
            }
        }
    }
}

// Matches file and name exactly, with the name as written in the definition, such as "Foo::run".
// Overloads give several indexes and an unknown name gives none; declarations and handlers are
// left out.
QVector<int> SourceScan::find(const QString& file, const QString& name) const
{
    QVector<int> found;
    for (int i = 0; i < m_symbols.size(); ++i) {
        const Symbol& s = m_symbols[i];
        if ((s.kind == Symbol::Function || s.kind == Symbol::Variable) && s.file == file && s.name == name)
            found.append(i);
    }
    return found;
}

QString SourceScan::describe(int symbol) const
{
    const Symbol& s = m_symbols[symbol];
    return s.file + QStringLiteral(": ") + s.name;
}

} // namespace writepaths
