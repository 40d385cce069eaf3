#pragma once

#include <QProcessEnvironment>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace alarms {

// Runs `argv` as a child process, without a shell (the rules file's texts
// are arguments, never parsed), with `environment`. It is killed once
// `limit` has passed. `onFailure` gets one line when it could not start,
// crashed, was killed or ended with a status other than 0. Returns at once;
// the process is a child of `owner` and goes with it.
void runCommand(QObject* owner, const std::vector<std::string>& argv, const QProcessEnvironment& environment,
                std::chrono::milliseconds limit, std::function<void(const std::string& failure)> onFailure);

}  // namespace alarms
