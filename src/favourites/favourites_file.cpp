/*
 * Keeps the favourites as one record of 2 * kSlots quoted fields: every name first, then every
 * address, both in slot order. Reading goes through common::readDataFile and writing through
 * common::saveRecord. favouritesLine builds the same field order as one line of bytes.
 */
#include "favourites/favourites_file.h"

#include "common/quoted_fields.h"

namespace favourites {

Slots readFavouritesFile(const QString& path, QString* problem) {
    const common::DataFileRead read = common::readDataFile(path, 2 * kSlots);
    // The problem is handed back only when a place for it is given; the slots are built either
    // way.
    if (problem != nullptr)
        *problem = read.problem;
    const QStringList& fields = read.fields;
    Slots stations;
    for (int i = 0; i < kSlots; ++i)
        stations[i] = {fields[i], fields[kSlots + i]};
    return stations;
}

QByteArray favouritesLine(const Slots& stations) {
    QStringList fields;
    for (const Station& s : stations)
        fields << s.name;
    for (const Station& s : stations)
        fields << s.url;
    return common::quotedFieldLine(fields);
}

QString writeFavouritesFile(const QString& path, const Slots& stations) {
    QList<common::RecordField> fields;
    for (int i = 0; i < kSlots; ++i)
        fields.append({stations[i].name, common::FieldKind::Name,
                       QStringLiteral("The name of favorite %1").arg(i + 1)});
    for (int i = 0; i < kSlots; ++i)
        fields.append({stations[i].url, common::FieldKind::Address,
                       QStringLiteral("The address of favorite %1").arg(i + 1)});
    return common::saveRecord(path, fields);
}

} // namespace favourites
