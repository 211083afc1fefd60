/*
 * Turns the simulator's command line into a SimOptions value and writes its help text. OptionSet
 * declares each option with its value name and default. Parse reads the options in turn, checks
 * every value against its range, and returns nothing at the first bad one, putting the reason in
 * *error when a pointer is given. The fault options are rewritten as lines of the control language
 * and parsed by ControlCommand::Parse, so they share its syntax and checks; the resulting commands
 * are left in faults. HelpText joins the parser's option list with a description of the physics
 * and the control channel's help.
 */
#include "sim/SimOptions.h"

#include <QCommandLineParser>

namespace prx::sim {

namespace {

// Declares every option once, so Parse and HelpText register the same names, value names and
// defaults.
struct OptionSet {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    // The default makes parser.value return 1209 when --port is absent, so Parse checks the value
    // unconditionally.
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("Station port on 127.0.0.1 (default 1209; 0 picks a free port)."),
        QStringLiteral("N"), QStringLiteral("1209")};
    // No default: Parse reads it only when it is given.
    QCommandLineOption control_port{
        QStringLiteral("control-port"),
        QStringLiteral("Open the control channel on 127.0.0.1:N (0 picks a free port)."),
        QStringLiteral("N")};
    QCommandLineOption speed{QStringLiteral("speed"),
                             QStringLiteral("Cycle the bench F times faster than the wall "
                                            "clock (default 1); its clock keeps wall time."),
                             QStringLiteral("F"), QStringLiteral("1")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of device properties and noise (default 1); "
                                           "the same seeds give the same records."),
                            QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption record_every{
        QStringLiteral("record-every"),
        QStringLiteral("Store a cycle record of every driven position every N cycles, besides "
                       "the first and the last cycle (default 100)."),
        QStringLiteral("N"), QStringLiteral("100")};
    QCommandLineOption noise{QStringLiteral("noise"),
                             QStringLiteral("Measurement noise of VF and Rth, one sigma in % of "
                                            "the value (default 0: the sensors' own noise)."),
                             QStringLiteral("PCT"), QStringLiteral("0")};
    QCommandLineOption life_beta{
        QStringLiteral("life-beta"),
        QStringLiteral("Weibull shape of the devices' cycles to failure (default 5)."),
        QStringLiteral("B"), QStringLiteral("5")};
    QCommandLineOption life_eta{QStringLiteral("life-eta"),
                                QStringLiteral("Weibull scale (characteristic life) of the "
                                               "devices' cycles to failure (default 2000000)."),
                                QStringLiteral("N"), QStringLiteral("2000000")};
    // An alias without a default, so life-eta's default applies when neither option is given.
    QCommandLineOption lifetime{QStringLiteral("lifetime"),
                                QStringLiteral("Older name of --life-eta."), QStringLiteral("N")};
    // No default either: Parse uses --seed for the lives unless this option is given.
    QCommandLineOption life_seed{
        QStringLiteral("life-seed"),
        QStringLiteral("Seed of the devices' lives: cycles to failure and failure mode per "
                       "position (default: the --seed)."),
        QStringLiteral("S")};
    QCommandLineOption no_ageing{QStringLiteral("no-ageing"),
                                 QStringLiteral("Devices never wear and never fail.")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Log every command received and reply sent.")};
    QCommandLineOption mute{QStringLiteral("mute"),
                            QStringLiteral("Never answer these command words (comma list, "
                                           "e.g. Z,D); the commands are lost unheard."),
                            QStringLiteral("WORDS")};
    QCommandLineOption error{QStringLiteral("error"),
                             QStringLiteral("Answer command word W with error N instead of "
                                            "executing it (repeatable, e.g. D:107)."),
                             QStringLiteral("W:N")};
    QCommandLineOption drop_after{QStringLiteral("drop-after"),
                                  QStringLiteral("Answer N commands, then drop the connection "
                                                 "on the next one (once)."),
                                  QStringLiteral("N")};
    QCommandLineOption delay{QStringLiteral("delay"),
                             QStringLiteral("Hold every reply back for MS milliseconds."),
                             QStringLiteral("MS")};
    QCommandLineOption stray{QStringLiteral("stray"),
                             QStringLiteral("Send TEXT before every reply."),
                             QStringLiteral("TEXT")};
    QCommandLineOption refuse{QStringLiteral("refuse"),
                              QStringLiteral("Refuse connections for the first MS milliseconds."),
                              QStringLiteral("MS")};

    QCommandLineOption start_test{
        QStringLiteral("start-test"),
        QStringLiteral("Start with order KEY registered and recording (the order must stand "
                       "in the station's database)."),
        QStringLiteral("KEY")};
    // Has a default, so Parse validates it even when --start-test is absent.
    QCommandLineOption start_positions{
        QStringLiteral("start-positions"),
        QStringLiteral("Positions 1..N occupied in the --start-test run (default 12)."),
        QStringLiteral("N"), QStringLiteral("12")};

    // An option left out of this list can neither be parsed nor appear in the help; the parser
    // rejects it as unknown.
    QList<QCommandLineOption> All() const {
        return {help,         port,      control_port, speed,      seed,
                record_every, life_beta, life_eta,     lifetime,   life_seed,
                no_ageing,    verbose,   mute,         error,      drop_after,
                delay,        stray,     refuse,       start_test, start_positions,
                noise};
    }
};

// Accepts only text that is a whole number from low to high inclusive. "70000" for a port gives
// nothing, and so do "1.5" and text beyond qint64. Each caller's bounds fit inside its T, which
// the final cast relies on.
template <typename T>
std::optional<T> Whole(const QString& text, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return static_cast<T>(value);
}

} // namespace

std::optional<SimOptions> SimOptions::Parse(const QStringList& arguments, QString* error) {
    // Writes the reason only when the caller passed an error pointer, and yields an empty result,
    // so each check can return it directly.
    auto fail = [&](const QString& why) -> std::optional<SimOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    OptionSet set;
    QCommandLineParser parser;
    parser.addOptions(set.All());
    // parse fails on unknown options and on options missing their value, with the parser's own
    // message.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    // No positional arguments are used, so any one is an error; the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument: ") + parser.positionalArguments().first());
    }

    SimOptions o;
    o.help = parser.isSet(set.help);
    o.verbose = parser.isSet(set.verbose);
    const auto port = Whole<quint16>(parser.value(set.port), 0, 65535);
    if (!port) return fail(QStringLiteral("--port must be 0 to 65535"));
    o.port = *port;
    // Left untouched unless given; when given, 0 is a valid value.
    if (parser.isSet(set.control_port)) {
        o.control_port = Whole<quint16>(parser.value(set.control_port), 0, 65535);
        if (!o.control_port) return fail(QStringLiteral("--control-port must be 0 to 65535"));
    }
    bool ok = false;
    // Written as !(speed > 0) so that a NaN, which fails every comparison, is rejected along with
    // zero and negatives.
    o.speed = parser.value(set.speed).toDouble(&ok);
    if (!ok || !(o.speed > 0) || o.speed > 1e6) {
        return fail(QStringLiteral("--speed must be above 0 and at most 1000000"));
    }
    // Any text that toULongLong accepts is a valid seed; no range applies.
    o.seed = parser.value(set.seed).toULongLong(&ok);
    if (!ok) return fail(QStringLiteral("--seed must be a whole number"));
    const auto every = Whole<int>(parser.value(set.record_every), 1, 1000000000);
    if (!every) return fail(QStringLiteral("--record-every must be 1 or more"));
    o.record_every = *every;
    o.noise_pct = parser.value(set.noise).toDouble(&ok);
    // Noise is one sigma in percent of the value, from 0 to 20. The same negated comparison
    // rejects NaN.
    if (!ok || !(o.noise_pct >= 0) || o.noise_pct > 20)
        return fail(QStringLiteral("--noise must be 0 to 20 (% of the value)"));
    o.life.beta = parser.value(set.life_beta).toDouble(&ok);
    if (!ok || !(o.life.beta >= 0.1) || o.life.beta > 100) {
        return fail(QStringLiteral("--life-beta must be 0.1 to 100"));
    }
    // The newer name wins when both are given.
    const QCommandLineOption& eta_option =
        parser.isSet(set.lifetime) && !parser.isSet(set.life_eta) ? set.lifetime : set.life_eta;
    // Takes whole numbers of cycles only, 1 to 1000000000, and stores them as double for the
    // Weibull draw. The message names --life-eta even when the value came from --lifetime.
    const auto eta = Whole<qint64>(parser.value(eta_option), 1, 1000000000);
    if (!eta) return fail(QStringLiteral("--life-eta must be 1 to 1000000000 cycles"));
    o.life.eta = static_cast<double>(*eta);
    // The lives use the main seed unless --life-seed is given, so by default one --seed fixes
    // both.
    o.life.seed = o.seed;
    if (parser.isSet(set.life_seed)) {
        o.life.seed = parser.value(set.life_seed).toULongLong(&ok);
        if (!ok) return fail(QStringLiteral("--life-seed must be a whole number"));
    }
    // Ageing is on unless --no-ageing is present; the flag takes no value.
    o.life.ageing = !parser.isSet(set.no_ageing);
    if (parser.isSet(set.refuse)) {
        // Ranges from 0 up to 86400000 ms, one day. Without --refuse the field keeps its default.
        const auto ms = Whole<int>(parser.value(set.refuse), 0, 86400000);
        if (!ms) return fail(QStringLiteral("--refuse must be 0 or more milliseconds"));
        o.refuse_ms = *ms;
    }

    if (parser.isSet(set.start_test)) {
        // Any positive int is accepted as an order key; whether the station knows the order is not
        // checked here.
        const auto key = Whole<int>(parser.value(set.start_test), 1, 2147483647);
        if (!key) return fail(QStringLiteral("--start-test must be an order key of 1 or more"));
        o.start_test = *key;
    }
    // Validated even without --start-test because of its default, so --start-positions 40 fails on
    // its own.
    const auto positions = Whole<int>(parser.value(set.start_positions), 1, 36);
    if (!positions) return fail(QStringLiteral("--start-positions must be 1 to 36"));
    o.start_positions = *positions;

    // The fault options speak the control language.
    QStringList lines;
    // "--mute Z,D" becomes the line "mute Z D". The option is repeatable, and each use becomes its
    // own line.
    for (const QString& words : parser.values(set.mute)) {
        lines << QStringLiteral("mute ") +
                     QString(words).replace(QLatin1Char(','), QLatin1Char(' '));
    }
    // "--error D:107" becomes "error D 107". Every colon is replaced, so the control parser sees
    // the pieces as separate words.
    for (const QString& word_and_number : parser.values(set.error)) {
        lines << QStringLiteral("error ") +
                     QString(word_and_number).replace(QLatin1Char(':'), QLatin1Char(' '));
    }
    // For single-valued options such as --drop-after, parser.value returns the last value given,
    // so only that one counts.
    if (parser.isSet(set.drop_after))
        lines << QStringLiteral("drop-after ") + parser.value(set.drop_after);
    if (parser.isSet(set.delay)) lines << QStringLiteral("delay ") + parser.value(set.delay);
    // --stray maps to stray-every, so its text goes before every reply, not just once.
    if (parser.isSet(set.stray)) lines << QStringLiteral("stray-every ") + parser.value(set.stray);
    // The lines go through the same parser as the control channel. The first bad line stops Parse,
    // naming the line and the parser's reason; the good ones are kept in order in faults.
    for (const QString& line : lines) {
        QString why;
        const auto command = ControlCommand::Parse(line, &why);
        if (!command) return fail(QStringLiteral("bad fault option (%1): %2").arg(line, why));
        o.faults << *command;
    }
    // Parse only records --help and still validates every other option, so a bad value fails even
    // together with --help.
    return o;
}

QString SimOptions::HelpText() {
    // Registers the same option set on a fresh parser only to reuse its formatted option list.
    OptionSet set;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Bench controller simulator of the PRX412 power-cycling bench: 3 strings x 12 device "
        "positions, answering the station's commands on one TCP connection like a controller."));
    parser.addOptions(set.All());
    // The parser names the program by the path it was started with; the help names it plainly.
    QString text = parser.helpText();
    // Replaces everything before the parser's first newline, its usage line with the started path,
    // with a fixed usage line.
    text =
        QStringLiteral("Usage: prx412-sim [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
    text += QStringLiteral(
        "\nThe station port and the control port listen on 127.0.0.1 only. A new station\n"
        "connection replaces the old one.\n"
        "\nDevice physics (devices of about 150 A rated current, T junction in degC):\n"
        "  forward voltage at load current  VF = V0(T) + r(T) * I\n"
        "    IGBT    V0 = 0.80 V - 1.2 mV/K, r = 6.5 mOhm * (1 + 0.30 %/K): 1.8 V at 150 A\n"
        "            and 25 degC, rising with temperature above about 60 A\n"
        "    MOSFET  V0 = 0, r = Rds(on) = 9 mOhm * (1 + 0.45 %/K): 1.35 V at 150 A, 25 degC\n"
        "    diode   V0 = 0.95 V - 2.0 mV/K, r = 3 mOhm * (1 + 0.40 %/K): 1.4 V at 150 A,\n"
        "            falling with temperature below about 165 A\n"
        "  junction swing  dTj = P * Rth * (1 - a) / (1 - a b), a = exp(-t_load / tau),\n"
        "    b = exp(-t_pause / tau), P = VF * I; Rth junction to heat sink 0.40 K/W (diode\n"
        "    0.55), tau 0.5-0.7 s; 150 A with 1 s load and 2 s pause give dTj of about 90 K\n"
        "  measuring voltage at 100 mA  Vm = Vm25 - 2 mV/K * (T - 25); Tj from Vm through\n"
        "    the calibration curve (\"C\"), Rth A/B = (Tj - sensor) / (VF_end * I)\n"
        "  every device scatters: V0 2 %, r 4 %, Rth 5 %, Vm25 8 mV (one sigma)\n"
        "\nAgeing: position p draws from --life-seed its cycles to failure\n"
        "  Nf = eta * (-ln U)^(1/beta) (Weibull), and its failure mode, VF or RTH (half each).\n"
        "  With x = n / Nf at cycle n of the test (counted over all its runs) and the\n"
        "  crack growth H(x) = x * 0.1 / (1.1 - x) (H(1) = 1, ever faster):\n"
        "  RTH mode, solder fatigue: Rth rises by 20 % * H(x), crossing +20 % gradually\n"
        "    at Nf. VF rises only by 0.1-0.3 % * x^2 (and by the hotter junction). A\n"
        "    MOSFET's on-voltage follows its junction: where VF end would meet +5 % before\n"
        "    Nf (in either mode), the wear is scaled so that VF end meets it at Nf.\n"
        "  VF mode, bond wires: VF rises by 5 % * (0.8 H(x) + 0.2 S); of 3-6 lifts the\n"
        "    first ones come when H reaches j / L (S up to 0.5), the rest lift in a\n"
        "    cascade at Nf (S = 1). Rth rises by 1-3 % * H(x).\n"
        "  The device runs on to 1.04 Nf; there the controller stops it with error 112\n"
        "  (VF) or 117 (Rth), with limits or without. --no-ageing: no wear. --noise P adds\n"
        "  Gaussian noise of P % of the value to VF and Rth.\n"
        "  Control \"life\" lists every position's Nf and mode.\n"
        "\nControl channel (--control-port): send one instruction per line, e.g. from bash\n"
        "  exec 4<>/dev/tcp/127.0.0.1/<control-port>; printf 'mute Z\\n' >&4; cat <&4\n"
        "each answered by a line \"ok ...\" or \"error ...\":\n");
    // Appends the control language's own help with each line indented by two spaces;
    // SkipEmptyParts drops blank lines.
    for (const QString& line :
         ControlCommand::HelpText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
    return text;
}

} // namespace prx::sim
