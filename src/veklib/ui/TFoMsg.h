#pragma once
// The non-modal message window: one short error or note for the operator that never
// stops the program. It closes itself after the time `Fehlermeldezeit`, a click closes it
// at once, and a new message replaces the one shown and gets the full time again —
// messages are neither queued nor stacked. Every message shown is written to the log
// ("ErrInfo" for errors, "Info" for notes). Main thread only.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace prx::veklib::ui {

class GradientBand;

// Section PROGRAMM of the settings file.
struct MessageWindowSettings {
    int display_time_ms = 2000; // Fehlermeldezeit
    int left = 0;               // FehlerAnzeige_X, 0: not set
    int top = 0;                // FehlerAnzeige_Y, 0: not set
    int left_kind_1 = 0;        // FehlerAnzeige_X1
    int left_kind_2 = 0;        // FehlerAnzeige_X2
};

class TFoMsg : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{731, 183};

    using Settings = MessageWindowSettings;
    // Reads them (a missing key is written back with its default).
    static Settings ReadSettings();

    explicit TFoMsg(const Settings& settings = {}, QWidget* parent = nullptr);

    // Position kind 0 uses FehlerAnzeige_X / _Y or centres the window, 1 and 2 set the
    // left edge to FehlerAnzeige_X1 / _X2. "<BR>" in any letter case breaks the line.
    void ShowError(const QString& text, int position_kind = 0, bool keep_open = false);
    void ShowInfo(const QString& text, bool stay_on_top = false, int position_kind = 0);

    bool AutoClosePending() const { return auto_close_pending_; }
    const Settings& CurrentSettings() const { return settings_; }
    void SetSettings(const Settings& settings) { settings_ = settings; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Kind { Error, Note };

    void ShowMessage(Kind kind, const QString& text, int position_kind, bool start_timer,
                     bool stay_on_top);
    void Place(int position_kind);
    void StartAutoClose();
    void StopAutoClose();
    void OnAutoCloseTimer();

    Settings settings_;
    GradientBand* header_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* text_ = nullptr;
    QTimer auto_close_timer_;
    bool auto_close_pending_ = false;
};

// The station's one message window, created on first use and freed when the application
// ends. Its settings are those loaded by LoadMessageWindowSettings, or read when the window
// is created if that has not happened.
void LoadMessageWindowSettings();
TFoMsg& MessageWindow();
// Whether the window has been created yet.
bool MessageWindowExists();

// Shorthands for the station's usual calls: position kind 0, closing by itself.
void ShowError(const QString& text);
void ShowInfo(const QString& text);

} // namespace prx::veklib::ui
