#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace app {

class WindowProgram;

// File › Alarms…: the rules armed, each with its condition, whether it is
// armed or firing and its last event, and the file they came from. Load…
// arms another file, Reload arms the same file afresh (after an edit, or
// after Clear), Clear disarms every rule. It follows the alarms' events
// while it is open.
class AlarmsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AlarmsDialog(WindowProgram& program, QWidget* parent = nullptr);

    // Shows the rules as they are now.
    void refresh();
    QTableWidget& table() { return *table_; }

private:
    void askFile();
    void reload();
    void showError(const std::string& error);

    WindowProgram& program_;
    QLabel* fileLine_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* reloadButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
};

}  // namespace app
