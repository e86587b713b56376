/*
 * Gives the clickable label its input handling.
 */
#include "common/click_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace common {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Some show names read from the data files; none of them is markup.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is released after the pointer has left the label does not emit clicked().
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT clicked();
        // The event does not go to QLabel, so it stays accepted and does not also reach the
        // parent.
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

} // namespace common
