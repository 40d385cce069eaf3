/*
 * Starts an alarm command as a child process and guards it with a single-shot timer. At most one
 * failure line goes to the caller's callback. The timer is a child of the process, and the process
 * schedules its own deletion once it finishes or fails to start.
 */
#include "alarms/command_action.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace alarms {

void runCommand(QObject* owner, const std::vector<std::string>& argv, const QProcessEnvironment& environment,
                std::chrono::milliseconds limit, std::function<void(const std::string& failure)> onFailure) {
    auto* process = new QProcess(owner);
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    process->setProgram(QString::fromStdString(argv.front()));
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    // All three streams go to the null device, so the child never blocks on input and its output
    // is not collected.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    auto timer = new QTimer(process);
    timer->setSingleShot(true);
    // Shared by the timeout and finished handlers. It lets finished report the time limit rather
    // than a crash when the kill came from the timer.
    auto timedOut = std::make_shared<bool>(false);
    // Held in a shared pointer so that both connected handlers call the same callback.
    auto report = std::make_shared<std::function<void(const std::string&)>>(std::move(onFailure));
    const auto seconds = std::chrono::duration<double>(limit).count();
    QObject::connect(timer, &QTimer::timeout, process, [process, timedOut] {
        *timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the others end in finished()
        (*report)("command failed to start: " + process->errorString().toStdString());
        process->deleteLater();
    });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, timedOut, report, seconds](int code, QProcess::ExitStatus status) {
            if (*timedOut) {
                (*report)("command killed at its time limit of " + QString::number(seconds).toStdString() + " s");
            } else if (status == QProcess::CrashExit) {
                (*report)("command crashed");
            } else if (code != 0) {
                (*report)("command failed: exit status " + std::to_string(code));
            }
            process->deleteLater();
        });
    timer->start(limit);
    process->start();
}

}  // namespace alarms
