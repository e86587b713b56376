/*
 * Turns the directory's JSON search answers into Station values and builds the request's query
 * parameters. readStations parses the body, skips entries that are not objects and reads each
 * record through readStation. readStation takes typed fields leniently, passes every text through
 * cleanRemoteText and every stream address through usableAddress. The request asks for kPageSize +
 * 1 records, so the reader can set more from the extra one.
 */
#include "directory/station.h"

#include "common/quoted_fields.h"
#include "common/remote_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace directory {

namespace {

// Translations are looked up under the context "directory::Station", since these free functions
// have no class to supply one.
QString tr(const char* text) {
    return QCoreApplication::translate("directory::Station", text);
}

// Unicode direction embedding, override, isolate and mark characters; an address holding any of
// them is refused, since they make shown text read in a different order from its characters.
bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing key, or a value of another type, reads as an empty string.
    return v.isString() ? v.toString() : QString();
}

// Numbers come as JSON numbers; a string of digits is taken too. Anything else is 0.
int count(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // " 128 " reads as 128; an unparsable string, NaN or infinity reads as 0, a negative as 0, and
    // anything above 1e9 as 1e9, so the conversion to int cannot overflow.
    double d = 0;
    if (v.isDouble())
        d = v.toDouble();
    else if (v.isString())
        d = v.toString().trimmed().toDouble();
    if (!std::isfinite(d))
        return 0;
    return int(std::clamp(d, 0.0, 1e9));
}

Station readStation(const QJsonObject& o) {
    Station s;
    s.uuid = cleanRemoteText(text(o, "stationuuid"), 64);
    s.name = cleanRemoteText(text(o, "name"), kMaxNameLength);
    // The resolved address is preferred; the plain url is used only when the resolved one is
    // missing or refused.
    s.address = usableAddress(text(o, "url_resolved"));
    if (s.address.isEmpty())
        s.address = usableAddress(text(o, "url"));
    s.country = cleanRemoteText(text(o, "country"), kMaxFieldLength);
    // With no country name, the country code is used instead, cut to 8 characters.
    if (s.country.isEmpty())
        s.country = cleanRemoteText(text(o, "countrycode"), 8);
    s.codec = cleanRemoteText(text(o, "codec"), 32);
    // Capped at 100000 kbit/s on top of count()'s own bound.
    s.bitrate = std::min(count(o, "bitrate"), 100000);
    s.tags = cleanRemoteText(text(o, "tags"), kMaxFieldLength);
    s.votes = count(o, "votes");
    return s;
}

} // namespace

QUrlQuery searchParameters(const SearchQuery& query) {
    QUrlQuery q;
    const auto add = [&q](const char* key, const QString& value) {
        const QString v = value.trimmed();
        if (!v.isEmpty())
            q.addQueryItem(QLatin1String(key), v);
    };
    add("name", query.name);
    add("tag", query.tag);
    add("country", query.country);
    add("language", query.language);
    add("codec", query.codec);
    q.addQueryItem(QStringLiteral("order"), QStringLiteral("votes"));
    q.addQueryItem(QStringLiteral("reverse"), QStringLiteral("true"));
    q.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    // A negative offset is sent as 0.
    q.addQueryItem(QStringLiteral("offset"), QString::number(std::max(0, query.offset)));
    // Asks for 101 records when kPageSize is 100; the 101st only tells readStations that there are
    // more.
    q.addQueryItem(QStringLiteral("limit"), QString::number(kPageSize + 1));
    return q;
}

QList<Station> readStations(const QByteArray& body, bool* more, QString* error) {
    *more = false;
    error->clear();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = tr("The directory's answer could not be read.");
        return {};
    }
    if (!doc.isArray()) {
        *error = tr("The directory's answer was not a list of stations.");
        return {};
    }
    const QJsonArray list = doc.array();
    QList<Station> stations;
    stations.reserve(std::min<qsizetype>(list.size(), kPageSize));
    // Stops at kPageSize stations. An array of 101 objects gives 100 stations and more true, while
    // exactly 100 gives more false. Entries that are not objects are skipped but still count
    // toward the array size that decides more.
    for (qsizetype i = 0; i < list.size() && stations.size() < kPageSize; ++i) {
        const QJsonValue v = list.at(i);
        if (v.isObject())
            stations.append(readStation(v.toObject()));
    }
    *more = list.size() > kPageSize;
    return stations;
}

QString cleanRemoteText(const QString& text, int maxLength) {
    // The shared cleaning, with the directory's white space folded before (its names and
    // tags come padded and broken over lines) and after (a removed control character can
    // leave two spaces side by side).
    return common::cleanRemoteText(text.simplified(), std::max(1, maxLength)).simplified();
}

QString usableAddress(const QString& address) {
    QString a = address.trimmed();
    // The checks go from cheapest to strictest: length, the shared refusal, characters refused one
    // by one, then a strict URL parse that needs a host and an http or https scheme. The trimmed
    // text is returned, not the parsed URL's form.
    if (a.isEmpty() || a.size() > kMaxAddressLength)
        return {};
    if (!common::addressRefusal(a).isEmpty())
        return {};
    for (const QChar c : a)
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F || isBidiControl(c.unicode()))
            return {};
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return a;
}

} // namespace directory
