/*
 * Draws the label's text cut with a right-hand ellipsis to fit its contents rectangle, while
 * text() keeps the whole string.
 */
#include "platform/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace platform {

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The alignment is mirrored for right-to-left layouts.
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

} // namespace platform
