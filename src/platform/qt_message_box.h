/*
 * Implements MessageBox with Qt's QMessageBox, which it runs modally until the user dismisses it.
 */
#pragma once

#include "platform/message_box.h"

namespace platform {

class QtMessageBox final : public MessageBox {
public:
    // Warning shows QMessageBox's warning icon; every other Icon shows none.
    void show(QWidget* parent, const QString& prompt, const QString& caption,
              Icon icon = Icon::None, const QString& details = {}) override;
};

} // namespace platform
