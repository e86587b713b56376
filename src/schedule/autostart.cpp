/*
 * Writes or removes the XDG autostart entry that starts the program in the tray at login.
 * autostartEntry builds the entry's text, quoting the program path for the Exec line through
 * execArgument. setStartAtLogin saves that text atomically at the path autostartFile gives, or
 * deletes the file there if it is a regular file.
 */
#include "schedule/autostart.h"

#include "common/application_id.h"
#include "common/quoted_fields.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace schedule {

namespace {

// An argument of an Exec line, quoted as the desktop entry rules ask: inside double quotes
// '"', '`', '$' and '\' are escaped with a backslash; then, the whole being a string value,
// every backslash is doubled again, and a '%' is written '%%' (field codes begin with it).
QString execArgument(const QString& argument) {
    QString quoted;
    // For example, a"b leaves this loop as a\"b, and after the doubling below it is returned as
    // "a\\"b".
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The doubling must come after the loop so that the escaping backslashes it added are doubled
    // as well.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString autostartFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + QString::fromLatin1(common::kApplicationId) +
           QStringLiteral(".desktop");
}

QByteArray autostartEntry(const QString& program) {
    // A control character such as a newline would end the Exec line early, so such a path gives no
    // entry at all.
    for (const QChar c : program)
        if (c.category() == QChar::Other_Control)
            return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Korvant Lite\n"
           "Comment=Internet radio player, started in the tray for its alarms and timed "
           "recordings\n"
           "Exec=" +
           (execArgument(program) + QLatin1Char(' ') + QLatin1String(kTrayArgument)).toUtf8() +
           "\n"
           "Icon=" +
           QByteArray(common::kApplicationId) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

QString setStartAtLogin(bool on, const QString& program) {
    const QString path = autostartFile();
    if (on) {
        const QByteArray entry = autostartEntry(program);
        // An empty entry comes only from a control character in the path.
        if (entry.isEmpty())
            return QCoreApplication::translate("schedule::autostart",
                                               "The program's path cannot be written in a "
                                               "desktop entry.");
        return common::saveFileAtomically(path, entry);
    }
    const QFileInfo file(path);
    // A dangling symlink fails exists(), which follows links, so it is checked separately and is
    // not taken as absent.
    if (!file.exists() && !file.isSymLink())
        return {};
    // Symlinks, folders and other non-regular files at that path are reported and left in place.
    if (file.isSymLink() || !file.isFile())
        return QCoreApplication::translate("schedule::autostart",
                                           "%1 is not a file this program wrote, so it is left "
                                           "as it is.")
            .arg(path);
    if (!QFile::remove(path))
        return QCoreApplication::translate("schedule::autostart", "%1 could not be removed.")
            .arg(path);
    return {};
}

} // namespace schedule
