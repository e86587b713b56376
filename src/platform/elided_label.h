#pragma once

#include <QLabel>

namespace platform {

// A one-line label that keeps its whole text (text(), the tooltip and what a screen reader
// reads) and, where it has not the room for all of it, shows it cut with an ellipsis
// rather than clipped mid-letter.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text as it is shown in the room the label has now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
