#include "common/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef KORVANT_MODULE_FILE
#error "KORVANT_MODULE_FILE (a module's file name, %1 for its name) must be set by the build"
#endif

namespace common {

QFunctionPointer moduleEntry(const QString& name, const QString& folder, QString* error) {
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    QLibrary library(QDir(dir).filePath(QStringLiteral(KORVANT_MODULE_FILE).arg(name)));
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    QFunctionPointer function = library.resolve(kModuleEntrySymbol);
    if (function == nullptr) {
        // A library of another program or of an earlier build: Qt has no words for this.
        *error = QStringLiteral("%1 has no %2").arg(library.fileName(), kModuleEntrySymbol);
        return nullptr;
    }
    return function;
}

} // namespace common
