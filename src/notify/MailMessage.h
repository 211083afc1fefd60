#pragma once
// The mail as it goes to the server: who receives it, the name the station signs on
// with, and the message itself (plain text with CRLF line ends, a subject and display
// names mail programs can show with umlauts, Date and Message-ID).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace prx::notify {

struct RecipientList {
    QStringList recipients;
    // Empty pieces of the list (an empty "An", a ";" at the end): one empty address would
    // make the server refuse the whole mail, so they are left out and counted.
    int skipped_empty = 0;
};

// One address as typed: "h@x.test", "Hans Müller <h@x.test>" or
// "\"Müller, Hans\" <h@x.test>".
struct MailAddress {
    QString name;    // the display name, without quotes; empty when none
    QString address; // what goes to the server
};
MailAddress ParseAddress(const QString& typed);

// An address list as typed: pieces separated by ";" or "," (outside quotes and angle
// brackets), each trimmed; empty pieces stay (as empty texts).
QStringList SplitAddressList(const QString& typed);

// "An" and "Cc" as typed: both trimmed, Cc appended after ";", a leading separator
// dropped, then every piece (SplitAddressList) by its address, the piece after the last
// separator included.
RecipientList BuildRecipients(const QString& to, const QString& cc);

// A To, Cc or From header value: the addresses as typed, empty ones left out, written as
// the address list mail programs read (display names kept, encoded when they are not
// plain ASCII; ", " between them, folded onto continuation lines before a line grows past
// 78 characters). Empty when no address is left, and then the header is left out.
QByteArray AddressListHeader(const QString& typed);

// The address the station sends from: the address part of the "Von" text.
QString SenderAddress(const QString& from);

// The name the station signs on with: the sender address before its first "@", empty
// when it has none.
QString SignOnName(const QString& from);

// A header text as RFC 2047 encoded words ("=?ISO-8859-1?B?...?=", UTF-8 when a
// character is not in ISO-8859-1), folded so that no word is longer than 75 characters;
// plain ASCII stays as it is.
QByteArray EncodeHeaderText(const QString& text);

struct MailText {
    QString from;
    QString to;
    QString cc;
    QString subject;
    QStringList lines;
    QDateTime date;
    QString message_id; // without the angle brackets
};

// A fresh Message-ID for a mail from `from`: unique, with the sender's domain.
QString NewMessageId(const QString& from);

// Headers and body, every line ended by CRLF. The body is ISO-8859-1 when every character
// fits, otherwise UTF-8, so every Windows-1252 character („“ € –) arrives as it was.
QByteArray ComposeMessage(const MailText& mail);

} // namespace prx::notify
