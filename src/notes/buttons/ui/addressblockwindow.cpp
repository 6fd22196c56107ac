/*
 * Shows the address block in an editable box and copies what the box holds to the clipboard. The
 * block is built once unformatted when the window opens and again with capitals on request, each
 * time from the window's own copy of the record. Inside the box lines end in "\n"; CR/LF is put
 * back only on copying.
 */
#include "notes/buttons/ui/addressblockwindow.h"

#include "core/registry/ui/windowsetup.h"
#include "notes/buttons/addressblock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kn {

AddressBlockWindow::AddressBlockWindow(const NotesRecord& entry, QWidget* parent)
    : QDialog(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("AddressBlock"));
    m_box = new QPlainTextEdit(this);
    m_box->setObjectName(QStringLiteral("ADDRESSBOX"));
    m_format = new QPushButton(tr("&Format"), this);
    m_format->setObjectName(QStringLiteral("FORMAT"));
    m_format->setToolTip(tr("Capitalise the names and the address"));
    m_copy = new QPushButton(tr("C&opy"), this);
    m_copy->setObjectName(QStringLiteral("COPYCLIPBOARD"));
    m_copy->setToolTip(tr("Copy the address block to the clipboard and close"));
    m_copy->setDefault(true);
    m_cancel = new QPushButton(tr("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CANCELBUTTON"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_format);
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addLayout(buttons);
    resize(360, 180);

    // Formatting starts again from the record, so it replaces whatever the user has typed into the
    // box.
    connect(m_format, &QPushButton::clicked, this, [this] { build(true); });
    // Line ends are widened before the cut, so the limit counts them as the two characters they
    // become on the clipboard.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The user's edits count; the block holds at most 249 characters.
        QGuiApplication::clipboard()->setText(m_box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
                                                  .left(addressBlockLimit));
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    build(false);
}

void AddressBlockWindow::build(bool format)
{
    const QString block = addressBlockText(m_entry, format);
    // The block's first line, normally the contact's name, serves as the window title.
    setWindowTitle(block.section(QStringLiteral("\r\n"), 0, 0));
    m_box->setPlainText(QString(block).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

AddressBlockWindow* openAddressBlock(const NotesRecord& entry, QWidget* parent)
{
    auto* w = new AddressBlockWindow(entry, parent);
    // The window deletes itself on closing, so a caller that keeps the returned pointer must guard
    // it, for example with a QPointer.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::WindowModal);
    setUpWindow(w, {});
    // open() returns at once; the caller goes on while the window is still showing.
    w->open();
    return w;
}

} // namespace kn
