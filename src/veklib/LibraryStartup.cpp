/*
 * Runs the library start-up as a chain of steps, each returning a StartupResult. LibraryStartup
 * stops at the first step whose proceed is false and hands that result back unchanged. The steps
 * fill the shared LibraryValues through EditLibrary and publish paths and user defaults in the
 * variable table. One function-local lock object serves both the instance check and
 * LibraryShutdown, so the lock taken at start is the one released at the end.
 */
#include "veklib/LibraryStartup.h"

#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/ProgramSettings.h"
#include "veklib/Settings.h"
#include "veklib/SingleInstanceLock.h"
#include "veklib/TextToolkit.h"
#include "veklib/VariableTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace prx::veklib {

namespace {

constexpr int kGerman = 1031;

SingleInstanceLock& InstanceLock() {
    static SingleInstanceLock lock;
    return lock;
}

// Shows the message to the operator, then ends start-up with the same text.
StartupResult Fail(const QString& message) {
    Dialogs().ShowStartupError(message);
    return StartupResult::End(message);
}

void EnterUserVariables() {
    SetVariable(QStringLiteral("USER.Name"), QString());
    SetVariable(QStringLiteral("USER.Fullname"), QString());
    SetVariable(QStringLiteral("USER.Profil"), QStringLiteral("STANDARD"));
}

StartupResult CheckSingleInstance(const StartupOptions& options) {
    const SingleInstanceLock::Outcome outcome =
        InstanceLock().TryAcquire(AppName(), options.lock_folder);
    if (outcome == SingleInstanceLock::Outcome::Failed)
        return Fail(QStringLiteral("Fehler Apphandle"));
    // Started with parameters (a second test bench on the same machine), the station runs
    // beside the first one.
    if (outcome == SingleInstanceLock::Outcome::HeldElsewhere && options.parameters.isEmpty())
        return Fail(AppName() + QStringLiteral(" läuft bereits auf diesem Rechner"));
    return StartupResult::Continue();
}

QString WithoutTrailingSlash(QString path) {
    // Keeps a lone "/": "/opt/prx//" becomes "/opt/prx", and "/" stays "/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

StartupResult FindProgramFolders(const StartupOptions& options) {
    LibraryValues& lib = EditLibrary();
    QString app_path = WithoutTrailingSlash(options.working_directory);
    // A working folder shorter than four characters, such as "/" or an empty one, is replaced by
    // the folder of the program file.
    if (app_path.size() < 4)
        app_path = WithoutTrailingSlash(QFileInfo(options.program_file).absolutePath());
    lib.app_path = app_path;
    if (app_path.isEmpty()) return Fail(QStringLiteral("Fehler : AppPath=") + app_path);

    const qsizetype slash = app_path.lastIndexOf(u'/');
    // Takes the parent folder when the last slash is at index 2 or later: "/opt/prx" gives "/opt",
    // while "/prx" keeps itself.
    lib.veksoft_path = slash >= 2 ? app_path.first(slash) : app_path;

    // A station started from the desktop would scatter its data folders there.
    if (app_path.contains(QStringLiteral("Desktop"), Qt::CaseSensitive))
        return Fail(QStringLiteral("Startpfad (Desktop) nicht erlaubt"));

    lib.config_path = app_path + QStringLiteral("/Config");
    if (!lib.config_path.startsWith(QStringLiteral("//")) && !QDir().mkpath(lib.config_path))
        return Fail(QStringLiteral("Fehler Configpath"));
    SetVariable(QStringLiteral("PATH.Configpath"), lib.config_path);
    SetVariable(QStringLiteral("PATH.AppPath"), lib.app_path);
    SetVariable(QStringLiteral("PATH.VEKSOFTPath"), lib.veksoft_path);
    return StartupResult::Continue();
}

StartupResult OpenSettingsFile() {
    const QString file = SettingsFileName();
    if (!QFileInfo::exists(file)) {
        const QString question = QStringLiteral("INI-File nicht gefunden. Programm wird beendet.");
        // Only Abort ends start-up here, with no second dialog since the question was already
        // shown; Ignore goes on to LoadSettings.
        if (Dialogs().AskAbortIgnore(question) == AbortIgnoreChoice::Abort)
            return StartupResult::End(question);
    }
    if (!LoadSettings()) return Fail(QStringLiteral("Fehler in IniFile"));
    return StartupResult::Continue();
}

} // namespace

StartupOptions StartupOptionsFromApplication() {
    StartupOptions options;
    options.program_file = QCoreApplication::applicationFilePath();
    options.parameters = QCoreApplication::arguments().mid(1);
    options.working_directory = QDir::currentPath();
    return options;
}

StartupResult LibraryStartup(const StartupOptions& options) {
    LibraryValues& lib = EditLibrary();
    lib.closing = false;
    lib.program_start_date = QDate::currentDate();
    lib.program_file = options.program_file;
    lib.parameters = options.parameters;
    EnterUserVariables();

    lib.developer_mode = TextToBool(qEnvironmentVariable("PRX_DEVELOPER"));

    // completeBaseName drops only the last suffix, so "/opt/prx/Station.bin" gives "Station"
    // before ToIdentifier is applied.
    lib.app_name = ToIdentifier(QFileInfo(options.program_file).completeBaseName());
    if (lib.app_name.isEmpty()) return Fail(QStringLiteral("Fehler in Programmname"));
    // The variable holds the full program path, not the AppName derived above.
    SetVariable(QStringLiteral("PROGRAMM.AppName"), options.program_file);

    // The instance check uses AppName, so it must follow the name step.
    if (StartupResult r = CheckSingleInstance(options); !r.proceed) return r;

    SetDecimalSeparator(u',');
    lib.date_format = QStringLiteral("dd.MM.yyyy");
    lib.time_format = QStringLiteral("HH:mm:ss");

    if (StartupResult r = FindProgramFolders(options); !r.proceed) return r;
    // The settings can be opened only after FindProgramFolders has set config_path, because
    // SettingsFileName is empty until then.
    if (StartupResult r = OpenSettingsFile(); !r.proceed) return r;

    OpenSettings();
    // A failing result is returned as it stands; the language is set only after success.
    const StartupResult loaded = LoadProgramSettings(options.work_area);
    if (!loaded.proceed) return loaded;
    lib.language_id = kGerman;
    SetProgramLanguage(kGerman);
    CloseSettings();
    return StartupResult::Continue();
}

void LibraryShutdown() {
    CloseLog();
    DiscardSettings();
    Variables().Clear();
    InstanceLock().Release();
}

void ResetLibraryForTests() {
    LibraryShutdown();
    // Replaces all library values with the struct defaults, then sets the separators and language
    // that start-up would fix and clears the log clock.
    EditLibrary() = LibraryValues();
    SetDecimalSeparator(u',');
    SetListSeparator(u';');
    SetProgramLanguage(kGerman);
    SetLogClock(nullptr);
}

} // namespace prx::veklib
