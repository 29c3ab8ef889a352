// The demo panel on its own: `make demo` starts it and points the player at it.
// Usage: tarnovelle-demo-panel <config file to write>

#include "support/demo_panel.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <config file to write>\n", argv[0]);
        return 2;
    }
    testsupport::DemoPanel panel;
    if (!panel.writeConfig(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("Demo panel ready. Sign in with\n  username: %s\n  password: %s\n",
                qPrintable(panel.username()), qPrintable(panel.password()));
    std::fflush(stdout);
    return app.exec();
}
