#pragma once

#include <QString>

namespace common {

// The program's own options beyond the three data files, in a file of their own
// (korvant.ini in the data folder, an INI file):
//   [General]
//   notifications=true          now-playing notifications while the window is in the tray
//   recordingFolder=/home/me/Music/Korvant Lite
//                               where recordings go; made when missing
//   recordingFilePerTitle=false a new recording file at each title change
//   titleSearchEngine=DuckDuckGo where the title history looks a title up (an engine's name)
//   startAtLogin=false          the program starts in the tray when the user logs in
//   levelLoudness=false         every station is played at the same loudness
// A missing file, a missing key or a value that is not of its kind means the default; a
// recording folder that is empty, relative or not a path at all means the default folder.
// The file is read through the file gate (common/file_gate.h) and written by the one
// writer (common::saveFileAtomically); a save changes its own key's line and keeps every
// other line as it was. Values are written as QSettings writes them (a text with a comma,
// a semicolon or a quote in double quotes, backslash escapes), and read as it reads them.
inline constexpr const char* kOptionsFileName = "korvant.ini";

struct ProgramOptions {
    bool notifications = true;
    QString recordingFolder; // absolute and clean; defaultRecordingFolder() unless chosen
    bool recordingFilePerTitle = false;
    QString titleSearchEngine; // as stored, trimmed; the reader picks the engine it names
    bool startAtLogin = false;
    bool levelLoudness = false;
    QString problem; // why the file was found but not read (then all is default), or empty
};

// "Korvant Lite" in the user's music folder (XDG MUSIC).
QString defaultRecordingFolder();

ProgramOptions readProgramOptions(const QString& path);

// Each saves one option, keeping every other key in the file as it was. Returns why it
// could not be written, in words, or empty on success.
QString saveNotifications(const QString& path, bool on);
QString saveRecordingFolder(const QString& path, const QString& folder);
QString saveRecordingFilePerTitle(const QString& path, bool on);
QString saveTitleSearchEngine(const QString& path, const QString& engine);
QString saveStartAtLogin(const QString& path, bool on);
QString saveLevelLoudness(const QString& path, bool on);

} // namespace common
