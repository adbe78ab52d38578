#include "app/application.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "qtglue/qthooks.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // Without a display Qt would abort with a long backtrace; say it in one line.
    auto env = [](const char* name) { const char* v = std::getenv(name); return std::string(v ? v : ""); };
    std::string platform = env("QT_QPA_PLATFORM");
    bool ownPlatform = !platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0;
    if (!ownPlatform && env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) {
        std::fprintf(stderr, "seltrix: no display found (set DISPLAY, or run under xvfb-run)\n");
        return 1;
    }
    sx::TApplication app(argc, argv);
    QApplication::setApplicationName("Seltrix 4.5");
    sx::InitLibraries();
    // Ends the libraries after the main window below is destroyed.
    struct LibrariesDone {
        ~LibrariesDone() { sx::DoneLibraries(); }
    } librariesDone;
    sx::TMainForm form;
    sx::InstallQtMessageHooks(&form);
    // Maximised; the normal geometry is the whole screen too, so that the
    // frame fills it also where no window manager maximises it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) form.setGeometry(screen->availableGeometry());
    form.showMaximized();
    // Files named on the command line open as if dropped (used by the screenshot
    // script); argv keeps every byte of a name, which arguments() would not
    // (the application took its own options out of it).
    const QStringList files = sx::CommandLineFiles(argc, argv);
    if (!files.isEmpty()) form.OpenFiles(files);
    return app.exec();
}
