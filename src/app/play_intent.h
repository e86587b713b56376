#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QTreeWidget;
class QWidget;

namespace platform {
class MediaPlayer;
}

namespace app {

// The one place where the window's controls tell the player that the user is reaching for
// a station (MediaPlayer::prepare), so that it gets ready in the background before the
// pick: the pointer on a control or the keyboard focus in it, a list or menu opening, a
// row chosen. Only the user's own doings count: nothing here fires while the window merely
// starts, so a start-up that plays nothing loads nothing.
class PlayIntent : public QObject {
    Q_OBJECT
public:
    // The address the intent names, read when the intent shows; empty when none.
    using Address = std::function<QString()>;

    explicit PlayIntent(platform::MediaPlayer& player, QObject* parent = nullptr);

    // The pointer entering the widget, or the keyboard focus reaching it.
    void onHoverOrFocus(QWidget* widget, Address address = {});
    // The widget being shown (a drop-down's list, a hidden panel opening).
    void onShown(QWidget* widget);
    void onOpening(QMenu* menu);
    void onRowChosen(QTreeWidget* list, Address address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch {
        bool hoverOrFocus = false;
        Address address;
    };
    void watch(QWidget* widget, Watch how);
    void shown(const Address& address);

    platform::MediaPlayer& player_;
    QHash<QObject*, Watch> watched_;
};

} // namespace app
