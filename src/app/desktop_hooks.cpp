/*
 * Builds the hooks through which desktop integration reaches the main window; each is a lambda
 * holding a reference to the window, so the window must outlive them. Names and addresses are read
 * from the favourites editor's ten fields at each call.
 */
#include "app/desktop_hooks.h"

#include "app/frm_tanro.h"
#include "app/startup_options_panel.h"
#include "favourites/favourites_editor.h"
#include "schedule/schedule.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace app {

namespace {

QStringList texts(const std::array<QLineEdit*, 10>& fields) {
    QStringList out;
    for (const QLineEdit* field : fields)
        out << field->text();
    return out;
}

} // namespace

desktop::ProgramHooks desktopHooks(frmTANRO& window) {
    desktop::ProgramHooks hooks;
    hooks.stationNames = [&window] { return texts(window.Frame3->txtStaname); };
    hooks.stationUrls = [&window] { return texts(window.Frame3->txtStaurl); };
    hooks.playStation = [&window](int slot) { window.mnuSta_Click(slot); };
    hooks.otherStationName = [&window](const QString& url) {
        // Another address is named "Wake-up tone" for the schedule's tone, the default favourite's
        // name on a match, and empty otherwise.
        if (window.schedule().isTone(url))
            return QCoreApplication::translate("app::frmTANRO", "Wake-up tone");
        return window.Frame4->txtAbfavurl->text() == url ? window.Frame4->txtAbfavname->text()
                                                         : QString();
    };
    // Restores from the tray through its own handler when there, otherwise shows a minimised or
    // hidden window, and then always lifts and focuses it.
    hooks.raise = [&window] {
        if (window.isInTray())
            window.mnuShow_Click();
        else if (window.isMinimized() || !window.isVisible())
            window.showNormal();
        window.raise();
        window.activateWindow();
    };
    hooks.quit = [&window] { window.mnuExit_Click(); };
    hooks.hiddenInTray = [&window] { return window.isInTray() && !window.isVisible(); };
    hooks.note = [&window] { return window.schedule().note(); };
    return hooks;
}

} // namespace app
