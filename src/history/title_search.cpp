/*
 * Builds web search addresses from a fixed table of engines. Each engine is looked up by its exact
 * name, with the first one as the fallback. The percent-encoded title is appended to the engine's
 * own query. The build must define KORVANT_SEARCH_HOST, which the two-argument searchAddress
 * passes on as the host override.
 */
#include "history/title_search.h"

#include <iterator>

#ifndef KORVANT_SEARCH_HOST
#error "KORVANT_SEARCH_HOST must be set by the build (empty for the engines' own hosts)"
#endif

namespace history {

namespace {

struct Engine {
    const char* name;
    const char* address; // may hold fixed query items of its own
    const char* key;     // the query item that takes the title
};

constexpr Engine kEngines[] = {
    {"DuckDuckGo", "https://duckduckgo.com/", "q"},
    {"Google", "https://www.google.com/search", "q"},
    {"YouTube", "https://www.youtube.com/results", "search_query"},
    {"MusicBrainz", "https://musicbrainz.org/search?type=recording", "query"},
    {"Discogs", "https://www.discogs.com/search/?type=all", "q"},
};

// The match is exact and case-sensitive: "google" matches no entry and returns the first engine.
const Engine& engineNamed(const QString& name) {
    for (const Engine& e : kEngines)
        if (name == QLatin1String(e.name))
            return e;
    return kEngines[0];
}

} // namespace

QStringList searchEngineNames() {
    QStringList names;
    for (const Engine& e : kEngines)
        names << QString::fromLatin1(e.name);
    return names;
}

QString searchEngineOrDefault(const QString& name) {
    return QString::fromLatin1(engineNamed(name).name);
}

QUrl searchAddress(const QString& engine, const QString& title, const QString& hostOverride) {
    const Engine& e = engineNamed(engine);
    QUrl url(QString::fromLatin1(e.address), QUrl::StrictMode);
    // The engine's own query items are kept in front. MusicBrainz gives "type=recording&query="
    // followed by the title.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    // Everything but the unreserved characters is encoded: '&', '=', '+', '#' and '%' of a
    // title stay part of the title.
    query += QLatin1String(e.key) + QLatin1Char('=') +
             QString::fromLatin1(title.toUtf8().toPercentEncoding());
    url.setQuery(query, QUrl::StrictMode);
    // Only the host is replaced; the scheme, path and query stay the same.
    if (!hostOverride.isEmpty())
        url.setHost(hostOverride);
    return url;
}

QUrl searchAddress(const QString& engine, const QString& title) {
    return searchAddress(engine, title, QStringLiteral(KORVANT_SEARCH_HOST));
}

} // namespace history
