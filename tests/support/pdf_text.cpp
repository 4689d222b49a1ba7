// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pdf_text.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One object of the file: its dictionary and, for a stream, its data as
// stored (still compressed).
struct Objekt {
    // Everything before the "stream" keyword, or the whole body when there is none, so an object
    // that is just a number keeps that number here.
    QByteArray dict;
    QByteArray stream;
};

using Objekte = QMap<int, Objekt>;

// The objects by number. A stream's length comes from its dictionary, given
// there or as a reference to an object holding the number.
Objekte objekte(const QByteArray &pdf)
{
    Objekte alle;
    // Only generation 0 is recognised, here and in the reference patterns below.
    static const QRegularExpression kopf(QStringLiteral("(\\d+) 0 obj\\b"));
    QHash<int, qsizetype> anfang;
    // Latin-1 gives one character per byte, so the match positions are also byte offsets into pdf.
    for (auto it = kopf.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        // Stores the offset just after "obj". A number that occurs again replaces the earlier
        // entry, so the last definition in the file wins.
        anfang.insert(m.captured(1).toInt(), m.capturedEnd());
    }
    for (auto it = anfang.cbegin(); it != anfang.cend(); ++it) {
        const qsizetype ende = pdf.indexOf("endobj", it.value());
        if (ende < 0)
            continue;
        const QByteArray koerper = pdf.mid(it.value(), ende - it.value());
        Objekt o;
        const qsizetype strom = koerper.indexOf("stream");
        o.dict = strom < 0 ? koerper : koerper.left(strom);
        alle.insert(it.key(), o);
    }
    // Lengths may refer to objects read above.
    static const QRegularExpression laenge(QStringLiteral("/Length\\s+(\\d+)(\\s+0\\s+R)?"));
    for (auto it = anfang.cbegin(); it != anfang.cend(); ++it) {
        Objekt &o = alle[it.key()];
        const qsizetype ende = pdf.indexOf("endobj", it.value());
        const QByteArray koerper = pdf.mid(it.value(), ende - it.value());
        qsizetype strom = koerper.indexOf("stream");
        if (strom < 0)
            continue;
        // Steps over the six letters of "stream" and the one line end after it, which is not part
        // of the data; leaving it in would shift the compressed bytes.
        strom += 6;
        if (koerper.mid(strom, 2) == "\r\n")
            strom += 2;
        else if (koerper.at(strom) == '\n')
            strom += 1;
        const auto m = laenge.match(QString::fromLatin1(o.dict));
        qsizetype n = -1;
        // "/Length 3456" is taken as it stands, while "/Length 12 0 R" has a second capture and
        // reads the number from the body of object 12.
        if (m.hasMatch())
            n = m.captured(2).isEmpty() ? m.captured(1).toLongLong()
                                        : alle.value(m.captured(1).toInt()).dict.trimmed().toLongLong();
        // Without a usable length, or with one that runs past the body, the data is taken up to
        // the last "endstream".
        if (n < 0 || strom + n > koerper.size())
            n = koerper.lastIndexOf("endstream") - strom;
        o.stream = koerper.mid(strom, n);
    }
    return alle;
}

// A stream's data, inflated where it is compressed.
QByteArray daten(const Objekt &o)
{
    // Data under any other filter comes back as stored.
    if (!o.dict.contains("/FlateDecode"))
        return o.stream;
    // qUncompress wants the inflated size first, big-endian; it grows its
    // buffer when the guess is short.
    const quint32 schaetzung = quint32(std::min<qsizetype>(o.stream.size() * 16 + 1024, 64 << 20));
    // For 1000 stored bytes the guess is 17024, or 0x4280, so the prefix is 00 00 42 80. The guess
    // is capped at 64 MiB.
    QByteArray mit;
    mit.append(char(schaetzung >> 24))
        .append(char(schaetzung >> 16))
        .append(char(schaetzung >> 8))
        .append(char(schaetzung));
    mit.append(o.stream);
    return qUncompress(mit);
}

// Finds the object number a key refers to: "/Contents 7 0 R" gives 7 for "Contents". Without such
// a reference it returns -1, which callers may look up all the same, since no object has that
// number and they get an empty one. The key goes into the pattern unescaped, so it must hold no
// regular expression characters.
int referenz(const QByteArray &dict, const char *key)
{
    // Keeps one compiled expression per key across calls.
    static QHash<QByteArray, QRegularExpression> ausdruecke;
    const QByteArray k(key);
    if (!ausdruecke.contains(k))
        ausdruecke.insert(k, QRegularExpression(QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key))));
    const auto m = ausdruecke[k].match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// UTF-16 from hex digits, four to a code unit.
QString utf16(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    // The uchar casts stop bytes from 0x80 up from being sign-extended into the high half. A
    // surrogate pair is appended as two code units, and an odd last byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    return text;
}

// A font's map from glyph codes back to characters, from its ToUnicode CMap.
QHash<uint, QString> zeichenVon(const QByteArray &cmap)
{
    QHash<uint, QString> map;
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const auto hexes = [](const QByteArray &teil) {
        QList<QByteArray> out;
        for (auto it = hex.globalMatch(QString::fromLatin1(teil)); it.hasNext();)
            out << it.next().captured(1).toLatin1();
        return out;
    };
    for (qsizetype at = 0; (at = cmap.indexOf("beginbfchar", at)) >= 0;) {
        const qsizetype ende = cmap.indexOf("endbfchar", at);
        const QList<QByteArray> h = hexes(cmap.mid(at, ende - at));
        // The numbers come in pairs of code and text: <0003> <0020> maps glyph 3 to a space.
        for (qsizetype i = 0; i + 1 < h.size(); i += 2)
            map.insert(h[i].toUInt(nullptr, 16), utf16(h[i + 1]));
        at = ende;
    }
    for (qsizetype at = 0; (at = cmap.indexOf("beginbfrange", at)) >= 0;) {
        const qsizetype ende = cmap.indexOf("endbfrange", at);
        // The 12 skips "beginbfrange" itself. Each range is expected on a line of its own, and
        // lines with fewer than three hex numbers are passed over.
        const QList<QByteArray> zeilen = cmap.mid(at + 12, ende - at - 12).split('\n');
        for (const QByteArray &zeile : zeilen) {
            const QList<QByteArray> h = hexes(zeile);
            if (h.size() < 3)
                continue;
            const uint von = h[0].toUInt(nullptr, 16);
            const uint bis = h[1].toUInt(nullptr, 16);
            if (zeile.contains('[')) {
                for (uint g = von; g <= bis; ++g) {
                    // The list's texts start at index 2, after the two bounds: in <0005> <0007>
                    // [<0041> <0042> <0043>], code 6 is at 6 - 5 + 2 = 3 and maps to "B". A list
                    // shorter than its range ends the loop early.
                    const qsizetype stelle = qsizetype(g) - qsizetype(von) + 2;
                    if (stelle >= h.size())
                        break;
                    map.insert(g, utf16(h[stelle]));
                }
            } else {
                // With a single target, the last code unit goes up by one per glyph: <0005> <0007>
                // <0041> maps 5, 6 and 7 to "A", "B" and "C".
                QString ziel = utf16(h[2]);
                for (uint g = von; g <= bis; ++g) {
                    map.insert(g, ziel);
                    ziel.back() = QChar(char16_t(ziel.back().unicode() + 1));
                }
            }
        }
        at = ende;
    }
    return map;
}

// A literal string's bytes, its escapes resolved; at stands on the "(".
QByteArray literal(const QByteArray &s, qsizetype &at)
{
    QByteArray out;
    // Counts the open inner parentheses, so "(a(b)c)" yields a(b)c and only the outermost ")" ends
    // the string. Escaped parentheses leave the count alone.
    int tiefe = 0;
    for (++at; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '\\' && at + 1 < s.size()) {
            const char e = s[++at];
            if (e >= '0' && e <= '7') {
                int wert = 0;
                // Takes up to three octal digits: \101 is 64 + 0 + 1 = 65, "A".
                for (int i = 0; i < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++i, ++at)
                    wert = wert * 8 + (s[at] - '0');
                // The digit loop stops one past the last digit and the outer loop advances again,
                // so without this step a character would be lost.
                --at;
                out.append(char(wert));
                continue;
            }
            // Any other escaped character stands for itself, which covers the backslash and both
            // parentheses.
            out.append(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
            continue;
        }
        if (c == '(')
            ++tiefe;
        if (c == ')' && tiefe-- == 0) {
            // Leaves at behind the closing parenthesis, where naechstes goes on reading.
            ++at;
            return out;
        }
        out.append(c);
    }
    return out;
}

QString textString(const QByteArray &bytes)
{
    // A leading FE FF marks big-endian UTF-16; without it each byte is read as one Latin-1
    // character.
    if (bytes.startsWith("\xfe\xff"))
        return utf16(bytes.mid(2).toHex());
    return QString::fromLatin1(bytes);
}

struct Token {
    // The kind decides what wert holds: a name without its slash, hex digits still undecoded, a
    // literal with its escapes already resolved. An array leaves wert empty and fills feld.
    enum Art { Zahl, Name, Hex, Literal, Feld, Operator } art;
    QByteArray wert;
    QList<Token> feld; // an array's elements
};

bool leer(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool trenner(char c)
{
    return leer(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

// The next token of a content stream; false at its end.
bool naechstes(const QByteArray &s, qsizetype &at, Token &t)
{
    while (at < s.size() && leer(s[at]))
        ++at;
    if (at >= s.size())
        return false;
    const char c = s[at];
    if (c == '/') {
        const qsizetype von = ++at;
        while (at < s.size() && !trenner(s[at]))
            ++at;
        t = {Token::Name, s.mid(von, at - von), {}};
    } else if (c == '<' && at + 1 < s.size() && s[at + 1] == '<') {
        // Tested before the single "<", which would otherwise take a dictionary's opening for a
        // hex string.
        at += 2;
        t = {Token::Operator, "<<", {}};
    } else if (c == '>' && at + 1 < s.size() && s[at + 1] == '>') {
        at += 2;
        t = {Token::Operator, ">>", {}};
    } else if (c == '<') {
        const qsizetype ende = s.indexOf('>', at);
        t = {Token::Hex, s.mid(at + 1, ende - at - 1), {}};
        at = ende + 1;
    } else if (c == '(') {
        t = {Token::Literal, literal(s, at), {}};
    } else if (c == '[') {
        ++at;
        Token feld{Token::Feld, {}, {}};
        Token teil;
        // Reads the elements by recursion, so arrays may nest. The closing bracket arrives as an
        // operator token and ends the loop, as does the end of the data.
        while (naechstes(s, at, teil) && !(teil.art == Token::Operator && teil.wert == "]"))
            feld.feld.append(teil);
        t = feld;
    } else if (c == ']') {
        ++at;
        t = {Token::Operator, "]", {}};
    } else {
        const qsizetype von = at;
        while (at < s.size() && !trenner(s[at]))
            ++at;
        // A stray delimiter such as ")" ends the word before it begins. Stepping over it
        // guarantees progress; otherwise the caller would get the same position forever.
        if (at == von)
            ++at;
        const QByteArray wort = s.mid(von, at - von);
        bool zahl = false;
        // Whatever parses as a number is an operand: "-12.5" becomes Zahl, "Tf" becomes Operator.
        wort.toDouble(&zahl);
        t = {zahl ? Token::Zahl : Token::Operator, wort, {}};
    }
    return true;
}

// The characters a string of a text object stands for in its font: glyph
// codes of two bytes each, as Qt's writer embeds its fonts.
QString glyphen(const QByteArray &codes, const QHash<uint, QString> &map)
{
    QString text;
    for (qsizetype i = 0; i + 1 < codes.size(); i += 2) {
        const uint code = (uchar(codes[i]) << 8) | uchar(codes[i + 1]);
        // A code the font does not map shows up as U+FFFD, so a gap stays visible in the text.
        const QString zeichen = map.value(code, QStringLiteral("\uFFFD"));
        // The blank glyph may be mapped to any of the blanks that share it.
        text += zeichen.size() == 1 && zeichen.front().isSpace() ? QStringLiteral(" ") : zeichen;
    }
    return text;
}

} // namespace

// Reads the title and the texts in one pass over the objects that objekte has split. For each page
// it first builds the glyph maps of the fonts, then walks the content stream with naechstes,
// collecting operands until an operator uses them. Each BT to ET pair adds one entry to texts,
// even an empty one. Data without the "%PDF-" start gives the default result.
PdfText readPdf(const QByteArray &pdf)
{
    PdfText gelesen;
    if (!pdf.startsWith("%PDF-"))
        return gelesen;
    const Objekte alle = objekte(pdf);

    static const QRegularExpression titel(QStringLiteral("/Title\\s*\\("));
    for (const Objekt &o : alle) {
        const auto m = titel.match(QString::fromLatin1(o.dict));
        if (m.hasMatch()) {
            // Steps back onto the "(", where literal expects to start. If several objects carry a
            // title, the highest object number wins.
            qsizetype at = m.capturedEnd() - 1;
            gelesen.title = textString(literal(o.dict, at));
        }
    }

    // The word boundary keeps the "/Pages" tree nodes from counting as pages.
    static const QRegularExpression seite(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    static const QRegularExpression schrift(QStringLiteral("/(\\w+)\\s+(\\d+)\\s+0\\s+R"));
    // Pages come in the order of their object numbers, not by the page tree, and texts follows
    // that order.
    for (auto it = alle.cbegin(); it != alle.cend(); ++it) {
        if (!seite.match(QString::fromLatin1(it->dict)).hasMatch())
            continue;
        ++gelesen.pages;
        // The page's fonts by their names in its resources.
        int resourcen = referenz(it->dict, "Resources");
        // Resources may be an object of their own or stand inside the page's dictionary.
        const QByteArray res = resourcen >= 0 ? alle.value(resourcen).dict : it->dict;
        QHash<QByteArray, QHash<uint, QString>> fonts;
        const qsizetype f = res.indexOf("/Font");
        if (f >= 0) {
            const qsizetype auf = res.indexOf("<<", f);
            const qsizetype zu = res.indexOf(">>", auf);
            for (auto m = schrift.globalMatch(QString::fromLatin1(res.mid(auf, zu - auf))); m.hasNext();) {
                const auto treffer = m.next();
                // A font without ToUnicode gives -1 and so an empty map; its glyphs then all read
                // as U+FFFD.
                const int cmap = referenz(alle.value(treffer.captured(2).toInt()).dict, "ToUnicode");
                fonts.insert(treffer.captured(1).toLatin1(), zeichenVon(daten(alle.value(cmap))));
            }
        }
        // Expects a single reference; an array of content streams would yield no text.
        const QByteArray inhalt = daten(alle.value(referenz(it->dict, "Contents")));
        QList<Token> operanden;
        // Not reset at BT, so a font set earlier on the page still applies to later text objects.
        QByteArray font;
        QString text;
        bool imText = false;
        qsizetype at = 0;
        Token t;
        while (naechstes(inhalt, at, t)) {
            if (t.art != Token::Operator) {
                operanden.append(t);
                continue;
            }
            if (t.wert == "BT") {
                imText = true;
                text.clear();
            } else if (t.wert == "ET") {
                if (imText)
                    gelesen.texts << text;
                imText = false;
            } else if (t.wert == "Tf" && operanden.size() >= 2) {
                // In "/F7 12 Tf" the name is the operand before the size, hence the second from
                // the end.
                font = operanden[operanden.size() - 2].wert;
            } else if ((t.wert == "Tj" || t.wert == "'" || t.wert == "\"") && !operanden.isEmpty()) {
                // The string is the last operand for all three operators, also for the one that
                // takes two spacing numbers before it.
                text += glyphen(operanden.back().art == Token::Hex ? QByteArray::fromHex(operanden.back().wert)
                                                                   : operanden.back().wert,
                                fonts.value(font));
            } else if (t.wert == "TJ" && !operanden.isEmpty()) {
                // The numbers between the strings only adjust spacing and add no characters.
                for (const Token &teil : operanden.back().feld)
                    if (teil.art == Token::Hex || teil.art == Token::Literal)
                        text += glyphen(teil.art == Token::Hex ? QByteArray::fromHex(teil.wert) : teil.wert,
                                        fonts.value(font));
            }
            // Done after every operator, known or not, so that its operands cannot be taken for
            // the next one's.
            operanden.clear();
        }
    }
    return gelesen;
}
