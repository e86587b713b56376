#pragma once

#include "common/quoted_fields.h"
#include "common/remote_text.h"

#include <QAction>
#include <QLineEdit>
#include <QValidator>

namespace common {

// Puts loaded text into a field with its beginning in view. QLineEdit::setText leaves the
// cursor, and with it the view, at the end, which hides the scheme and host of a long
// stream address and the first letters of a long name.
inline void showText(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->home(false);
}

// Menu entries that show names from the data files or a station's words: one line of
// plain text in which an '&' is itself.
inline void showInMenu(QAction* entry, const QString& text) {
    entry->setText(menuCaption(cleanRemoteText(text)));
}

// Keeps a name field (a favourite's, the default favourite's, a link's or the links
// menu's) as the data files store names: each double quote becomes ', whether the text was
// typed, pasted or put there by the program (an import, Find Stations, a file read), so the
// field shows what Save stores (storableName()).
class StorableNameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*position*/) const override {
        input = storableName(std::move(input));
        return Acceptable;
    }
};

inline void keepNameStorable(QLineEdit* field) {
    field->setValidator(new StorableNameValidator(field));
}

} // namespace common
