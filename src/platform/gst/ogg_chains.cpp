/*
 * Gives a chain a new Ogg serial when the file already holds its own, and records every serial
 * written so later chains can be checked. Call chainStarts first, then headers and written for its
 * pages.
 */
#include "platform/gst/ogg_chains.h"

namespace platform {

void OggChainNumbers::chainStarts(quint32 serial) {
    renumbering_ = serials_.contains(serial);
    if (!renumbering_)
        return;
    from_ = serial;
    // The first unused serial above the repeated one: with {5, 6} held, serial 5 becomes 7.
    to_ = serial + 1;
    while (serials_.contains(to_))
        ++to_;
}

void OggChainNumbers::streamBegins(const framing::OggPage& page) {
    if (page.beginsStream && renumbering_ && page.serial != from_)
        renumbering_ = false;
}

QByteArray OggChainNumbers::headers(const QByteArray& pages) const {
    return renumbering_ ? framing::withSerial(pages, from_, to_) : pages;
}

QByteArray OggChainNumbers::written(const framing::OggPage& page) {
    const bool renumbered = renumbering_ && page.serial == from_;
    // The serial actually written is recorded.
    serials_.insert(renumbered ? to_ : page.serial);
    return renumbered ? framing::withSerial(page.bytes, from_, to_) : page.bytes;
}

void OggChainNumbers::forgetFile() {
    serials_.clear();
    renumbering_ = false;
}

} // namespace platform
