#pragma once
// The mail as it goes to the server: who receives it, the name the station signs on
// with, and the message itself (ISO-8859-1 plain text with CRLF line ends, a subject mail
// programs can show with umlauts, Date and Message-ID).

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

// "An" and "Cc" as typed: both trimmed, Cc appended after ";", a leading ";" dropped,
// then every piece between the ";" trimmed, the piece after the last ";" included.
RecipientList BuildRecipients(const QString& to, const QString& cc);

// A To or Cc header value: the ";"-separated addresses as typed, each trimmed, empty ones
// left out, written as the address list mail programs read (", " between them, folded
// onto continuation lines before a line grows past 78 characters). Empty when no address
// is left, and then the header is left out.
QByteArray AddressListHeader(const QString& typed);

// The name the station signs on with: the "Von" text before its first "@", empty when
// it has none.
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

// Headers and body, every line ended by CRLF.
QByteArray ComposeMessage(const MailText& mail);

} // namespace prx::notify
