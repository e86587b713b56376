#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// The one way the program reads a file from disk. Whatever the file (a data file, the
// options, the banner, a playlist, something in a cache, and every file a later feature
// adds), it is read by readFile() with its kind, and the kind's row in kFileRules below
// decides how much of it is ever read. Only regular files are read: a folder, a named
// pipe, a device or a socket in a file's place (or a link to one) is refused before
// anything is read, the open never blocks, and the check is made again on the opened
// descriptor so that nothing swapped in between can slip through.
//
// A new kind of file is one more enumerator here and one more row in the table; the
// caps are stated once more, for users, in README.md ("Where its data lives").
enum class FileKind {
    DataFile,      // Drlsets.ini, Dornelfavs.dat, links.dat
    Options,       // korvant.ini
    Banner,        // stationbanner.jpg
    HelpFile,      // help.txt, which the desktop's text editor opens
    Playlist,      // a playlist to import, or one the player opens from a local address
    CachedFile,    // a file in the program's cache folder
    SoundFile,     // a local file the player plays: only checked (checkFile), GStreamer reads it
    History,       // history.txt, the titles heard
    Schedule,      // schedule.txt, the alarms and timed recordings
    DesktopEntry,  // the program's own autostart entry, compared with what it should say
    LoudnessGains, // loudness.txt, the levelling gain learned for each station
    // (the last kind: the table below has a row for each, up to this one)
};

inline constexpr qint64 kKiB = 1024;
inline constexpr qint64 kMiB = 1024 * kKiB;

// No data file of the program comes near this size (a full one is a few kilobytes); only
// this much of one is ever read.
inline constexpr qint64 kMaxDataFileBytes = kMiB;

// How the gate treats a kind of file.
struct FileRule {
    FileKind kind;
    qint64 cap;         // bytes: no more of such a file is ever read
    bool largerRefused; // a larger file is refused; otherwise its first `cap` bytes are read
                        // and the rest is never looked at
    bool linksFollowed; // a link to a regular file is read; otherwise a link is refused
    const char* what;   // the kind in words, for "it is larger than a playlist can be"
};

// The table: one row per kind, in the order of FileKind.
inline constexpr FileRule kFileRules[] = {
    {FileKind::DataFile, kMaxDataFileBytes, false, true, "a data file"},
    {FileKind::Options, 64 * kKiB, true, true, "an options file"},
    {FileKind::Banner, 16 * kMiB, true, true, "a banner picture"},
    {FileKind::HelpFile, 4 * kMiB, true, true, "a help file"},
    {FileKind::Playlist, 256 * kKiB, true, true, "a playlist"},
    {FileKind::CachedFile, kMiB, true, false, "a cached file"},
    // Only checked: GStreamer reads it, as far as it plays.
    {FileKind::SoundFile, 0, false, true, "a sound file"},
    // 2 000 titles of the longest texts, each character three bytes in UTF-8; a longer file
    // is read up to here and its last, cut line skipped.
    {FileKind::History, qint64{2000} * (40 + 3 * (256 + 128)), false, true, "a title history"},
    {FileKind::Schedule, 64 * kKiB, true, true, "a schedule"},
    {FileKind::DesktopEntry, 64 * kKiB, true, true, "a desktop entry"},
    // 500 stations with addresses of up to 2 048 characters; a longer file is read up to
    // here and its last, cut line skipped.
    {FileKind::LoudnessGains, kMiB, false, true, "a loudness file"},
};

constexpr const FileRule& fileRule(FileKind kind) {
    return kFileRules[static_cast<int>(kind)];
}

// What reading a file gave.
struct FileBytes {
    enum class State {
        Read,      // `bytes` holds the file (or its first cap bytes, where larger is not refused)
        Missing,   // there is no such file: nothing to lose, nothing to say
        Unreadable // it exists but was not read; `why` says why
    };
    State state = State::Missing;
    QByteArray bytes;
    QString why; // a plain phrase such as "it is a folder, not a file"
};

// Reads a file of `kind` through the gate. A file found but not read is remembered, so
// that saveFileAtomically() will not replace what was never seen, until a later read of
// it succeeds.
FileBytes readFile(const QString& path, FileKind kind);

// The same checks without reading a byte, for a file that another program opens (the
// help file): Read when the gate would read it whole, with `bytes` empty.
FileBytes checkFile(const QString& path, FileKind kind);

// Whether the last read of `path` through the gate found it but could not read it.
bool wasUnreadable(const QString& path);

} // namespace common
