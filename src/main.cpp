// Program entry: the command line chooses the link to the board, then the
// window is created, loaded, shown and run until it unloads itself.

#include <QApplication>
#include <cstdio>
#include <memory>

#include "core/command_line.h"
#include "link/backends/serial_driver.h"
#include "link/backends/usb_driver.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "panel/FormMain.h"
#include "panel/fonts.h"
#include "version.h"

namespace {

std::shared_ptr<boardlink::Driver> makeDriver(const core::CommandLine& options) {
    switch (options.backend) {
        case core::Backend::Simulated:
            return std::make_shared<boardlink::sim::SimulatedDriver>(std::make_shared<boardlink::sim::SimulatedBoard>());
        case core::Backend::Serial:
            return std::make_shared<boardlink::SerialDriver>(options.port);
        case core::Backend::Usb:
            break;
    }
    return std::make_shared<boardlink::UsbDriver>();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "currentsense";
    const core::CommandLine options = core::parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (options.action) {
        case core::CommandLine::Action::Help:
            std::fputs(core::usageText(program).c_str(), stdout);
            return 0;
        case core::CommandLine::Action::Version:
            std::printf("currentsense %s\n", CURRENTSENSE_VERSION);
            return 0;
        case core::CommandLine::Action::Error:
            std::fprintf(stderr, "currentsense: %s\n", options.error.c_str());
            return 2;
        case core::CommandLine::Action::Run:
            break;
    }

    QApplication app(argc, argv);
    panel::registerFontSubstitutes();
    boardlink::ControllerLink link(makeDriver(options));

    int status = 0;
    {
        panel::FormMain form(link);
        QObject::connect(&form, &panel::FormMain::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
        form.Form_Load();
        form.show();
        status = app.exec();
        // The window closes itself without a word when the board is missing
        // or stops answering; a terminal still deserves to know which.
        if (!form.failureReason().empty()) {
            std::fprintf(stderr, "currentsense: %s\n", form.failureReason().c_str());
            status = 1;
        }
    }  // the window's destructor ends any worker that is still closing
    return status;
}
