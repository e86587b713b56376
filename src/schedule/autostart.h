#pragma once

#include <QByteArray>
#include <QString>

namespace schedule {

// "Start at login in the tray": an XDG autostart entry (a desktop entry in the user's
// autostart folder, $XDG_CONFIG_HOME/autostart) that starts the program with --tray, so that
// alarms and timed recordings survive a reboot.

// The argument the entry starts the program with: start in the tray.
inline constexpr const char* kTrayArgument = "--tray";

// The autostart folder's entry for this program (its application id, ".desktop").
QString autostartFile();

// The entry's text for the program at `program` (an absolute path), or empty when the path
// cannot be written in a desktop entry's Exec line (it holds a control character).
QByteArray autostartEntry(const QString& program);

// Writes (on) or removes (off) the entry for `program`. Returns why it could not, or empty.
// Only a regular file of that name is ever removed.
QString setStartAtLogin(bool on, const QString& program);

} // namespace schedule
