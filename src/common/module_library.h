#pragma once

#include <QFunctionPointer>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

namespace common {

// The program's modules: code with heavy libraries (GStreamer, Qt Network, Qt WebEngine)
// in files beside the program, declared with korvant_module in the build
// (cmake/KorvantTargets.cmake), loaded when a feature first needs one and never unloaded,
// since the objects a module makes may live until the program ends. The program and its
// modules share libkorvant_core.so, so a module's objects are driven through the same
// classes (and meta-objects) the program uses.
//
// Each module exports one C function, korvant_module_create, of the type that the
// module's boundary header names in its description:
//   struct GstModule {
//       static constexpr const char* kName = "gst";                   // korvant_gst.so
//       using Create = platform::MediaPlayer* (*)(const QString& audioSink);
//   };
// and the module's source checks its definition against that type.
inline constexpr const char* kModuleEntrySymbol = "korvant_module_create";

// Loads module `name` from `folder` (by default the folder of the program file) and
// returns its korvant_module_create, or null with the reason in *error. A module already
// loaded is not loaded again; one that could not be loaded is tried again at the next call.
QFunctionPointer moduleEntry(const QString& name, const QString& folder, QString* error);

template <typename Module>
typename Module::Create moduleEntry(const QString& folder, QString* error) {
    return reinterpret_cast<typename Module::Create>(
        moduleEntry(QString::fromLatin1(Module::kName), folder, error));
}

// What Module's create function makes from arguments of types Args.
template <typename Module, typename... Args>
using ModuleMade = std::remove_pointer_t<std::invoke_result_t<typename Module::Create, Args...>>;

// A maker of what Module makes from `args`: each call loads the module from `folder` (see
// moduleEntry) and makes a new object that the caller owns, or returns null with the
// reason in *error.
template <typename Module, typename... Args>
std::function<std::unique_ptr<ModuleMade<Module, const Args&...>>(QString* error)>
moduleMaker(QString folder, Args... args) {
    using Made = ModuleMade<Module, const Args&...>;
    return [folder = std::move(folder), args...](QString* error) -> std::unique_ptr<Made> {
        const auto create = moduleEntry<Module>(folder, error);
        if (create == nullptr)
            return nullptr;
        return std::unique_ptr<Made>(create(args...));
    };
}

// A loader of Module: each call loads its library from `folder` (see moduleEntry) and
// makes nothing; true once loaded. Any thread may call it.
template <typename Module> std::function<bool()> moduleLoader(QString folder) {
    return [folder = std::move(folder)] {
        QString error;
        return moduleEntry<Module>(folder, &error) != nullptr;
    };
}

} // namespace common
