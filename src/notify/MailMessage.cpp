/*
 * Turns the typed Von, An and Cc texts and a notification's lines into the recipient list for the
 * server and the bytes of one mail. SplitAddressList and ParseAddress are the shared base:
 * BuildRecipients keeps only the bare addresses, while AddressListHeader writes each as a header
 * entry through HeaderAddress, with EncodeHeaderText for names that are not plain ASCII.
 * ComposeMessage assembles the headers, each typed value passed through OneLine, then appends the
 * body in ISO-8859-1 or UTF-8.
 */
#include "notify/MailMessage.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>

namespace prx::notify {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// 39 bytes give 52 base64 characters: "Subject: " and one word stay within 78 columns.
constexpr qsizetype kBytesPerWord = 39;

// Header values come from the settings file and the bench's texts; a line break in one
// would start a header of its own.
QString OneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    return line;
}

// Tab, any other control character, DEL and every non-ASCII character fail, so such text goes out
// as encoded words.
bool IsPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

bool IsLatin1(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xff) return false;
    return true;
}

QByteArray Latin1(const QString& text) {
    return text.toLatin1();
}

// "Sun, 13 Dec 2026 14:05:09 +0100": mail programs expect the English day and month
// names whatever the station's locale.
QByteArray MailDate(const QDateTime& date) {
    // offsetFromUtc is in seconds: 3600 gives 60 minutes and "+0100", -19800 gives 330 minutes and
    // "-0530".
    const int offset = date.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

QByteArray EncodedWord(const QByteArray& charset, const QByteArray& bytes) {
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

} // namespace

QStringList SplitAddressList(const QString& typed) {
    QStringList pieces;
    QString piece;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed[i];
        if (quoted && c == u'\\' && i + 1 < typed.size()) {
            piece += c;
            piece += typed[++i];
            continue;
        }
        if (c == u'"' && !bracket) quoted = !quoted;
        if (!quoted && c == u'<') bracket = true;
        if (!quoted && c == u'>') bracket = false;
        if (!quoted && !bracket && (c == u';' || c == u',')) {
            pieces.append(piece.trimmed());
            piece.clear();
            continue;
        }
        piece += c;
    }
    pieces.append(piece.trimmed());
    return pieces;
}

MailAddress ParseAddress(const QString& typed) {
    MailAddress result;
    const QString text = OneLine(typed).trimmed();
    const qsizetype open = text.lastIndexOf(u'<');
    const qsizetype close = text.indexOf(u'>', open + 1);
    if (open < 0 || close < 0) {
        result.address = text;
        return result;
    }
    result.address = text.mid(open + 1, close - open - 1).trimmed();
    QString name = text.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        name = name.mid(1, name.size() - 2);
        name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
    result.name = name;
    return result;
}

RecipientList BuildRecipients(const QString& to, const QString& cc) {
    QString list = to.trimmed();
    const QString copies = cc.trimmed();
    if (!copies.isEmpty()) list += u';' + copies;
    if (list.startsWith(u';') || list.startsWith(u',')) list = list.mid(1).trimmed();
    RecipientList result;
    for (const QString& piece : SplitAddressList(list)) {
        const QString address = ParseAddress(piece).address;
        if (address.isEmpty())
            ++result.skipped_empty;
        else
            result.recipients.append(address);
    }
    return result;
}

namespace {

// "Name <address>" as a header shows it: a plain name as it is (quoted when it holds a
// character with a meaning in addresses), any other as encoded words.
QByteArray HeaderAddress(const MailAddress& a) {
    const QByteArray address = a.address.toLatin1();
    if (a.name.isEmpty()) return address;
    if (!IsPlainAscii(a.name)) return EncodeHeaderText(a.name) + " <" + address + '>';
    // Example: Hans Meier stays as it is, Meier, Hans becomes "Meier, Hans" <address>, and Müller
    // becomes encoded words.
    static const QString kSpecials = QStringLiteral("()<>[]:;@\\,.\"");
    const bool special =
        std::any_of(a.name.begin(), a.name.end(), [](QChar c) { return kSpecials.contains(c); });
    if (!special) return a.name.toLatin1() + " <" + address + '>';
    QString quoted = a.name;
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + "\" <" + address + '>';
}

} // namespace

QByteArray AddressListHeader(const QString& typed) {
    // "From: " is the longest name; folding from there keeps every header within 78.
    constexpr qsizetype kNameWidth = 6;
    constexpr qsizetype kLineWidth = 78;
    QByteArray value;
    // line_length counts the columns of the current line; the first line starts after the header
    // name.
    qsizetype line_length = kNameWidth;
    for (const QString& piece : SplitAddressList(OneLine(typed))) {
        const MailAddress parsed = ParseAddress(piece);
        if (parsed.address.isEmpty()) continue;
        const QByteArray address = HeaderAddress(parsed);
        if (!value.isEmpty()) {
            value += ',';
            ++line_length;
            // The test allows for the space written next. Example: at column 70 after the comma, a
            // 10-byte entry gives 81 > 78, so the line breaks after the comma and the entry starts
            // the continuation line.
            if (line_length + 1 + address.size() > kLineWidth) {
                value += kCrLf;
                line_length = 0;
            }
            value += ' ';
            ++line_length;
        }
        value += address;
        // An encoded name may already hold a fold; then the count goes on from its last line
        // instead of adding the entry's whole length.
        const qsizetype last_break = address.lastIndexOf('\n');
        line_length = last_break < 0 ? line_length + address.size() : address.size() - last_break;
    }
    return value;
}

QString SenderAddress(const QString& from) {
    return ParseAddress(from).address;
}

QString SignOnName(const QString& from) {
    const QString address = SenderAddress(from);
    const qsizetype at = address.indexOf(u'@');
    return at < 0 ? QString() : address.left(at);
}

QByteArray EncodeHeaderText(const QString& text) {
    const QString line = OneLine(text);
    if (IsPlainAscii(line)) return line.toLatin1();
    const bool latin1 = IsLatin1(line);
    const QByteArray charset =
        latin1 ? QByteArrayLiteral("ISO-8859-1") : QByteArrayLiteral("UTF-8");
    // Each word holds whole characters only, so a mail program can decode it alone.
    QList<QByteArray> words;
    QByteArray chunk;
    // Example: "€" is 3 bytes of UTF-8, so 13 of them fill a 39-byte chunk and the 14th starts the
    // next word. A surrogate pair is taken as one character, so its 4 bytes never split across
    // words.
    for (qsizetype i = 0; i < line.size(); ++i) {
        qsizetype length = 1;
        if (line[i].isHighSurrogate() && i + 1 < line.size()) length = 2;
        const QString character = line.mid(i, length);
        i += length - 1;
        const QByteArray bytes = latin1 ? character.toLatin1() : character.toUtf8();
        if (chunk.size() + bytes.size() > kBytesPerWord) {
            words.append(EncodedWord(charset, chunk));
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) words.append(EncodedWord(charset, chunk));
    // Every word after the first goes on a continuation line that begins with a space.
    return words.join(kCrLf + ' ');
}

QString NewMessageId(const QString& from) {
    const qsizetype at = from.lastIndexOf(u'@');
    QString domain = at < 0 ? QString() : OneLine(from.mid(at + 1)).trimmed();
    domain.remove(u'>');
    domain.remove(u' ');
    if (domain.isEmpty()) domain = QStringLiteral("prx412.localdomain");
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + domain;
}

QByteArray ComposeMessage(const MailText& mail) {
    QByteArray m;
    auto header = [&m](const char* name, const QByteArray& value) {
        m += name;
        m += ": ";
        m += value;
        m += kCrLf;
    };
    header("Date", MailDate(mail.date));
    const QByteArray from = AddressListHeader(mail.from);
    // From is always written: when parsing leaves no address, the typed text goes out on one line
    // as it is. To and Cc are left out when empty.
    header("From", from.isEmpty() ? Latin1(OneLine(mail.from)) : from);
    if (const QByteArray to = AddressListHeader(mail.to); !to.isEmpty()) header("To", to);
    if (const QByteArray cc = AddressListHeader(mail.cc); !cc.isEmpty()) header("Cc", cc);
    header("Subject", EncodeHeaderText(mail.subject));
    header("Message-ID", '<' + Latin1(OneLine(mail.message_id)) + '>');
    header("MIME-Version", "1.0");
    QStringList body;
    for (const QString& line : mail.lines) {
        // A notification text with a line break of its own becomes several mail lines.
        QString text = line;
        // CRLF is replaced first so it counts as one break: "a\r\nb\rc" becomes the three lines a,
        // b and c.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        body.append(text.split(u'\n'));
    }
    // One charset covers the whole body: a single character outside ISO-8859-1 in any line makes
    // all of it UTF-8.
    const bool latin1 = std::all_of(body.begin(), body.end(), IsLatin1);
    header("Content-Type", latin1 ? "text/plain; charset=ISO-8859-1" : "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "8bit");
    // The empty line ends the headers.
    m += kCrLf;
    for (const QString& part : body) {
        m += latin1 ? Latin1(part) : part.toUtf8();
        m += kCrLf;
    }
    return m;
}

} // namespace prx::notify
