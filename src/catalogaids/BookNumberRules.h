#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The book-number maxima generator's rule. A call number is a class number, the separator and a
// book number (with an optional prefix and postfix around the number): "I247/12".

// The class of a call number: the text before the first separator, when that separator stands
// after at least one character; empty otherwise (the call number is not considered).
QString CallNumberClass(const QString& callNo, QChar separator);

// Whether the text matches the pattern as a LIKE does (case counts): "%" stands for any run of
// characters, "_" for any one; every other character, the backslash included, for itself.
bool LikeMatches(QStringView text, QStringView pattern);

// The book number of a call number of the class: after as many characters as class + separator +
// prefix hold, leading characters that are no digit are skipped and the run of ASCII digits that
// follows is the number, without leading zeros ("0" for none). Empty when the call number is not like
// class + separator + prefix + "%", or (with a postfix) not like "%" + postfix: "%" and "_" in the
// class, the prefix or the postfix act as wildcards.
QString BookNumberOf(
    const QString& callNo, const QString& cls, QChar separator, const QString& prefix, const QString& postfix);

// The larger of two numbers written without leading zeros, compared as numbers of any length.
const QString& LargerNumber(const QString& a, const QString& b);

// Every class of the call numbers with its stored maximum: prefix + the largest book number + postfix
// (prefix + "0" + postfix when no call number of the class matches prefix and postfix). A class holding
// a wildcard takes the book numbers of every call number its pattern matches.
QMap<QString, QString> BookNumberMaxima(
    const QStringList& callNumbers, QChar separator, const QString& prefix, const QString& postfix);

// BookNumberMaxima worked out a call number at a time, for call numbers read in pages: every call
// number goes to add() once; when patterns() then says a class holds a wildcard, every call number
// goes to addToPatterns() once more (such a class takes the book numbers of call numbers of other
// classes, which the first pass had not all seen).
class BookNumberMaximaWalk
{
public:
    BookNumberMaximaWalk(QChar separator, const QString& prefix, const QString& postfix);
    void add(const QString& callNo);
    bool patterns() const { return !m_patterns.isEmpty(); }
    void addToPatterns(const QString& callNo);
    QMap<QString, QString> maxima() const;

private:
    void takeNumber(const QString& callNo, const QString& cls);

    QChar m_separator;
    QString m_prefix;
    QString m_postfix;
    QMap<QString, QString> m_largest; // each class's largest book number so far
    QStringList m_patterns; // the classes that hold a wildcard
};

// The bytes max_class_serial holds of a class number (cls_no) and of a stored maximum (max_serial); a
// Chinese character takes two.
constexpr int kClassNoLength = 20;
constexpr int kMaxSerialLength = 20;
// Takes out of maxima the classes whose class number or stored maximum the table cannot hold (too
// long, a character GBK lacks) and returns them in order: a run skips them and rebuilds the others.
QStringList TakeUnstorableClasses(QMap<QString, QString>& maxima);
// The end message of a run that skipped classes: how many, and which (the first ten).
QString SkippedClassesMessage(const QStringList& classes);

// One run of the generator over the call numbers of a document type and a scheme.
struct BookNumberRun
{
    QString docType;
    QString scheme;
    QChar separator;
    QString prefix;
    QString postfix;
};

// Reads the call numbers of the run's pair and works out every class's maximum; false after a
// failed select (the error record is filled, nothing is reported).
bool ReadBookNumberMaxima(const BookNumberRun& run, QMap<QString, QString>* maxima);

enum class BookNumberRebuild
{
    Done,
    Stopped, // goOn said no: rolled back, nothing changed
    Refused, // the document type or scheme is gone: rolled back, refusal set
    Failed, // a statement failed: rolled back, the error record filled, nothing reported
};
// Rebuilds the pair's maxima in one transaction: the call numbers are read under the lock the maxima
// are written under, so a call number another workstation stores meanwhile is either read or waits
// for the rebuild to end; the pair's rows are then replaced by the maxima of its classes. A class the
// table cannot hold is left out and named in *skipped. `goOn` is asked before each class (it may let
// the window process its events) and ends the run, with nothing changed, when it says no.
BookNumberRebuild RebuildBookNumberMaxima(const BookNumberRun& run,
    const std::function<bool(int remaining, const QString& cls)>& goOn, QStringList* skipped,
    std::function<void()>* refusal);
