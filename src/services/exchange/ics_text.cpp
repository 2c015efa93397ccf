/*
 * Text goes both ways here: escapeText and foldedLine turn a value and then a whole content line
 * into file bytes, while parse goes from bytes to decoded text, to unfolded lines, to a tree built
 * with a stack of open components. Unfolding has to come before splitLine, since a fold may fall
 * anywhere in a line, even inside a name or a quoted parameter. parse leaves values escaped, so a
 * caller that wants plain text runs unescapeText on Line::value. Components that do not nest or
 * close end in std::runtime_error rather than in a partial tree.
 */
#include "services/exchange/ics_text.h"

#include <QStringDecoder>
#include <stdexcept>

namespace Ics {

QString escapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u';') out += QStringLiteral("\\;");
        else if (c == u',') out += QStringLiteral("\\,");
        else if (c == u'\r') {
            // CRLF, a lone CR and a lone LF each give one \n: after a CR the LF is skipped, or
            // "a\r\nb" would gain an empty line.
            out += QStringLiteral("\\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else if (c == u'\n') out += QStringLiteral("\\n");
        else out += c;
    }
    return out;
}

QString unescapeText(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        // Both characters of an escape are consumed together, so an escaped backslash followed by
        // the letter n gives a backslash and an n, not a line break.
        const QChar next = value.at(++i);
        if (next == u'n' || next == u'N') out += u'\n';
        else if (next == u'\\' || next == u';' || next == u',') out += next;
        else {
            out += c;
            out += next;
        }
    }
    return out;
}

QByteArray foldedLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 70 * 3 + 2);
    qsizetype start = 0;
    qsizetype limit = 75;  // the first line; continuation lines carry a leading space
    // The limits count bytes, and the leading space of a continuation is one of its 75, hence 74.
    // 160 ASCII bytes become pieces of 75, 74 and 11. The strict comparison also keeps
    // utf8.at(cut) inside the array.
    while (utf8.size() - start > limit) {
        qsizetype cut = start + limit;
        // Never inside a UTF-8 sequence: back up to the first byte of a character.
        while (cut > start && (uchar(utf8.at(cut)) & 0xC0) == 0x80) --cut;
        out += utf8.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = 74;
    }
    out += utf8.mid(start);
    out += "\r\n";
    return out;
}

namespace {

// Splits "NAME;P=V;Q="a;b":value" at the first colon outside quotes.
Line splitLine(const QString& text) {
    Line line;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) != u';' && text.at(i) != u':') ++i;
    line.name = text.left(i).trimmed().toUpper();
    while (i < n && text.at(i) == u';') {
        ++i;
        const qsizetype keyStart = i;
        while (i < n && text.at(i) != u'=' && text.at(i) != u';' && text.at(i) != u':') ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed().toUpper();
        QString value;
        if (i < n && text.at(i) == u'=') {
            ++i;
            // A parameter may hold several values separated by commas; quotes protect : ; ,
            bool quoted = false;
            while (i < n && (quoted || (text.at(i) != u';' && text.at(i) != u':'))) {
                // Quotes are dropped and only switch the protection: Q="a;b" is stored as a;b.
                if (text.at(i) == u'"') quoted = !quoted;
                else value += text.at(i);
                ++i;
            }
        }
        // A repeated parameter keeps all its values in the multimap; Line::param gives the one
        // inserted last. A parameter without "=" gets an empty value.
        line.params.insert(key, value);
    }
    if (i < n && text.at(i) == u':') ++i;
    // Later colons belong to the value: "X:a:b" gives "a:b". Without a colon i equals n and the
    // value is empty.
    line.value = text.mid(i);
    return line;
}

}  // namespace

// The comparison is exact and splitLine stores names in upper case, so propertyName must be upper
// case too. The pointer leads into lines and lasts only while that list is unchanged.
const Line* Component::find(const QString& propertyName) const {
    for (const Line& l : lines) {
        if (l.name == propertyName) return &l;
    }
    return nullptr;
}

QList<const Line*> Component::findAll(const QString& propertyName) const {
    QList<const Line*> all;
    for (const Line& l : lines) {
        if (l.name == propertyName) all.append(&l);
    }
    return all;
}

QList<Component> parse(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoder converts when its result is assigned to the QString, so the error state can be
    // asked only after that.
    if (decoder.hasError()) throw std::runtime_error("The file is not UTF-8 text");
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

    // Unfold: a line break followed by a space or a tab continues the line before.
    QStringList physical = text.split(u'\n');
    QStringList logical;
    for (QString l : physical) {
        if (l.endsWith(u'\r')) l.chop(1);
        // Just one space or tab is removed; further ones are part of the text. Empty lines are
        // skipped without ending the line before them.
        if (!logical.isEmpty() && !l.isEmpty() && (l.at(0) == u' ' || l.at(0) == u'\t')) {
            logical.last() += l.mid(1);
        } else if (!l.isEmpty()) {
            logical.append(l);
        }
    }

    QList<Component> calendars;
    QList<Component> stack;
    for (const QString& raw : logical) {
        const Line line = splitLine(raw);
        if (line.name.isEmpty()) throw std::runtime_error("Not a calendar file: a line without a name");
        if (line.name == u"BEGIN") {
            stack.append(Component{line.value.trimmed().toUpper(), {}, {}});
        } else if (line.name == u"END") {
            if (stack.isEmpty() || stack.last().name != line.value.trimmed().toUpper()) {
                throw std::runtime_error("Not a calendar file: components do not nest");
            }
            // A component joins its parent only at its END, when its own lines and children are
            // complete. At the top level anything but a VCALENDAR is dropped.
            Component done = stack.takeLast();
            if (!stack.isEmpty()) stack.last().children.append(done);
            else if (done.name == u"VCALENDAR") calendars.append(done);
        } else if (!stack.isEmpty()) {
            stack.last().lines.append(line);
        } else if (!raw.contains(u':')) {
            // Outside all components a line with a colon is ignored; one without it rejects the
            // input.
            throw std::runtime_error("Not a calendar file");
        }
    }
    if (!stack.isEmpty()) throw std::runtime_error("Not a calendar file: it ends inside a component");
    if (calendars.isEmpty()) throw std::runtime_error("Not a calendar file: no VCALENDAR");
    return calendars;
}

}  // namespace Ics
