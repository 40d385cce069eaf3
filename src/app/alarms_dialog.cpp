/*
 * Shows the armed rules of WindowProgram's monitor in a table, one row per rule: its name,
 * circuit, quantity, condition, state (armed or firing) and newest event. Every button goes
 * through program_ (loadAlarmsFile, clearAlarms), and each is followed by refresh, which rebuilds
 * all the rows. The program's alarmEventAdded signal also triggers a refresh while the dialog is
 * visible. The constructor calls refresh once so the dialog opens filled.
 */
#include "app/alarms_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <deque>

#include "alarms/monitor.h"
#include "app/window_program.h"
#include "record/csv_text.h"

namespace app {
namespace {

// This order must match the header labels and the cells array in refresh. kColumns is the count of
// columns.
enum Column { kName, kCircuit, kQuantity, kCondition, kState, kLastEvent, kColumns };

// The value passes through float, so numbers are shown at single precision.
std::string numberText(double value) { return record::singleText(static_cast<float>(value)); }

// "above 4.5", "outside 1.8 to 4.5", "band red", with "for 3 cycles" when
// it must hold longer than one.
QString conditionText(const alarms::Rule& rule) {
    std::string text;
    if (rule.band != alarms::Band::None) {
        text = rule.band == alarms::Band::Red ? "band red" : "band yellow";
    } else if (rule.above && rule.below) {
        text = "outside " + numberText(*rule.below) + " to " + numberText(*rule.above);
    } else if (rule.above) {
        text = "above " + numberText(*rule.above);
    } else if (rule.below) {
        text = "below " + numberText(*rule.below);
    }
    // A one-cycle rule gets no "for" part.
    if (rule.forCycles > 1) text += " for " + std::to_string(rule.forCycles) + " cycles";
    return QString::fromStdString(text);
}

// The rule's newest fired or cleared event: "fired 2026-12-13T11:40:01.423Z 4.61".
QString lastEventText(const std::deque<alarms::Event>& events, const alarms::Rule& rule) {
    // Walks from the back of the deque and takes the first fired or cleared event whose name
    // matches the rule.
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (e->kind == alarms::Event::Kind::Note || e->name != rule.name) continue;
        return QString::fromStdString(std::string(e->kind == alarms::Event::Kind::Fired ? "fired " : "cleared ") +
                                      record::utcText(e->utcMs) + " " + numberText(e->value));
    }
    return QStringLiteral("none");
}

}  // namespace

// Every widget is parented to the dialog, which owns and deletes them.
AlarmsDialog::AlarmsDialog(WindowProgram& program, QWidget* parent) : QDialog(parent), program_(program) {
    setObjectName(QStringLiteral("alarmsDialog"));
    setWindowTitle(QStringLiteral("Alarms"));
    fileLine_ = new QLabel(this);
    fileLine_->setObjectName(QStringLiteral("alarmsFile"));
    fileLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("alarmRules"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Circuit"), QStringLiteral("Quantity"),
                                       QStringLiteral("Condition"), QStringLiteral("State"),
                                       QStringLiteral("Last event (UTC)")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);

    // Only the Load button stays local, since refresh never enables or disables it.
    auto* loadButton = new QPushButton(QStringLiteral("Load…"), this);
    loadButton->setObjectName(QStringLiteral("loadAlarms"));
    loadButton->setToolTip(QStringLiteral("Arm the rules of another file in place of these"));
    reloadButton_ = new QPushButton(QStringLiteral("Reload"), this);
    reloadButton_->setObjectName(QStringLiteral("reloadAlarms"));
    reloadButton_->setToolTip(QStringLiteral("Arm the rules of the same file afresh"));
    clearButton_ = new QPushButton(QStringLiteral("Clear"), this);
    clearButton_->setObjectName(QStringLiteral("clearAlarms"));
    clearButton_->setToolTip(QStringLiteral("Disarm every rule"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(loadButton, QDialogButtonBox::ActionRole);
    buttons->addButton(reloadButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(clearButton_, QDialogButtonBox::ActionRole);
    // The Close button emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(loadButton, &QPushButton::clicked, this, &AlarmsDialog::askFile);
    connect(reloadButton_, &QPushButton::clicked, this, &AlarmsDialog::reload);
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        program_.clearAlarms();
        refresh();
    });
    // While the dialog is hidden, the rebuild is skipped and the table keeps its last contents.
    connect(&program_, &WindowProgram::alarmEventAdded, this, [this] {
        if (isVisible()) refresh();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLine_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    resize(760, 300);
    refresh();
}

void AlarmsDialog::refresh() {
    const alarms::Monitor* monitor = program_.alarms();
    // When there is no monitor, the count is zero and the table has no rows.
    const std::size_t count = monitor ? monitor->rules().rules().size() : 0;
    const QString file = QString::fromStdString(program_.alarmsPath());
    // There are three cases: no file yet; a file but no rules (after Clear, or a file with an
    // empty list); or rules armed from the file.
    if (file.isEmpty()) {
        fileLine_->setText(QStringLiteral("No rules armed: Load… arms those of a file."));
    } else if (count == 0) {
        fileLine_->setText(QStringLiteral("No rules armed: Reload arms those of %1 again.").arg(file));
    } else {
        fileLine_->setText(QStringLiteral("Armed from %1:").arg(file));
    }
    // Setting the row count first lets setItem fill each row of the rebuilt table.
    table_->setRowCount(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const alarms::Rule& rule = monitor->rules().rules()[i];
        const bool firing = monitor->rules().active(i);
        const QString cells[kColumns] = {QString::fromStdString(rule.name),
                                         QString::number(rule.circuit),
                                         QString::fromLatin1(alarms::quantityName(rule.quantity)),
                                         conditionText(rule),
                                         firing ? QStringLiteral("firing") : QStringLiteral("armed"),
                                         lastEventText(monitor->events(), rule)};
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // A firing rule's state is drawn in red.
            if (c == kState && firing) item->setForeground(QColor(200, 0, 0));
            table_->setItem(static_cast<int>(i), c, item);
        }
    }
    // Reload needs a path to read again, and Clear needs at least one rule.
    reloadButton_->setEnabled(!file.isEmpty());
    clearButton_->setEnabled(count > 0);
}

void AlarmsDialog::askFile() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Alarms"), QString(),
                                                      QStringLiteral("Alarm rules (*.json);;All files (*)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    std::string error;
    // refresh runs whether the load worked or not, so the table shows whatever the program holds
    // afterwards.
    if (!program_.loadAlarmsFile(path.toStdString(), error)) showError(error);
    refresh();
}

void AlarmsDialog::reload() {
    std::string error;
    if (!program_.loadAlarmsFile(program_.alarmsPath(), error)) showError(error);
    refresh();
}

void AlarmsDialog::showError(const std::string& error) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
}

}  // namespace app
