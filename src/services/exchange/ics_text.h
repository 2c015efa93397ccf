#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>
#include <optional>

// The text form of calendar files: content lines folded at 75 octets, TEXT values escaped,
// CRLF line ends, UTF-8; and the reading of such files back into a tree of components.
namespace Ics {

// Backslash, semicolon, comma and line breaks escaped as a TEXT value needs them.
QString escapeText(const QString& text);
// The reverse: \n or \N a line break, \\ \; \, their characters; other escapes kept as written.
QString unescapeText(const QString& value);

// One content line "NAME;PARAM=VALUE:value" folded into lines of at most 75 octets, each
// ended by CRLF; a UTF-8 sequence is never cut.
QByteArray foldedLine(const QString& line);

// A content line after unfolding: name and parameter names in upper case, parameter values
// without their quotes.
struct Line {
    QString name;
    QMultiMap<QString, QString> params;
    QString value;

    QString param(const QString& key) const { return params.value(key); }
};

// A component (VCALENDAR, VEVENT, ...) with its properties in order and its sub-components.
struct Component {
    QString name;
    QList<Line> lines;
    QList<Component> children;

    // The first property of that name, or nothing.
    const Line* find(const QString& propertyName) const;
    QList<const Line*> findAll(const QString& propertyName) const;
};

// Reads a whole file: the VCALENDAR components it holds. Throws std::runtime_error when the
// bytes are not UTF-8 text made of content lines with at least one VCALENDAR.
QList<Component> parse(const QByteArray& bytes);

}  // namespace Ics
