/*
 * An edit dialog seeded from a StationPlot's title line and its left, right and bottom axis
 * titles. The plot is only read on construction. The caller reads the four texts back or calls
 * ApplyTo. A file-level position shared by all editors makes each editor open where the last one
 * closed.
 */
#include "charts/ui/ChartEditor.h"

#include "charts/ui/StationPlot.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace prx::charts::ui {

namespace {
// Where the operator left the editor last time; it opens there again.
QPoint g_last_position;
} // namespace

ChartEditor::ChartEditor(StationPlot* plot, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChartEditor"));
    setWindowTitle(QStringLiteral("Grafik bearbeiten"));
    auto* form = new QFormLayout(this);
    // The fields hold copies of the plot's texts, so editing changes nothing on the plot until
    // ApplyTo.
    title_ = new QLineEdit(plot->TitleLine());
    left_ = new QLineEdit(plot->Left()->label());
    right_ = new QLineEdit(plot->Right()->label());
    // The title the bottom axis carries when its chart is the lowest, hidden or not.
    bottom_ = new QLineEdit(plot->BottomTitle());
    title_->setObjectName(QStringLiteral("EdTitel"));
    left_->setObjectName(QStringLiteral("EdAchseLinks"));
    right_->setObjectName(QStringLiteral("EdAchseRechts"));
    bottom_->setObjectName(QStringLiteral("EdAchseUnten"));
    form->addRow(QStringLiteral("Titel"), title_);
    form->addRow(QStringLiteral("Achse links"), left_);
    form->addRow(QStringLiteral("Achse rechts"), right_);
    form->addRow(QStringLiteral("Achse unten"), bottom_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // A null point means no editor has closed yet, so the first one opens where Qt places it. A
    // dialog last closed at exactly (0, 0) is also not moved.
    if (!g_last_position.isNull()) move(g_last_position);
    // finished fires for OK and Abbrechen alike, so the position is saved either way.
    connect(this, &QDialog::finished, this, [this] { g_last_position = pos(); });
}

QString ChartEditor::Title() const {
    return title_->text();
}
QString ChartEditor::LeftTitle() const {
    return left_->text();
}
QString ChartEditor::RightTitle() const {
    return right_->text();
}
QString ChartEditor::BottomTitle() const {
    return bottom_->text();
}

// Writes all four texts regardless of how the dialog ended, so the caller applies it only after
// accept.
void ChartEditor::ApplyTo(StationPlot* plot) const {
    plot->SetTitleLine(Title());
    plot->Left()->setLabel(LeftTitle());
    plot->Right()->setLabel(RightTitle());
    plot->SetBottomTitle(BottomTitle());
}

} // namespace prx::charts::ui
