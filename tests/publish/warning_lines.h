/*
 * Captures Qt log messages into one static list guarded by one static mutex, both shared by every
 * instance. The constructor empties the list and installs the handler; the destructor puts back
 * the handler that was there before.
 */
#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace publishtest {

// The lines Qt's logging gets (the publishers' warnings, Qt's own), caught
// while an object of this lives.
class WarningLines {
public:
    WarningLines() {
        clear();
        previous_ = qInstallMessageHandler(&WarningLines::take);
    }
    ~WarningLines() { qInstallMessageHandler(previous_); }
    // Returns a copy, so callers need no lock.
    static std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    static bool any(const std::string& piece) {
        for (const std::string& line : lines()) {
            if (line.find(piece) != std::string::npos) return true;
        }
        return false;
    }

private:
    // The message type and context are dropped; only the text is kept.
    static void take(QtMsgType, const QMessageLogContext&, const QString& text) {
        std::lock_guard<std::mutex> lock(mutex());
        store().push_back(text.toStdString());
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        store().clear();
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    QtMessageHandler previous_;
};

}  // namespace publishtest
