/*
 * Parses one control line into a ControlCommand. The first space-separated token, lowercased,
 * picks the verb, and the remaining tokens are checked per verb into `words`, `number`,
 * `delay_ms`, `error` or `text`. Every rejection goes through `fail`, which stores a reason for
 * the caller and returns nothing, so any command that is returned has passed all of its checks.
 * Numbers are non-negative integers, and "off" becomes -1 only where the verb allows it.
 */
#include "sim/ControlCommand.h"

#include "sim/BenchTypes.h"

#include <QRegularExpression>

namespace prx::sim {

namespace {

// Stored in `number` for "off"; numbers parsed here are never negative, so -1 cannot clash with a
// real value.
constexpr int kOff = -1;
// A stray text is one line; keep it short enough to stay a nuisance, not a flood.
constexpr int kMaxStrayBytes = 1024;

bool IsCommandWord(const QString& word) {
    // One or two capitals, the shape of a station command word; this does not check that the
    // controller knows the word.
    static const QRegularExpression kWord(QStringLiteral("^[A-Z]{1,2}$"));
    return kWord.match(word).hasMatch();
}

// A non-negative number, or "off" (as -1) when `allow_off`.
std::optional<int> Number(const QString& text, bool allow_off) {
    if (allow_off && text.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) return kOff;
    bool ok = false;
    // Non-numeric text fails toInt, and "-3" parses but is refused as negative, so only "off" can
    // yield -1.
    const int value = text.toInt(&ok);
    if (!ok || value < 0) return std::nullopt;
    return value;
}

} // namespace

std::optional<ControlCommand> ControlCommand::Parse(const QString& line, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<ControlCommand> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QString trimmed = line.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    // The verb is compared in lowercase and command words are uppercased, so "MUTE z" and "mute Z"
    // are the same instruction.
    const QString verb = (blank < 0 ? trimmed : trimmed.left(blank)).toLower();
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    ControlCommand c;
    // Each word is uppercased before the check, so "z" is accepted as "Z"; the first word that
    // fails ends the loop and the whole instruction is refused.
    auto take_words = [&](const QStringList& list) {
        for (const QString& w : list) {
            const QString upper = w.toUpper();
            if (!IsCommandWord(upper)) return false;
            c.words.append(upper.toLatin1());
        }
        return true;
    };

    if (verb == QLatin1String("mute") || verb == QLatin1String("unmute")) {
        c.verb = verb == QLatin1String("mute") ? Verb::Mute : Verb::Unmute;
        // Unmute with no words is valid and leaves `words` empty; mute needs at least one word.
        if (c.verb == Verb::Mute && args.isEmpty())
            return fail(QStringLiteral("mute needs a command word"));
        if (!take_words(args)) return fail(QStringLiteral("not a command word: ") + rest);
        return c;
    }
    if (verb == QLatin1String("error")) {
        c.verb = Verb::Error;
        if (args.size() != 2 || !take_words({args.at(0)})) {
            return fail(QStringLiteral("usage: error WORD NUMBER|off"));
        }
        const auto n = Number(args.at(1), true);
        // Zero is refused, but "off" passes this check as -1.
        if (!n || *n == 0) return fail(QStringLiteral("error number must be 1 or more, or off"));
        c.number = *n;
        return c;
    }
    if (verb == QLatin1String("drop-after") || verb == QLatin1String("refuse") ||
        verb == QLatin1String("fail")) {
        c.verb = verb == QLatin1String("drop-after") ? Verb::DropAfter
                 : verb == QLatin1String("refuse")   ? Verb::Refuse
                                                     : Verb::Fail;
        // Only drop-after accepts "off"; refuse and fail need a number, and all three accept 0.
        const bool allow_off = c.verb == Verb::DropAfter;
        const auto n = args.size() == 1 ? Number(args.at(0), allow_off) : std::nullopt;
        if (!n) return fail(QStringLiteral("usage: ") + verb + QStringLiteral(" NUMBER"));
        c.number = *n;
        return c;
    }
    if (verb == QLatin1String("lose-record")) {
        c.verb = Verb::LoseRecord;
        // No argument means one record; two or more arguments are refused.
        const auto n = args.isEmpty()     ? std::optional<int>(1)
                       : args.size() == 1 ? Number(args.at(0), false)
                                          : std::nullopt;
        if (!n) return fail(QStringLiteral("usage: lose-record [COUNT]"));
        c.number = *n;
        return c;
    }
    if (verb == QLatin1String("repeat-reply")) {
        c.verb = Verb::RepeatReply;
        const auto n = args.isEmpty() ? std::optional<int>(1) : Number(args.at(0), false);
        // The delay is only read when there are two arguments; with one it stays 0. "repeat-reply
        // 2 50" gives number 2 and delay_ms 50, and a third argument is refused even though the
        // count parsed.
        const auto ms = args.size() == 2 ? Number(args.at(1), false) : std::optional<int>(0);
        if (!n || !ms || args.size() > 2)
            return fail(QStringLiteral("usage: repeat-reply [COUNT] [MS]"));
        c.number = *n;
        c.delay_ms = *ms;
        return c;
    }
    if (verb == QLatin1String("stop")) {
        c.verb = Verb::StopPosition;
        const auto position = args.size() == 2 ? Number(args.at(0), false) : std::nullopt;
        const auto error = args.size() == 2 ? Number(args.at(1), false) : std::nullopt;
        // The position must lie in 1..kPositions and the error must be at least 1; the position
        // goes to `number` and the error to `error`.
        if (!position || *position < 1 || *position > kPositions || !error || *error < 1)
            return fail(QStringLiteral("usage: stop POSITION 1-%1 ERROR").arg(kPositions));
        c.number = *position;
        c.error = *error;
        return c;
    }
    if (verb == QLatin1String("life")) {
        c.verb = Verb::Life;
        // `number` stays 0, outside the valid 1..kPositions range, and that is how "every
        // position" is expressed.
        if (args.isEmpty()) return c; // every position
        const auto n = args.size() == 1 ? Number(args.at(0), false) : std::nullopt;
        if (!n || *n < 1 || *n > kPositions) {
            return fail(QStringLiteral("usage: life [POSITION 1-%1]").arg(kPositions));
        }
        c.number = *n;
        return c;
    }
    if (verb == QLatin1String("delay")) {
        c.verb = Verb::Delay;
        // With two arguments the first names the command word; with one, `words` stays empty. The
        // last argument is always the milliseconds, so "delay Z 200" gives word Z and number 200,
        // and "delay off" gives -1.
        if (args.size() == 2 && !take_words({args.at(0)})) {
            return fail(QStringLiteral("not a command word: ") + args.at(0));
        }
        const auto n =
            (args.size() == 1 || args.size() == 2) ? Number(args.last(), true) : std::nullopt;
        if (!n) return fail(QStringLiteral("usage: delay [WORD] MILLISECONDS|off"));
        c.number = *n;
        return c;
    }
    if (verb == QLatin1String("stray") || verb == QLatin1String("stray-every")) {
        c.verb = verb == QLatin1String("stray") ? Verb::Stray : Verb::StrayEvery;
        // `rest` is trimmed, so blanks alone after the verb are refused, and "off" in any letter
        // case ends the strays instead of being sent as text.
        if (rest.isEmpty())
            return fail(QStringLiteral("usage: ") + verb + QStringLiteral(" TEXT|off"));
        if (rest.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0) {
            c.number = kOff;
            return c;
        }
        // The rest of the line as typed, trailing blanks included; only printable ASCII
        // may reach the wire.
        QString raw = line;
        while (raw.endsWith(QLatin1Char('\n')) || raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        qsizetype start = 0;
        while (start < raw.size() && raw.at(start).isSpace())
            ++start; // before the verb
        while (start < raw.size() && !raw.at(start).isSpace())
            ++start; // the verb
        while (start < raw.size() && raw.at(start) == QLatin1Char(' '))
            ++start;
        const QString text = raw.mid(start);
        // Tabs, other control characters and anything above '~' are refused; since every remaining
        // character is ASCII, toLatin1 below keeps the text unchanged.
        for (QChar ch : text) {
            if (ch.unicode() < 32 || ch.unicode() > 126) {
                return fail(QStringLiteral("stray text must be printable ASCII"));
            }
        }
        // The length counts characters, which equal bytes here because every character is ASCII.
        if (text.size() > kMaxStrayBytes) return fail(QStringLiteral("stray text too long"));
        c.text = text.toLatin1();
        return c;
    }
    // These verbs take no arguments; any argument after them is refused rather than ignored.
    static const QList<std::pair<QString, Verb>> kPlain = {
        {QStringLiteral("drop"), Verb::Drop},
        {QStringLiteral("recover"), Verb::Recover},
        {QStringLiteral("clear"), Verb::Clear},
        {QStringLiteral("status"), Verb::Status},
        {QStringLiteral("help"), Verb::Help}};
    for (const auto& [name, plain_verb] : kPlain) {
        if (verb != name) continue;
        if (!args.isEmpty()) return fail(name + QStringLiteral(" takes no arguments"));
        c.verb = plain_verb;
        return c;
    }
    // Any other verb lands here, including the empty verb of a blank line.
    return fail(QStringLiteral("unknown instruction: ") + verb);
}

// Each line pairs an instruction's syntax, as Parse accepts it, with a short description.
QString ControlCommand::HelpText() {
    return QStringLiteral(
        "mute W...          never answer command word W (lost unheard, not executed)\n"
        "unmute [W...]      answer them again (all without a word)\n"
        "error W N|off      answer command word W with error N instead of executing it\n"
        "drop-after N|off   answer N more commands, then drop the connection on the next\n"
        "drop               drop the station connection now\n"
        "delay [W] MS|off   hold replies (to W) back for MS milliseconds\n"
        "stray TEXT         send TEXT before the next reply\n"
        "stray-every TEXT   send TEXT before every reply; stray off ends both\n"
        "lose-record [N]    lose the next N records (default 1): never sent\n"
        "repeat-reply [N] [MS] send the next N record replies twice, the copy MS ms later\n"
        "refuse MS          refuse new connections for MS milliseconds\n"
        "fail N             plant fault with error N (stops a running test)\n"
        "recover            clear the plant fault\n"
        "stop P N           stop position P for error N at the next recording cycle\n"
        "clear              all faults off\n"
        "status             bench state and active faults\n"
        "life [N]           drawn life per position: beta=B eta=N, then pos=N nf=M\n"
        "                   mode=VF|RTH per position (life N: one line ok pos=...)\n"
        "help               this list\n");
}

} // namespace prx::sim
