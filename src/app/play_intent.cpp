/*
 * Turns the user's actions on widgets into MediaPlayer::prepare calls, reading each address only
 * when the action happens. Hover, focus and show watches sit in one hash keyed by widget and are
 * served by a single event filter, while menus and tree lists use signals instead. When a watched
 * widget is destroyed, its entry is removed.
 */
#include "app/play_intent.h"

#include "platform/media_player.h"

#include <QEvent>
#include <QMenu>
#include <QTreeWidget>

namespace app {

PlayIntent::PlayIntent(platform::MediaPlayer& player, QObject* parent)
    : QObject(parent), player_(player) {}

void PlayIntent::onHoverOrFocus(QWidget* widget, Address address) {
    watch(widget, {true, std::move(address)});
}

void PlayIntent::onShown(QWidget* widget) {
    watch(widget, {false, {}});
}

void PlayIntent::onOpening(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] { shown({}); });
}

void PlayIntent::onRowChosen(QTreeWidget* list, Address address) {
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this, address = std::move(address)] { shown(address); });
}

void PlayIntent::watch(QWidget* widget, Watch how) {
    watched_.insert(widget, std::move(how));
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { watched_.remove(gone); });
}

bool PlayIntent::eventFilter(QObject* watched, QEvent* event) {
    const auto it = watched_.constFind(watched);
    if (it != watched_.constEnd()) {
        const QEvent::Type type = event->type();
        if (it->hoverOrFocus ? type == QEvent::Enter || type == QEvent::FocusIn
                             : type == QEvent::Show)
            shown(it->address);
    }
    return QObject::eventFilter(watched, event);
}

void PlayIntent::shown(const Address& address) {
    // An empty Address (the default for onShown and onOpening) is not called, and the player is
    // given an empty QString instead.
    player_.prepare(address ? address() : QString());
}

} // namespace app
