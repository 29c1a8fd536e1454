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

// The book number of a call number of the class: after class + separator + prefix, leading
// characters that are no digit are skipped and the run of ASCII digits that follows is the number,
// without leading zeros ("0" for none). Empty when the call number does not begin with class +
// separator + prefix or does not end with the postfix.
QString BookNumberOf(
    const QString& callNo, const QString& cls, QChar separator, const QString& prefix, const QString& postfix);

// The larger of two numbers written without leading zeros, compared as numbers of any length.
const QString& LargerNumber(const QString& a, const QString& b);

// Every class of the call numbers with its stored maximum: prefix + the largest book number + postfix
// (prefix + "0" + postfix when no call number of the class matches prefix and postfix).
QMap<QString, QString> BookNumberMaxima(
    const QStringList& callNumbers, QChar separator, const QString& prefix, const QString& postfix);

// The characters max_class_serial holds of a class number (cls_no) and of a stored maximum (max_serial).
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
// Replaces the pair's maxima by these in one transaction. `goOn` is asked before each class (it
// may let the window process its events) and ends the run, with nothing changed, when it says no.
// -1 after a failure (rolled back, the error record filled, nothing reported); 1 when stopped.
short WriteBookNumberMaxima(const BookNumberRun& run, const QMap<QString, QString>& maxima,
    const std::function<bool(int remaining, const QString& cls)>& goOn);
