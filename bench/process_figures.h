#pragma once

// What the benchmarks read of their own process, and how they take their options.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <sys/resource.h>

namespace bench {

// User and system CPU seconds of this process so far.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The largest resident set this process has had, in MiB.
inline double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A whole-number option: `name N` on the command line, else the environment's `env`, else
// the fallback.
inline int option(const QStringList& args, const QString& name, const char* env, int fallback) {
    const qsizetype at = args.indexOf(name);
    if (at >= 0 && at + 1 < args.size())
        return args.at(at + 1).toInt();
    return qEnvironmentVariableIsSet(env) ? qEnvironmentVariableIntValue(env) : fallback;
}

} // namespace bench
