#pragma once
// The header band of the message window: a vertical two-colour gradient painted in a
// fixed number of flat steps, with a centred caption.

#include <QColor>
#include <QString>
#include <QWidget>

namespace prx::veklib::ui {

class GradientBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 15;

    explicit GradientBand(QWidget* parent = nullptr);

    void SetColours(const QColor& start, const QColor& end);
    QColor StartColour() const { return start_; }
    QColor EndColour() const { return end_; }

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

    // The flat colour of band `step` (0 at the top, kSteps - 1 at the bottom).
    QColor StepColour(int step) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor start_ = Qt::white;
    QColor end_ = Qt::white;
    QString caption_;
};

} // namespace prx::veklib::ui
