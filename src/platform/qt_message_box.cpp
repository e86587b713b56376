#include "platform/qt_message_box.h"

#include <QMessageBox>

namespace platform {

void QtMessageBox::show(QWidget* parent, const QString& prompt, const QString& caption, Icon icon,
                        const QString& details) {
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption,
                    prompt, QMessageBox::Ok, parent);
    // Prompts name files and carry reasons given by servers and files: never markup. The
    // details are plain text always.
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(details);
    box.exec();
}

} // namespace platform
