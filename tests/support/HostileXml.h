#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The heads of hostile XML documents for the tests of every reader of XML files: the prolog and a
// document type whose entities either grow without bound ("billion laughs": &l9; would expand to
// two hundred million characters) or read a file of the machine (&s;).
inline QByteArray EntityBombProlog(const char* root)
{
    QByteArray prolog
        = QByteArray("<?xml version=\"1.0\"?><!DOCTYPE ") + root + " [<!ENTITY l0 \"hahahahahahahahahaha\">";
    for (int i = 1; i < 10; ++i)
        prolog += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10))
                      .toUtf8();
    return prolog + "]>";
}

inline QByteArray ExternalEntityProlog(const char* root, const QString& file)
{
    return QByteArray("<?xml version=\"1.0\"?><!DOCTYPE ") + root + " [<!ENTITY s SYSTEM \""
        + QUrl::fromLocalFile(file).toString().toUtf8() + "\">]>";
}
