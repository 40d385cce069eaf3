// The program closes itself when no board identifies itself; from a terminal
// that must not look like a normal exit: one line on stderr saying why, and
// status 1.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "simulator_process.h"

namespace {

struct Outcome {
    int status = -1;
    QStringList ourLines;  // stderr lines of the program's own
};

Outcome runProgram(const QStringList& args) {
    QTemporaryDir runtime;  // keeps Qt's note about a missing runtime folder out of stderr
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(CS_PROGRAM, args);
    Outcome out;
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished();
        return out;
    }
    out.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    for (const QString& line : QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("currentsense:")) out.ourLines << line;
    }
    return out;
}

}  // namespace

TEST(ReasonLine, WindowClosingForWantOfABoardSaysWhyAndExitsWithOne) {
    SimulatorProcess silent({"--id", ""});
    SimulatorProcess wrong({"--id", "XYZ1234 OTHER BOARD"});
    // A short id leaves NULs in the buffer; one with a line break: neither
    // may cut or split the line.
    SimulatorProcess shortId({"--id", "XYZ"});
    SimulatorProcess brokenId({"--id", "AB\r\nCD"});
    const std::string missing = "/nonexistent/ttyUSB9";
    struct Case {
        std::string port;
        std::string line;
    };
    const Case cases[] = {
        {missing, "currentsense: " + missing + ": cannot open (No such file or directory)"},
        {silent.path(), "currentsense: no board answered on " + silent.path() + " (no reply to the identification)"},
        {wrong.path(),
         "currentsense: the board on " + wrong.path() + " identified as \"XYZ1234\", expected \"QZA4480\""},
        {shortId.path(),
         "currentsense: the board on " + shortId.path() + " identified as \"XYZ\\0\\0\\0\\0\", expected \"QZA4480\""},
        {brokenId.path(),
         "currentsense: the board on " + brokenId.path() + " identified as \"AB\\r\\nCD\\0\", expected \"QZA4480\""},
    };
    for (const Case& c : cases) {
        const Outcome out = runProgram({"--port", QString::fromStdString(c.port)});
        EXPECT_EQ(out.status, 1) << c.port;
        ASSERT_EQ(out.ourLines.size(), 1) << c.port << ": " << out.ourLines.join(" | ").toStdString();
        EXPECT_EQ(out.ourLines.front().toStdString(), c.line);
    }
}
