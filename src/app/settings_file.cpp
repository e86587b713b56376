/*
 * Reads, formats and saves the five settings fields; the line and the saved record list them as
 * favourite address, tray flag, stream flag, favourite name, update flag.
 */
#include "app/settings_file.h"

#include "common/quoted_fields.h"

namespace app {

Settings readSettingsFile(const QString& path, QString* problem) {
    const common::DataFileRead read = common::readDataFile(path, 5);
    if (problem != nullptr)
        *problem = read.problem;
    const QStringList& f = read.fields;
    // Indexing f[0] to f[4] relies on the five fields asked for above, also when read.problem is
    // set.
    return {f[0], f[1], f[2], f[3], f[4]};
}

QByteArray settingsLine(const Settings& s) {
    return common::quotedFieldLine(
        {s.favouriteUrl, s.trayFlag, s.streamFlag, s.favouriteName, s.updateFlag});
}

QString writeSettingsFile(const QString& path, const Settings& s) {
    using common::FieldKind;
    // Each field goes with a kind and a spoken name for saveRecord, whose returned string is
    // passed on as it is.
    return common::saveRecord(
        path,
        {{s.favouriteUrl, FieldKind::Address, QStringLiteral("The default favorite's address")},
         {s.trayFlag, FieldKind::Other, QStringLiteral("The tray option")},
         {s.streamFlag, FieldKind::Other, QStringLiteral("The stream option")},
         {s.favouriteName, FieldKind::Name, QStringLiteral("The default favorite's name")},
         {s.updateFlag, FieldKind::Other, QStringLiteral("The update option")}});
}

} // namespace app
