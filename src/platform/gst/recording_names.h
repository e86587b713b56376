#pragma once

#include <QDateTime>
#include <QString>

namespace platform::recording {

// The longest stem a recording's file name is given, in bytes of the file system's
// encoding; with a " (n)" and the extension it stays well below the usual 255.
inline constexpr int maxStemBytes = 200;

// Text from outside (a station's name, a title) made fit to be one file name in a folder:
// path separators and characters other systems refuse become "-" or "_", control and
// formatting characters go, white space is folded, leading dots and trailing dots and
// spaces go, "." and ".." cannot result, and the stem is cut (at a character boundary) to
// maxBytes in the file system's encoding. Empty when nothing usable is left.
QString safeStem(const QString& text, int maxBytes = maxStemBytes);

// "<station> <yyyy-MM-dd HH-mm-ss>", made safe; "Recording <time>" for an unusable name.
QString stationStem(const QString& station, const QDateTime& start);

// The n-th name tried for a stem (n from 1): "stem.ext", then "stem (2).ext", ... up to
// maxNumberedNames, past which a new file cannot take that stem.
inline constexpr int maxNumberedNames = 999;
QString candidateName(const QString& stem, const QString& extension, int n);

// The stem a new file in a folder holding `names` is given: `stem` while fewer names than
// maxNumberedNames are taken by it ("stem.*", "stem (n).*"), else `stem` followed by the
// time `now`, a stem with all its numbers free; so a folder never runs out of names for a
// station or title, however often it comes back.
QString freshStem(const QString& stem, const QStringList& names, const QDateTime& now);

} // namespace platform::recording
