/*
 * Builds and shows a single Qt-drawn folder dialog, tracked by a QPointer that turns null once the
 * dialog deletes itself on close. choose either brings the open dialog forward or makes a new one
 * and passes its selected path to the callback. makeDialog also moves Qt's grid layout down one
 * row to fit a bold instruction label at the top.
 */
#include "setup/DialogFolderChooser.h"

#include "platform/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace ferrovel {

DialogFolderChooser::~DialogFolderChooser()
{
    // The dialog has no Qt parent, so one still open when the chooser is destroyed is deleted
    // here; a closed one is already gone through WA_DeleteOnClose and the pointer reads null.
    if (dialog_)
        delete dialog_.data();
}

QFileDialog* DialogFolderChooser::dialog() const
{
    return dialog_.data();
}

QFileDialog* DialogFolderChooser::makeDialog(const std::filesystem::path& startIn)
{
    auto* dialog = new QFileDialog(nullptr,
        QCoreApplication::translate("ferrovel::DialogFolderChooser", message), toQString(startIn.string()));
    dialog->setObjectName(QStringLiteral("folderChooser"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    // SharedFolder judges the folder itself, links resolved; the dialog hands over what the user picked.
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
    dialog->setLabelText(
        QFileDialog::Accept, QCoreApplication::translate("ferrovel::DialogFolderChooser", "Connect"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The non-native dialog lays itself out on a grid; the instruction goes on a row of its own above it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label
            = new QLabel(QCoreApplication::translate("ferrovel::DialogFolderChooser", message), dialog);
        label->setObjectName(QStringLiteral("folderChooserMessage"));
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        // The label spans every existing column, at least one, so even an empty grid gets a valid
        // span.
        const int columns = std::max(1, grid->columnCount());
        // Move every item one row down, then put the label on the free first row.
        struct Item
        {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Item> items;
        // takeAt(0) removes the first item and shifts the rest down, so each position is read at
        // index 0 just before its take; all items are then re-added one row lower.
        while (grid->count() > 0) {
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
            items.push_back({grid->takeAt(0), row, column, rowSpan, columnSpan});
        }
        grid->addWidget(label, 0, 0, 1, columns);
        for (const Item& item : items)
            grid->addItem(item.item, item.row + 1, item.column, item.rowSpan, item.columnSpan);
    }
    return dialog;
}

void DialogFolderChooser::choose(
    const std::filesystem::path& startIn, std::function<void(std::filesystem::path)> chosen)
{
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        // A second request while the dialog is open only raises it; its startIn and callback are
        // dropped.
        return;
    }
    dialog_ = makeDialog(startIn);
    // The dialog is the connection's context, so the callback goes when the dialog is deleted.
    QObject::connect(dialog_.data(), &QFileDialog::fileSelected, dialog_.data(),
        [chosen = std::move(chosen)](const QString& file) {
            // An empty selection or an empty callback does nothing.
            if (!file.isEmpty() && chosen)
                chosen(std::filesystem::path(toStdString(file)));
        });
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

} // namespace ferrovel
