/*
 * Reads the links record from links.dat in a form's data folder, puts its names on the links menu,
 * and writes the form's record back. ReadLinks always returns kLinksFieldCount fields. LoadLinks
 * hands the record to the form and sets the captions only when the read reported no problem.
 * SaveLinks labels field 0 as the menu caption, fields 1 to 5 as link names and later fields as
 * link addresses.
 */
#include "links/mdl_extras.h"

#include "common/quoted_fields.h"
#include "common/remote_text.h"
#include "links/frm_pindle.h"
#include "links/links.h"

#include <QAction>
#include <QMenu>

namespace links::mdlExtras {

// Joins folder and file name with exactly one slash: "data" and "data/" both give
// "data/links.dat", and an empty folder gives a bare "links.dat".
QString linksFilePath(const QString& dataFolder) {
    QString path = dataFolder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QStringLiteral("links.dat");
}

QStringList ReadLinks(const QString& dataFolder, QString* problem) {
    const common::DataFileRead read =
        common::readDataFile(linksFilePath(dataFolder), kLinksFieldCount);
    if (problem != nullptr)
        *problem = read.problem;
    QStringList record = read.fields;
    // Pads a short or empty read with empty strings, so callers may index every field up to
    // kLinksFieldCount - 1.
    while (record.size() < kLinksFieldCount)
        record << QString();
    return record;
}

QString MenuCaption(const QString& name) {
    return common::menuCaption(common::cleanRemoteText(name));
}

void SetMenuCaptions(const LinksMenu& menu, const QStringList& record) {
    if (menu.mnuPstuff != nullptr)
        menu.mnuPstuff->setTitle(MenuCaption(record.value(0)));
    // Menu entries 0 to 4 take record fields 1 to 5; a null entry is skipped.
    for (int i = 0; i < 5; ++i) {
        if (menu.entries[i] != nullptr)
            menu.entries[i]->setText(MenuCaption(record.value(1 + i)));
    }
}

void LoadLinks(frmPindle& form) {
    QString problem;
    form.setRecord(ReadLinks(form.dataFolder(), &problem));
    // Empty captions would take the links menu off the menu bar; the start-up message
    // has said why the file gave nothing.
    if (problem.isEmpty())
        form.setMenuCaptions();
}

QString SaveLinks(const frmPindle& form) {
    const QStringList record = form.record();
    QList<common::RecordField> fields{
        {record.value(0), common::FieldKind::Name, QStringLiteral("The menu caption")}};
    // Address fields are numbered from 1 again: field 7 is labelled "The address of link 2".
    for (int i = 1; i < kLinksFieldCount; ++i)
        fields.append({record.value(i),
                       i <= 5 ? common::FieldKind::Name : common::FieldKind::Address,
                       (i <= 5 ? QStringLiteral("The name of link %1")
                               : QStringLiteral("The address of link %1"))
                           .arg(i <= 5 ? i : i - 5)});
    return common::saveRecord(linksFilePath(form.dataFolder()), fields);
}

} // namespace links::mdlExtras
