// Adds titles to the history in the file named on the command line and saves it, as fast as
// it can, until killed; each title's number follows the newest already there. Prints
// "saving" once the first save has gone through.
#include "history/title_history.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    history::TitleHistory h(QString::fromLocal8Bit(argv[1]));
    h.load();
    int next = h.entries().empty() ? 0 : h.entries().front().title.mid(6).toInt() + 1;
    for (unsigned long n = 0;; ++n) {
        for (int i = 0; i < 90; ++i)
            h.add(QStringLiteral("Title %1").arg(next++), QStringLiteral("Flood FM"));
        if (const QString why = h.saveNow(); !why.isEmpty()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(why));
            return 1;
        }
        if (n == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
