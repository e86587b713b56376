#pragma once

#include <QString>

class QWidget;

namespace platform {

// A modal message box with a single OK button. Returns when the user has dismissed it.
// details: technical detail behind the prompt (a system's own message, file paths), kept
// out of the prompt and shown only when the user asks for it; empty for none.
class MessageBox {
public:
    enum class Icon { None, Warning };
    virtual ~MessageBox() = default;
    virtual void show(QWidget* parent, const QString& prompt, const QString& caption,
                      Icon icon = Icon::None, const QString& details = {}) = 0;
};

} // namespace platform
