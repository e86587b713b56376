#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace history {

// The web search engines a title can be looked up with, by their names as the window lists
// them; the first is the default. Each has a fixed address, and the title goes into its
// query, percent-encoded whole, so that no character of it can end the query or add
// another parameter.
QStringList searchEngineNames();
// The engine called `name`, or the default one for a name that is none of them.
QString searchEngineOrDefault(const QString& name);
// The page that looks `title` up with `engine` (the default engine for an unknown name).
// `hostOverride`, when not empty, replaces the engine's host: builds whose web hosts are
// loopback set it (KORVANT_SEARCH_HOST), so that nothing they do can reach the outside.
QUrl searchAddress(const QString& engine, const QString& title, const QString& hostOverride);
// The same, with this build's host override.
QUrl searchAddress(const QString& engine, const QString& title);

} // namespace history
